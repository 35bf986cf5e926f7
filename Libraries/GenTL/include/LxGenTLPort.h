#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "LxExport.h"
#include "GenApi/IPortStacked.h"
#include "LxResult.h"
#include "LxString.h"

namespace LxGenTLLib {
class ProducerSession;
class PortState;
}  // namespace LxGenTLLib

// The register access of a GenTL module as a GenApi port: a device's remote port, or the port of
// a module of the producer (system, interface, device, data stream). A read or write the producer
// refuses, or answers with fewer bytes than asked, is raised as GenICam::RuntimeException (as
// node maps expect of their port) and kept as the port's last error. As a GenApi::IPortStacked it
// reads what a node map reads ahead in one GCReadPortStacked where the producer has it. May be
// used from any thread.
class LX_EXPORT LxGenTLPort : public GenApi::IPortStacked {
public:
    // A port of the producer's module of that handle; name says whose it is, for messages.
    LxGenTLPort(std::shared_ptr<LxGenTLLib::ProducerSession> session, void* handle, const LxString& name);
    ~LxGenTLPort() override;
    LxGenTLPort(const LxGenTLPort&) = delete;
    LxGenTLPort& operator=(const LxGenTLPort&) = delete;

    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;
    // As the producer's port info says (RW when it does not say).
    GenApi::EAccessMode GetAccessMode() const override;

    // Whether the producer reads many ranges in one call (GCReadPortStacked).
    bool HasStackedReads() const;
    // Reads every entry, in one call where the producer can (else one by one); filled[i] tells
    // whether entry i was read. The producer's stacked read stops at the first entry that fails
    // and says how many it read: those are marked, and the rest asked for again after the failing
    // one, which is left unmarked, so that its reader reads it alone and hears why it fails.
    void ReadStacked(GenApi::PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled) override;

    // The last failed transfer, or OK.
    LxResult GetLastError() const;
    void ResetLastError();
    LxString GetName() const;
    void* GetHandle() const;

private:
    LxGenTLLib::PortState* m_state;
};
