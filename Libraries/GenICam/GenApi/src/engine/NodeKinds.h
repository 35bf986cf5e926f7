#pragma once

#include <string_view>
#include <vector>

#include "GenApi/IBoolean.h"
#include "GenApi/ICategory.h"
#include "GenApi/ICommand.h"
#include "GenApi/IEnumeration.h"
#include "GenApi/IPort.h"
#include "GenApi/IRegister.h"
#include "GenApi/IString.h"
#include "engine/Features.h"
#include "formula/Formula.h"

namespace GenApi {
namespace Impl {

// A node without a value (also the deprecated kinds).
class PlainNode : public Node {
public:
    using Node::Node;
};

class CategoryNode : public ValueNode, public virtual ICategory {
public:
    using ValueNode::ValueNode;
    void GetFeatures(value_vector& features) const override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

protected:
    std::string InternalToString(bool, bool) override { return std::string(); }
    void InternalFromString(const std::string&, bool) override;

private:
    std::vector<Node*> m_features;
};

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
    void SetPort(IPort* port) { m_port = port; }

private:
    IPort* m_port = nullptr;
};

// Integer: a value of its own, a reference, or one chosen by an index.
class IntegerNode : public IntegerFeature<ValueNode> {
public:
    using IntegerFeature<ValueNode>::IntegerFeature;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    int64_t InternalGetIntMin() override;
    int64_t InternalGetIntMax() override;
    int64_t InternalGetIntInc() override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

private:
    const NumberRef& Current(bool ignoreCache) const;
    NumberRef m_value;
    std::vector<Node*> m_copies;
    Node* m_index = nullptr;
    std::vector<std::pair<int64_t, NumberRef>> m_indexed;
    NumberRef m_default;
    NumberRef m_min, m_max, m_inc;
};

class FloatNode : public FloatFeature<ValueNode> {
public:
    using FloatFeature<ValueNode>::FloatFeature;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetFloat(double value, bool verify) override;
    void InternalSetInt(int64_t value, bool verify) override {
        InternalSetFloat(static_cast<double>(value), verify);
    }
    double InternalGetFloatMin() override;
    double InternalGetFloatMax() override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

protected:
    double FloatInc() override { return m_inc.IsSet() ? m_inc.GetFloat() : 0.0; }

private:
    const NumberRef& Current(bool ignoreCache) const;
    NumberRef m_value;
    std::vector<Node*> m_copies;
    Node* m_index = nullptr;
    std::vector<std::pair<int64_t, NumberRef>> m_indexed;
    NumberRef m_default;
    NumberRef m_min, m_max, m_inc;
};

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
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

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
    // The port and the constant address, for registers that overlap; false when computed.
    bool ConstantLocation(Node*& port, int64_t& address) const override;
    void ShareWrites(const std::shared_ptr<std::vector<uint8_t>>& shadow) override { m_shadow = shadow; }

protected:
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

class RegisterNode : public RegisterBase {
public:
    using RegisterBase::RegisterBase;
};

// IntReg, and with a bit range MaskedIntReg and the entries of a StructReg.
class IntRegNode : public IntegerFeature<RegisterBase> {
public:
    IntRegNode(NodeMap& map, uint32_t id, const char* name, pugi::xml_node xml, bool masked);
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    int64_t InternalGetIntMin() override;
    int64_t InternalGetIntMax() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;

private:
    int64_t BitNumber(const pugi::xml_node& element, Linker& linker) const;
    bool FitBits(int64_t length, unsigned& shift, unsigned& width) const;
    void BitRange(int64_t length, unsigned& shift, unsigned& width, const char* operation) const;
    unsigned Width(const char* operation) const;
    bool m_masked;
    int64_t m_lsb = -1;
    int64_t m_msb = -1;
};

class FloatRegNode : public FloatFeature<RegisterBase> {
public:
    using FloatFeature<RegisterBase>::FloatFeature;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetFloat(double value, bool verify) override;
    void InternalSetInt(int64_t value, bool verify) override {
        InternalSetFloat(static_cast<double>(value), verify);
    }
    double InternalGetFloatMin() override;
    double InternalGetFloatMax() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
    void FinishLink(Linker& linker) override;
};

// Text access shared by String and StringReg, so a String may refer to either.
class StringSource {
public:
    virtual std::string InternalGetString(bool verify, bool ignoreCache) = 0;
    virtual void InternalSetString(const std::string& value, bool verify) = 0;
    virtual int64_t InternalMaxLength() = 0;

protected:
    ~StringSource() = default;
};

class StringRegNode : public RegisterBase, public virtual IString, public StringSource {
public:
    using RegisterBase::RegisterBase;
    void SetValue(const gcstring& value, bool verify = true) override;
    gcstring GetValue(bool verify = false, bool ignoreCache = false) override;
    int64_t GetMaxLength() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    std::string InternalGetString(bool verify, bool ignoreCache) override;
    void InternalSetString(const std::string& value, bool verify) override;
    int64_t InternalMaxLength() override { return InternalLength(); }

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override {
        return InternalGetString(verify, ignoreCache);
    }
    void InternalFromString(const std::string& text, bool verify) override;
};

class StringNode : public ValueNode, public virtual IString, public StringSource {
public:
    using ValueNode::ValueNode;
    void SetValue(const gcstring& value, bool verify = true) override;
    gcstring GetValue(bool verify = false, bool ignoreCache = false) override;
    int64_t GetMaxLength() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;
    std::string InternalGetString(bool verify, bool ignoreCache) override;
    void InternalSetString(const std::string& value, bool verify) override;
    int64_t InternalMaxLength() override;

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override {
        return InternalGetString(verify, ignoreCache);
    }
    void InternalFromString(const std::string& text, bool verify) override {
        InternalSetString(text, verify);
    }

private:
    Node* m_valueNode = nullptr;
    StringSource* m_source = nullptr;
    const char* m_initial = nullptr;
};

// A compiled program and where the node's variables for its slots start. Programs are shared
// between nodes whose formulas have the same text.
struct BoundFormula {
    Formula formula;
    uint32_t first = 0;  // slot i reads the context's variable first + i
    uint32_t count = 0;  // of slots
};

// TO and FROM of converters, in both number kinds so 64-bit integers keep every bit.
struct FormulaOperand {
    int64_t intValue = 0;
    double floatValue = 0.0;
};

// One formula of a node to bind; TO and FROM are known only where allowed.
struct FormulaSource {
    const char* element;
    const char* text;
    bool allowTo;
    bool allowFrom;
    BoundFormula* bound;
};

// The variables of a formula node: pVariable, Constant and Expression elements.
class FormulaContext {
public:
    // Plain data, so that the in-place arrays cost nothing to construct.
    struct Variable {
        Node* node;
        int64_t intValue;
        double floatValue;
        int32_t expression;
        enum Kind : uint8_t { Value, Min, Max, Inc, Entry, Constant, Expression, To, From } kind;
    };
    // An element naming a variable. Names and texts point into the parsed description, which
    // lives as long as the node map.
    struct Declaration {
        enum Kind : uint8_t { Variable, Constant, Expression };
        const char* name;
        uint64_t head;  // the first eight bytes of the name, zero-padded
        uint32_t length;
        Kind kind;
        Node* node;        // Variable
        const char* text;  // Constant, Expression
    };

