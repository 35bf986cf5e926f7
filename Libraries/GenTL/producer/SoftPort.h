#pragma once

#include <cstdint>
#include <string>

#include "GenTLAbi.h"

namespace GenApi {
struct IPort;
}

namespace LxSoftProducer {

// Who a port belongs to, as GCGetPortInfo tells it.
struct PortIdentity {
    std::string id;
    std::string vendor;
    std::string model;
    std::string tlType;
    std::string module;  // "TLSystem", "TLInterface", "TLDevice", "TLDataStream" or "Device"
    std::string version;
    std::string portName;
};

// The register access of one module as the GenTL port functions give it: the module's registers
// through a GenApi port, and its description, which the port's one URL points to, at a fixed
// address beyond them. Called with the producer's lock held.
class SoftPort {
public:
    // Where the description starts; the registers of every module lie below.
    static constexpr uint64_t kDescriptionAddress = 0x10000000;

    // The registers are not owned and outlive the port.
    SoftPort(GenApi::IPort* registers, std::string description, std::string fileName, PortIdentity identity);

    GenTLAbi::GC_ERROR Read(uint64_t address, void* buffer, size_t* size);
    GenTLAbi::GC_ERROR Write(uint64_t address, const void* buffer, size_t* size);
    // Entry by entry; stops at the first that fails, with the count of those done before it.
    GenTLAbi::GC_ERROR ReadStacked(GenTLAbi::PORT_REGISTER_STACK_ENTRY* entries, size_t* count);
    GenTLAbi::GC_ERROR WriteStacked(GenTLAbi::PORT_REGISTER_STACK_ENTRY* entries, size_t* count);
    GenTLAbi::GC_ERROR GetInfo(GenTLAbi::PORT_INFO_CMD command, GenTLAbi::INFO_DATATYPE* type, void* buffer,
                               size_t* size) const;
    uint32_t URLCount() const { return 1; }
    GenTLAbi::GC_ERROR GetURLInfo(uint32_t index, GenTLAbi::URL_INFO_CMD command,
                                  GenTLAbi::INFO_DATATYPE* type, void* buffer, size_t* size) const;
    // "local:NAME;ADDRESS;LENGTH?SchemaVersion=1.1.0", addresses in hexadecimal.
    std::string URL() const;

    // A device opened for reading only refuses writes.
    void SetWritable(bool writable) { m_writable = writable; }

private:
    GenApi::IPort* m_registers;
    std::string m_description;
    std::string m_fileName;
    PortIdentity m_identity;
    bool m_writable = true;
};

}  // namespace LxSoftProducer
