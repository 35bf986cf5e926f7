#include "engine/nodes/Port.h"

#include <cxxabi.h>

#include <exception>

#include "engine/load/Linker.h"
#include "engine/NodeMap.h"

namespace GenApi {
namespace Impl {

namespace {
void CheckTransfer(const Node& node, const void* buffer, int64_t address, int64_t length,
                   const char* operation) {
    // The end of the range must be an address too.
    if (!buffer || length < 0 || address < 0 || address > INT64_MAX - length)
        node.Fail<GenICam::InvalidArgumentException>(
            operation, FormatText("Invalid transfer of %lld bytes at address 0x%llx",
                                  static_cast<long long>(length), static_cast<unsigned long long>(address)));
}
// Calls the caller's port. A port may throw anything; callers of the node map expect its own
// exceptions, so any other becomes a RuntimeException with its text.
template <class Call>
auto CallPort(const Node& node, const char* operation, Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const GenICam::GenericException&) {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;  // a cancelled thread goes on unwinding
    } catch (const std::exception& error) {
        node.Fail<GenICam::RuntimeException>(operation, error.what());
    } catch (...) {
        node.Fail<GenICam::RuntimeException>(operation, "The port failed with an unknown exception");
    }
}
}  // namespace

EAccessMode PortNode::BaseAccessMode() const {
    return m_port ? CallPort(*this, "GetAccessMode", [this] { return m_port->GetAccessMode(); }) : NA;
}

bool PortNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    const El id = linker.Current();
    // Chunk ports and endianness swapping belong to chunk adapters, which are not ours.
    if (id == El::ChunkID || id == El::pChunkID || id == El::SwapEndianess || id == El::CacheChunkData)
        return true;
    return Node::ReadElement(element, linker);
}

void PortNode::InternalRead(void* buffer, int64_t address, int64_t length) {
    CheckTransfer(*this, buffer, address, length, "Read");
    if (!m_port)
        Fail<GenICam::AccessException>("Read", "Port is not connected");
    CallPort(*this, "Read", [&] { m_port->Read(buffer, address, length); });
}

void PortNode::InternalWrite(const void* buffer, int64_t address, int64_t length) {
    CheckTransfer(*this, buffer, address, length, "Write");
    if (!m_port)
        Fail<GenICam::AccessException>("Write", "Port is not connected");
    CallPort(*this, "Write", [&] { m_port->Write(buffer, address, length); });
}

void PortNode::InternalReadStacked(PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled) {
    if (!m_stacked)
        Fail<GenICam::AccessException>("ReadStacked", "Port has no stacked reads");
    CallPort(*this, "ReadStacked", [&] { m_stacked->ReadStacked(entries, count, filled); });
}

void PortNode::Read(void* buffer, int64_t address, int64_t length) {
    Scope scope(this);
    InternalRead(buffer, address, length);
}

void PortNode::Write(const void* buffer, int64_t address, int64_t length) {
    Scope scope(this);
    InternalWrite(buffer, address, length);
    m_map.InvalidateNodes();
}

}  // namespace Impl
}  // namespace GenApi