    // A few entries in place, more on the heap; for trivially copyable types.
    template <class T, size_t N>
    class SmallArray {
    public:
        SmallArray() = default;
        SmallArray(const SmallArray&) = delete;
        SmallArray& operator=(const SmallArray&) = delete;
        const T* begin() const { return m_data; }
        const T* end() const { return m_data + m_size; }
        size_t size() const { return m_size; }
        T& operator[](size_t i) { return m_data[i]; }
        const T& operator[](size_t i) const { return m_data[i]; }
        const T* data() const { return m_data; }
        void push_back(const T& value) {
            if (m_size == m_capacity)
                Grow();
            m_data[m_size++] = value;
        }

    private:
        void Grow() {
            std::unique_ptr<T[]> grown(new T[2 * m_capacity]);
            for (uint32_t i = 0; i < m_size; ++i)
                grown[i] = m_data[i];
            m_heap = std::move(grown);
            m_data = m_heap.get();
            m_capacity *= 2;
        }
        T m_local[N];
        std::unique_ptr<T[]> m_heap;
        T* m_data = m_local;
        uint32_t m_size = 0;
        uint32_t m_capacity = N;
    };

    bool ReadElement(Node* owner, const pugi::xml_node& element, Linker& linker);
    // Binds the Expression elements, each seeing the ones before it, then the sources in order.
    void Prepare(Node* owner, Linker& linker, FormulaMode mode, FormulaSource* sources, size_t count);
    void CollectLinks(std::vector<Node::Link>& links) const;
    // What the formula's inputs allow: NI when a value it reads is not implemented, NA when one
    // is not readable, RO otherwise.
    EAccessMode InputAccess(const BoundFormula& formula) const;
    using Operand = FormulaOperand;
    int64_t EvaluateInt(const BoundFormula& formula, bool ignoreCache, Operand to = {},
                        Operand from = {}) const;
    double EvaluateFloat(const BoundFormula& formula, bool ignoreCache, Operand to = {},
                         Operand from = {}) const;

