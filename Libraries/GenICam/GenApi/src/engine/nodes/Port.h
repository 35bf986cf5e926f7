#pragma once

#include "GenApi/IPort.h"
#include "GenApi/IPortStacked.h"
#include "engine/Node.h"

namespace GenApi {
namespace Impl {

// The Port node: forwards register access to the port connected by the application.
class PortNode : public Node, public virtual IPort {
public:
    using Node::Node;
    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIPort; }
    EAccessMode BaseAccessMode() const override;
    bool OwnValueCachable() const override { return true; }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;

    void InternalRead(void* buffer, int64_t address, int64_t length);
    void InternalWrite(const void* buffer, int64_t address, int64_t length);
    // The connected port's stacked read; only for ports that have one (Stacked).
    void InternalReadStacked(PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled);
    bool Stacked() const { return m_stacked != nullptr; }
    void SetPort(IPort* port) {
        m_port = port;
        m_stacked = dynamic_cast<IPortStacked*>(port);
    }

private:
    IPort* m_port = nullptr;
    IPortStacked* m_stacked = nullptr;
};

}  // namespace Impl
}  // namespace GenApi
