#pragma once

#include <memory>
#include <vector>

#include "GenApi/IRegister.h"
#include "engine/Node.h"
#include "engine/load/Elements.h"
#include "engine/reads/BatchStore.h"

namespace GenApi {
namespace Impl {

class PortNode;

// What every register kind shares: address, length, port, access and caching.
class RegisterBase : public ValueNode, public virtual IRegister {
public:
    using ValueNode::ValueNode;
    void Set(const uint8_t* buffer, int64_t length, bool verify = true) override;
    void Get(uint8_t* buffer, int64_t length, bool verify = false, bool ignoreCache = false) override;
    int64_t GetLength() override;
    int64_t GetAddress() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIRegister; }
    ECachingMode GetCachingMode() const override { return m_cachingMode; }
    EAccessMode BaseAccessMode() const override;
    bool OwnValueCachable() const override { return m_cachingMode != NoCache; }
    bool OwnValueFromDevice() const override { return true; }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;
    Property PropertyOf(const pugi::xml_node& element) const override;

    // The first address; an error naming the node when the parts add up beyond the address space.
    int64_t InternalAddress(const char* operation) const;
    int64_t InternalLength() const;
    int64_t TransferAddress(int64_t length, const char* operation) const;
    // Registers longer than this are read from the device every time and never kept, so that
    // a description of many large registers (file buffers, tables) does not hold them all.
    static constexpr int64_t kMaxCachedLength = 64 * 1024;
    // The register's bytes in device order, from the cache when allowed; registers too long to
    // keep are read into scratch.
    const std::vector<uint8_t>& ReadRegister(bool ignoreCache, std::vector<uint8_t>& scratch);
    void WriteRegister(const uint8_t* data, int64_t length);
    // Whether ReadRegister would give the value without a read of the device.
    bool ValueAtHand(bool ignoreCache);
    // Takes bytes read from the device as the value; under RegisterCacheCheck, a kept value that
    // differs is logged.
    const std::vector<uint8_t>& TakeValue(const uint8_t* bytes, const RegisterRange& range, bool checking);
    // The port and the constant address, for registers that overlap; false when computed.
    bool ConstantLocation(Node*& port, int64_t& address) const override;
    void ShareWrites(const std::shared_ptr<std::vector<uint8_t>>& shadow) override { m_shadow = shadow; }

protected:
    void ReadAddressPart(El id, const pugi::xml_node& element, Linker& linker);
    std::string InternalToString(bool verify, bool ignoreCache) override;
    void InternalFromString(const std::string& text, bool verify) override;
    uint64_t LoadUnsigned(const std::vector<uint8_t>& bytes) const;
    void StoreUnsigned(uint64_t value, std::vector<uint8_t>& bytes) const;

    // The address is the sum of its parts: the constant ones are added up while loading, so
    // most registers need no list at all.
    bool m_hasAddress = false;
    bool m_addressOverflow = false;  // the constant parts alone pass 2^64
    uint64_t m_constantAddress = 0;
    std::vector<NumberRef> m_addressRefs;
    // An index steps by its offset, or without one by the register's length.
    struct IndexTerm {
        Node* index;
        NumberRef offset;
    };
    std::vector<IndexTerm> m_indexes;
    NumberRef m_length;
    EAccessMode m_accessMode = RW;
    PortNode* m_port = nullptr;
    ECachingMode m_cachingMode = WriteThrough;
    EEndianess m_endianess = LittleEndian;
    ESign m_sign = Unsigned;
    // The bytes last written at this register's address, shared by the registers found there,
    // so that bit fields of registers that cannot be read keep each other's bits.
    std::shared_ptr<std::vector<uint8_t>> m_shadow;
};

}  // namespace Impl
}  // namespace GenApi