    SmallArray<Variable, 4> variables;
    SmallArray<Declaration, 3> declarations;
    std::vector<BoundFormula> expressions;
    Node* owner = nullptr;

private:
    class Binder;
    uint32_t m_expressionCount = 0;
    uint32_t m_constantCount = 0;
};

class IntSwissKnifeNode : public IntegerFeature<ValueNode> {
public:
    using IntegerFeature<ValueNode>::IntegerFeature;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    EAccessMode BaseAccessMode() const override { return m_context.InputAccess(m_formula); }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void Prepare(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

private:
    FormulaContext m_context;
    BoundFormula m_formula;
    const char* m_formulaText = nullptr;
};

class SwissKnifeNode : public FloatFeature<ValueNode> {
public:
    using FloatFeature<ValueNode>::FloatFeature;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    double InternalGetFloatMin() override { return -std::numeric_limits<double>::max(); }
    double InternalGetFloatMax() override { return std::numeric_limits<double>::max(); }
    EAccessMode BaseAccessMode() const override { return m_context.InputAccess(m_formula); }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void Prepare(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

private:
    FormulaContext m_context;
    BoundFormula m_formula;
    const char* m_formulaText = nullptr;
};

// Converter and IntConverter: FormulaFrom turns the device value (written TO) into the feature
// value, FormulaTo turns the feature value (written FROM) back into the device value.
class ConverterBase {
protected:
    bool ReadConverterElement(Node* owner, const pugi::xml_node& element, Linker& linker);
    void PrepareConverter(Node* owner, Linker& linker, FormulaMode mode);
    void CollectConverterLinks(std::vector<Node::Link>& links) const;
    void Bounds(double& low, double& high, bool integer);

    FormulaContext m_context;
    BoundFormula m_to, m_from;
    const char* m_toText = nullptr;
    const char* m_fromText = nullptr;
    Node* m_value = nullptr;
    ESlope m_slope = Automatic;
};

class ConverterNode : public FloatFeature<ValueNode>, public ConverterBase {
public:
    using FloatFeature<ValueNode>::FloatFeature;
    double InternalGetFloat(bool verify, bool ignoreCache) override;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetFloat(double value, bool verify) override;
    void InternalSetInt(int64_t value, bool verify) override {
        InternalSetFloat(static_cast<double>(value), verify);
    }
    double InternalGetFloatMin() override;
    double InternalGetFloatMax() override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void Prepare(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;
};

class IntConverterNode : public IntegerFeature<ValueNode>, public ConverterBase {
public:
    using IntegerFeature<ValueNode>::IntegerFeature;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    int64_t InternalGetIntMin() override;
    int64_t InternalGetIntMax() override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void Prepare(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;
};

class EnumEntryNode : public ValueNode, public virtual IEnumEntry {
public:
    EnumEntryNode(NodeMap& map, uint32_t id, const char* name, pugi::xml_node xml, const char* symbolic)
        : ValueNode(map, id, name, xml), m_symbolic(symbolic) {}
    int64_t GetValue() override { return m_value; }
    gcstring GetSymbolic() const override { return m_symbolic; }
    double GetNumericValue() override { return m_hasNumeric ? m_numeric : static_cast<double>(m_value); }
    bool IsSelfClearing() override { return m_selfClearing; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    int64_t InternalGetInt(bool, bool) override { return m_value; }
    const char* Symbolic() const { return m_symbolic; }
    int64_t Value() const { return m_value; }

protected:
    std::string InternalToString(bool, bool) override { return m_symbolic; }
    void InternalFromString(const std::string&, bool) override;

private:
    const char* m_symbolic;
    int64_t m_value = 0;
    double m_numeric = 0.0;
    bool m_hasNumeric = false;
    bool m_selfClearing = false;
};

class EnumerationNode : public ValueNode, public virtual IEnumeration {
public:
    using ValueNode::ValueNode;
    void GetSymbolics(StringList_t& symbolics) override;
    void GetEntries(NodeList_t& entries) override;
    void SetIntValue(int64_t value, bool verify = true) override;
    int64_t GetIntValue(bool verify = false, bool ignoreCache = false) override;
    IEnumEntry* GetEntryByName(const gcstring& symbolic) override;
    IEnumEntry* GetEntry(int64_t intValue) override;
    IEnumEntry* GetCurrentEntry(bool verify = false, bool ignoreCache = false) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }

    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    bool InternalEntryValue(const std::string& symbolic, int64_t& value) const override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void Prepare(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;
    void AddEntry(EnumEntryNode* entry) { m_entries.push_back(entry); }

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override;
    void InternalFromString(const std::string& text, bool verify) override;

private:
    EnumEntryNode* FindEntry(int64_t value) const;
    EnumEntryNode* FindEntry(const std::string& symbolic) const;
    void CheckEntry(EnumEntryNode* entry, int64_t value, const char* operation);
    std::vector<EnumEntryNode*> m_entries;
    NumberRef m_value;
    bool m_sharedValues = false;  // some entries have the same value
};

class BooleanNode : public ValueNode, public virtual IBoolean {
public:
    using ValueNode::ValueNode;
    void SetValue(bool value, bool verify = true) override;
    bool GetValue(bool verify = false, bool ignoreCache = false) const override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override;
    void InternalFromString(const std::string& text, bool verify) override;

private:
    bool InternalGetBool(bool ignoreCache) const;
    NumberRef m_value;
    int64_t m_on = 1;
    int64_t m_off = 0;
};

class CommandNode : public ValueNode, public virtual ICommand {
public:
    using ValueNode::ValueNode;
    void Execute(bool verify = true) override;
    bool IsDone(bool verify = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override;
    void InternalFromString(const std::string& text, bool verify) override;

private:
    NumberRef m_value;
    NumberRef m_commandValue;
};

}  // namespace Impl
}  // namespace GenApi
