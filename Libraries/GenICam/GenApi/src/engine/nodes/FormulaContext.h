#pragma once

#include <memory>
#include <vector>

#include "engine/Node.h"
#include "formula/Formula.h"

namespace GenApi {
namespace Impl {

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

// A floating point formula's value read as an integer: cut toward zero; a value beyond the
// integers is an error naming the node (a Float holds it at their ends instead).
inline int64_t FormulaIntegerOf(const Node& owner, double value) {
    if (!(value > -9.2233720368547758e18 && value < 9.2233720368547758e18))
        owner.Fail<GenICam::OutOfRangeException>("GetValue",
                                                 FormatText("Value %g does not fit an integer", value));
    return static_cast<int64_t>(value);
}

inline void FormulaContext::CollectLinks(std::vector<Node::Link>& links) const {
    for (const Declaration& declaration : declarations)
        if (declaration.kind == Declaration::Variable)
            links.push_back({declaration.node, LinkRole::Value, "pVariable"});
}

}  // namespace Impl
}  // namespace GenApi
