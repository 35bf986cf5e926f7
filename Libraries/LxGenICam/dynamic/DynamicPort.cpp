#include "DynamicPort.h"

#include <exception>
#include <string>

#include "GCBase/GCException.h"
#include "GenApiAnchor.h"
#include "QoUtilsLib/Result.h"
#include "WdUtilsLib/IRegister.h"
#include "WdUtilsLib/IRegisterMap.h"

namespace LxGenICamLib {

namespace {

const char* const kSource = "Libraries/LxGenICam/DynamicPort";

// The messages of one direction, each with the address and (but the first) the length.
struct Direction {
    const char* missing;
    const char* refused;
    const char* beyond;
    const char* failed;
};

const Direction kRead = {
    "Register at 0x%llx does not exist, cannot read", "Register at 0x%llx with length %lld is not readable",
    "Attempt to read beyond 0x%llx with length %lld", "Register read error at 0x%llx with length %lld"};
const Direction kWrite = {
    "Register at 0x%llx does not exist, cannot write", "Register at 0x%llx with length %lld is not writable",
    "Attempt to write beyond 0x%llx with length %lld", "Register write error at 0x%llx with length %lld"};

[[noreturn]] void Fail(unsigned int line, const std::string& message) {
    throw GenICam::RuntimeException(
        GenICam::GenericException::Compose(message, "RuntimeException", std::string(), std::string()).c_str(),
        kSource, line);
}

// The register's own reason, when it gave one, follows the port's message.
std::string WithReason(std::string message, const char* reason) {
    if (reason && *reason) {
        message += ": ";
        message += reason;
    }
    return message;
}

// Checks the access against the register, then runs transfer(register), which returns the
// register's result. The engine's exceptions pass; anything else a caller's register throws is the
// port's failure, since the node map and the parameter array expect nothing else from a port.
template <class Allowed, class Transfer>
void Access(WdUtilsLib::Device::IRegisterMap* map, const Direction& direction, int64_t address,
            int64_t length, Allowed allowed, Transfer transfer) {
    const unsigned long long where = static_cast<unsigned long long>(address);
    const long long size = static_cast<long long>(length);
    // The map has 32-bit addresses; a higher one names no register rather than an alias of one.
    WdUtilsLib::Device::IRegister* reg = nullptr;
    if (map && where <= 0xFFFFFFFFull)
        reg = map->GetByAddress(static_cast<uint32_t>(where));
    if (!reg)
        Fail(__LINE__, QoUtilsLib::Format(direction.missing, where));
    const std::string failed = QoUtilsLib::Format(direction.failed, where, size);
    try {
        if (!allowed(*reg))
            Fail(__LINE__, QoUtilsLib::Format(direction.refused, where, size));
        if (static_cast<uint64_t>(length) > reg->GetLength())
            Fail(__LINE__, QoUtilsLib::Format(direction.beyond, where, size));
        const QoUtilsLib::Result result = transfer(*reg);
        if (result.GetCode() != 0)
            Fail(__LINE__, WithReason(failed, result.GetMessage()));
    } catch (const GenICam::GenericException&) {
        throw;
    } catch (const std::exception& e) {
        Fail(__LINE__, WithReason(failed, e.what()));
    } catch (...) {
        Fail(__LINE__, WithReason(failed, "unknown exception"));
    }
}

}  // namespace

DynamicPort::DynamicPort(WdUtilsLib::Device::IRegisterMap* map) : registerMap(map), accessMode(GenApi::RW) {
    GenApiAnchor::Init();
}

DynamicPort::~DynamicPort() = default;

GenApi::EAccessMode DynamicPort::GetAccessMode() const {
    return accessMode;
}

void DynamicPort::Read(void* buffer, int64_t address, int64_t length) {
    Access(
        registerMap, kRead, address, length,
        [](WdUtilsLib::Device::IRegister& reg) { return reg.IsReadable(); },
        [buffer, length](WdUtilsLib::Device::IRegister& reg) {
            return reg.Read(buffer, static_cast<uint32_t>(length), 0);
        });
}

void DynamicPort::Write(const void* buffer, int64_t address, int64_t length) {
    Access(
        registerMap, kWrite, address, length,
        [](WdUtilsLib::Device::IRegister& reg) { return reg.IsWritable(); },
        [buffer, length](WdUtilsLib::Device::IRegister& reg) {
            return reg.Write(buffer, static_cast<uint32_t>(length), 0);
        });
}

}  // namespace LxGenICamLib
