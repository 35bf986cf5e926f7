#include "LxGenTLPort.h"

#include <cstddef>
#include <cstdio>
#include <mutex>

#include "GCBase/GCException.h"
#include "GenTLAbi.h"
#include "InfoReader.h"
#include "LxResultCodes.h"
#include "ProducerSession.h"
#include "SafeCall.h"

namespace LxGenTLLib {

using namespace GenTLAbi;

namespace {

std::string Where(uint64_t address, uint64_t length) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu bytes at 0x%llX", static_cast<unsigned long long>(length),
                  static_cast<unsigned long long>(address));
    return text;
}

}  // namespace

// What a port holds: the producer (not kept alive by its ports, since the producer's own modules
// hold ports too), the handle, its access and its last error.
class PortState {
public:
    std::weak_ptr<ProducerSession> session;
    void* handle = nullptr;
    std::string name;
    GenApi::EAccessMode access = GenApi::RW;
    mutable std::mutex lock;
    LxResult lastError;

    [[noreturn]] void Raise(const LxResult& result) {
        {
            std::lock_guard<std::mutex> guard(lock);
            lastError = result;
        }
        throw GenICam::RuntimeException(
            GenICam::GenericException::Compose(result.GetDescription().str(), "RuntimeException", "", "")
                .c_str(),
            __FILE__, __LINE__);
    }

    // One read or write of the port: the producer must move every byte asked for.
    template <class Call>
    void Transfer(const char* function, const char* doing, int64_t address, int64_t length, Call call,
                  bool hasBytes) {
        // Formatted only for a failure: every register a node map reads comes through here.
        const auto where = [&] {
            return Where(static_cast<uint64_t>(address), static_cast<uint64_t>(length));
        };
        if (address < 0 || length < 0 || (length > 0 && !hasBytes))
            Raise(LxResult(LxResultCode::INVALID_PARAMETER,
                           std::string(doing) + " " + name + " without a buffer"));
        std::shared_ptr<ProducerSession> open = Session();
        size_t size = static_cast<size_t>(length);
        LxResult result = open->Check(function, call(*open, &size));
        if (result.IsOK() && size != static_cast<size_t>(length))
            result = ProducerLibrary::Broken(function, "it moved " + std::to_string(size) + " of " + where());
        if (!result.IsOK())
            Raise(LxResult(
                result.GetCode(), result.GetSecondCode(),
                std::string(doing) + " " + where() + " of " + name + ": " + result.GetDescription().str()));
    }

    std::shared_ptr<ProducerSession> Session() {
        std::shared_ptr<ProducerSession> open = session.lock();
        if (!open)
            Raise(LxResult(LxResultCode::STATE_ERROR, "the producer of " + name + " is closed"));
        return open;
    }
};

}  // namespace LxGenTLLib

using LxGenTLLib::PortState;
using LxGenTLLib::ProducerSession;
using LxGenTLLib::SafeCall;
using namespace GenTLAbi;

LxGenTLPort::LxGenTLPort(std::shared_ptr<ProducerSession> session, void* handle, const LxString& name)
    : m_state(new PortState) {
    m_state->session = session;
    m_state->handle = handle;
    m_state->name = name.str();
    if (!session)
        return;
    const auto flag = [&](PORT_INFO_CMD command, bool otherwise) {
        return LxGenTLLib::InfoReader::UnsignedOr(
                   session->Library(), "GCGetPortInfo",
                   [&](INFO_DATATYPE* t, void* b, size_t* s) {
                       return session->Functions().GCGetPortInfo(handle, command, t, b, s);
                   },
                   otherwise ? 1 : 0) != 0;
    };
    const bool readable = flag(PORT_INFO_ACCESS_READ, true);
    const bool writable = flag(PORT_INFO_ACCESS_WRITE, true);
    m_state->access = readable && writable ? GenApi::RW
                      : readable           ? GenApi::RO
                      : writable           ? GenApi::WO
                                           : GenApi::NA;
}

LxGenTLPort::~LxGenTLPort() {
    delete m_state;
}

void LxGenTLPort::Read(void* buffer, int64_t address, int64_t length) {
    m_state->Transfer(
        "GCReadPort", "reading", address, length,
        [&](ProducerSession& session, size_t* size) {
            return SafeCall(session.Functions().GCReadPort, m_state->handle, static_cast<uint64_t>(address),
                            buffer, size);
        },
        buffer != nullptr);
}

void LxGenTLPort::Write(const void* buffer, int64_t address, int64_t length) {
    m_state->Transfer(
        "GCWritePort", "writing", address, length,
        [&](ProducerSession& session, size_t* size) {
            return SafeCall(session.Functions().GCWritePort, m_state->handle, static_cast<uint64_t>(address),
                            buffer, size);
        },
        buffer != nullptr);
}

GenApi::EAccessMode LxGenTLPort::GetAccessMode() const {
    return m_state->access;
}

bool LxGenTLPort::HasStackedReads() const {
    std::shared_ptr<ProducerSession> session = m_state->session.lock();
    return session && session->Functions().GCReadPortStacked;
}

// The engine's entries are laid out as GenTL's, so they go to the producer as they are.
static_assert(sizeof(GenApi::PORT_REGISTER_STACK_ENTRY) == sizeof(PORT_REGISTER_STACK_ENTRY) &&
                  offsetof(GenApi::PORT_REGISTER_STACK_ENTRY, pBuffer) ==
                      offsetof(PORT_REGISTER_STACK_ENTRY, pBuffer) &&
                  offsetof(GenApi::PORT_REGISTER_STACK_ENTRY, Size) ==
                      offsetof(PORT_REGISTER_STACK_ENTRY, Size),
              "stack entries of the engine and of GenTL differ");

void LxGenTLPort::ReadStacked(GenApi::PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled) {
    for (size_t i = 0; i < count; ++i)
        filled[i] = false;
    std::shared_ptr<ProducerSession> session = m_state->session.lock();
    if (!session || !session->Functions().GCReadPortStacked) {
        // One by one; an entry that fails stays unmarked.
        for (size_t i = 0; i < count; ++i) {
            try {
                Read(entries[i].pBuffer, static_cast<int64_t>(entries[i].Address),
                     static_cast<int64_t>(entries[i].Size));
                filled[i] = true;
            } catch (const GenICam::GenericException&) {
            }
        }
        return;
    }
    auto* stack = reinterpret_cast<PORT_REGISTER_STACK_ENTRY*>(entries);
    size_t next = 0;
    while (next < count) {
        size_t done = count - next;
        const GC_ERROR code =
            SafeCall(session->Functions().GCReadPortStacked, m_state->handle, &stack[next], &done);
        // A count beyond what was asked for is not believed.
        if (done > count - next)
            done = code == GC_ERR_SUCCESS ? count - next : 0;
        if (code == GC_ERR_SUCCESS) {
            for (size_t i = next; i < count; ++i)
                filled[i] = true;
            return;
        }
        for (size_t i = next; i < next + done; ++i)
            filled[i] = true;
        next += done + 1;  // past the entry that failed
    }
}

LxResult LxGenTLPort::GetLastError() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->lastError;
}

void LxGenTLPort::ResetLastError() {
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->lastError = LxResult();
}

LxString LxGenTLPort::GetName() const {
    return m_state->name;
}

void* LxGenTLPort::GetHandle() const {
    return m_state->handle;
}
