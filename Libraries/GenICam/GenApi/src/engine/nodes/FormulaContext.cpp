#include "engine/nodes/FormulaContext.h"

#include <algorithm>
#include <cstring>

#include "engine/NodeMap.h"
#include "engine/load/FormulaTemplate.h"
#include "engine/load/Linker.h"
#include "engine/reads/Prefetcher.h"

namespace GenApi {
namespace Impl {

namespace {

using Variable = FormulaContext::Variable;
using Declaration = FormulaContext::Declaration;
using Identifier = FormulaTemplate::Identifier;
using Member = FormulaTemplate::Member;
using Special = FormulaTemplate::Special;

// What a prefetch learns of one formula's evaluation: whether a variable was put off (and given
// as 0 meanwhile), or given up.
struct Speculation {
    Prefetcher* prefetcher = nullptr;
    bool deferred = false;
    bool abandoned = false;
    ~Speculation() {
        if (deferred)
            prefetcher->EndSpeculation();
    }
    // Raises the deferral of the whole formula once it is evaluated as far as it goes.
    void Raise() const {
        if (deferred)
            throw Prefetcher::Deferral{abandoned};
    }
};

// Feeds a formula with the values of its variables at evaluation time. While a prefetch evaluates,
// a variable whose register is put off reads as 0 and the formula goes on, so that the registers
// of the variables after it are read in the same round (P1||P2||...||P9 over registers that read
// 0 takes one round, not nine); its value is then thrown away.
class VariableReader : public FormulaVariables {
public:
    VariableReader(const FormulaContext& context, uint32_t first, bool ignoreCache,
                   FormulaContext::Operand to, FormulaContext::Operand from, Speculation& speculation)
        : m_context(context),
          m_variables(context.variables.data() + first),
          m_ignoreCache(ignoreCache),
          m_to(to),
          m_from(from),
          m_speculation(speculation) {}

    int64_t GetInt(int slot) override {
        const Variable& variable = m_variables[slot];
        switch (variable.kind) {
            case Variable::Value: {
                DepthGuard guard(variable.node);
                return Read<int64_t>([&] { return variable.node->InternalGetInt(false, m_ignoreCache); });
            }
            case Variable::Min:
                return variable.node->InternalGetIntMin();
            case Variable::Max:
                return variable.node->InternalGetIntMax();
            case Variable::Inc:
                return variable.node->InternalGetIntInc();
            case Variable::Entry:
            case Variable::Constant:
                return variable.intValue;
            case Variable::Expression: {
                DepthGuard guard(m_context.owner);
                const BoundFormula& inner = m_context.expressions[static_cast<size_t>(variable.expression)];
                VariableReader reader(m_context, inner.first, m_ignoreCache, m_to, m_from, m_speculation);
                return inner.formula.EvaluateInt(reader);
            }
            case Variable::To:
                return m_to.intValue;
            case Variable::From:
                return m_from.intValue;
        }
        return 0;
    }

    double GetFloat(int slot) override {
        const Variable& variable = m_variables[slot];
        switch (variable.kind) {
            case Variable::Value: {
                DepthGuard guard(variable.node);
                return Read<double>([&] { return variable.node->InternalGetFloat(false, m_ignoreCache); });
            }
            case Variable::Min:
                return variable.node->InternalGetFloatMin();
            case Variable::Max:
                return variable.node->InternalGetFloatMax();
            case Variable::Inc:
                return static_cast<double>(variable.node->InternalGetIntInc());
            case Variable::Entry:
            case Variable::Constant:
                return variable.floatValue;
            case Variable::Expression: {
                DepthGuard guard(m_context.owner);
                const BoundFormula& inner = m_context.expressions[static_cast<size_t>(variable.expression)];
                VariableReader reader(m_context, inner.first, m_ignoreCache, m_to, m_from, m_speculation);
                return inner.formula.EvaluateFloat(reader);
            }
            case Variable::To:
                return m_to.floatValue;
            case Variable::From:
                return m_from.floatValue;
        }
        return 0.0;
    }

private:
    template <class T, class Value>
    T Read(Value value) {
        if (!m_speculation.prefetcher)
            return value();
        try {
            return value();
        } catch (const Prefetcher::Deferral& deferral) {
            // What was read on speculation is given up without the formula: it may not be needed.
            if (!m_speculation.deferred) {
                m_speculation.abandoned = deferral.abandon;
                m_speculation.prefetcher->BeginSpeculation();
            }
            m_speculation.deferred = true;
            return T{};
        }
    }

    const FormulaContext& m_context;
    const Variable* m_variables;
    bool m_ignoreCache;
    FormulaContext::Operand m_to, m_from;
    Speculation& m_speculation;
};

// Names are compared by their first eight bytes before the rest.
bool SameName(const char* a, uint64_t aHead, size_t aLength, const char* b, uint64_t bHead, size_t bLength) {
    return aLength == bLength && aHead == bHead &&
           (aLength <= 8 || std::memcmp(a + 8, b + 8, aLength - 8) == 0);
}

}  // namespace

bool FormulaContext::ReadElement(Node* node, const pugi::xml_node& element, Linker& linker) {
    const El id = linker.Current();
    Declaration declaration;
    if (id == El::pVariable)
        declaration.kind = Declaration::Variable;
    else if (id == El::Constant)
        declaration.kind = Declaration::Constant;
    else if (id == El::Expression)
        declaration.kind = Declaration::Expression;
    else
        return false;
    owner = node;
    const char* label = element.attribute("Name").value();
    if (!*label)
        linker.Fail(node, element.name(), "the element has no Name attribute");
    declaration.name = label;
    declaration.length = static_cast<uint32_t>(std::strlen(label));
    declaration.head = FormulaTemplate::Head(label, declaration.length);
    declaration.node = nullptr;
    declaration.text = nullptr;
    if (declaration.kind == Declaration::Variable) {
        declaration.node = linker.Resolve(node, element);
    } else {
        declaration.text = element.child_value();
        m_expressionCount += declaration.kind == Declaration::Expression;
        m_constantCount += declaration.kind == Declaration::Constant;
    }
    declarations.push_back(declaration);
    return true;
}

// Binds the formulas of one node. An identifier is looked up once per node: the first meaning
// found is kept for the node's later formulas.
class FormulaContext::Binder {
public:
    Binder(FormulaContext& context, Node* owner, Linker& linker, FormulaMode mode)
        : m_context(context), m_owner(owner), m_linker(linker), m_mode(mode) {}

    void Bind(const char* element, const char* text, bool allowTo, bool allowFrom, BoundFormula& bound) {
        if (!text)
            m_linker.Fail(m_owner, element, "the formula is missing");
        const size_t visible = m_context.expressions.size();
        std::shared_ptr<const FormulaTemplate> shared = FormulaTemplate::Compiled(text, m_mode);
        bound.first = static_cast<uint32_t>(m_context.variables.size());
        bool complete = shared->valid;
        for (const Identifier& identifier : shared->identifiers) {
            if (!Add(text + identifier.offset, identifier, allowTo, allowFrom, visible)) {
                complete = false;
                break;
            }
        }
        if (complete) {
            bound.formula = shared->formula;
            bound.count = static_cast<uint32_t>(m_context.variables.size()) - bound.first;
            return;
        }
        // Compile once more with this node's variables: the error names what is wrong and where.
        Retry retry{this, text, allowTo, allowFrom, visible};
        try {
            Formula::Compile(std::string_view(text), m_mode, &Binder::Resolve, &retry);
        } catch (const FormulaError& error) {
            m_linker.Fail(m_owner, element, error.what());
        }
        m_linker.Fail(m_owner, element, "the formula cannot be compiled");
    }

private:
    struct Known {
        const char* name;
        uint64_t head;
        uint32_t length;
        uint32_t variable;
    };
    struct Retry {
        Binder* binder;
        const char* text;
        bool allowTo;
        bool allowFrom;
        size_t visible;
    };

    static int Resolve(void* context, const char* name, size_t length) {
        Retry& retry = *static_cast<Retry*>(context);
        const Identifier identifier = FormulaTemplate::Describe(retry.text, name, length);
        if (!retry.binder->Add(name, identifier, retry.allowTo, retry.allowFrom, retry.visible))
            return -1;
        return static_cast<int>(retry.binder->m_context.variables.size() - 1);
    }

    // Appends the variable the identifier names; false when the node has none of that name. PI
    // and E are the language's constants unless the node defines them.
    bool Add(const char* name, const Identifier& identifier, bool allowTo, bool allowFrom, size_t visible) {
        SmallArray<Variable, 4>& variables = m_context.variables;
        for (const Known& known : m_known) {
            if (SameName(known.name, known.head, known.length, name, identifier.head, identifier.length)) {
                const Variable copy = variables[known.variable];
                variables.push_back(copy);
                return true;
            }
        }
        Variable variable{};
        variable.expression = -1;
        if (Find(name, identifier, allowTo, allowFrom, visible, variable)) {
            m_known.push_back(
                Known{name, identifier.head, identifier.length, static_cast<uint32_t>(variables.size())});
            variables.push_back(variable);
            return true;
        }
        if (identifier.special != Special::Pi && identifier.special != Special::E)
            return false;
        variable.kind = Variable::Constant;
        variable.node = nullptr;
        variable.expression = -1;
        variable.floatValue =
            identifier.special == Special::Pi ? 3.14159265358979323846 : 2.71828182845904523536;
        variable.intValue = static_cast<int64_t>(variable.floatValue);
        variables.push_back(variable);
        return true;
    }

    // What an identifier names, in this order: TO or FROM where allowed, an Expression written
    // before, a Constant, or a pVariable and the member of it.
    bool Find(const char* name, const Identifier& identifier, bool allowTo, bool allowFrom, size_t visible,
              Variable& variable) const {
        if ((identifier.special == Special::To && allowTo) ||
            (identifier.special == Special::From && allowFrom)) {
            variable.kind = identifier.special == Special::To ? Variable::To : Variable::From;
            return true;
        }
        if (visible && FindExpression(name, identifier, visible, variable))
            return true;
        if (m_context.m_constantCount) {
            const Declaration* constant =
                FindDeclaration(Declaration::Constant, name, identifier.head, identifier.length);
            if (constant)
                return ReadConstant(constant->text, variable);
        }
        const Declaration* declared =
            FindDeclaration(Declaration::Variable, name, identifier.baseHead, identifier.baseLength);
        return declared && ReadMember(*declared, name, identifier, variable);
    }

    // The first of the visible expressions of that name.
    bool FindExpression(const char* name, const Identifier& identifier, size_t visible,
                        Variable& variable) const {
        size_t expression = 0;
        for (const Declaration& declaration : m_context.declarations) {
            if (declaration.kind != Declaration::Expression)
                continue;
            if (expression >= visible)
                break;
            if (SameName(declaration.name, declaration.head, declaration.length, name, identifier.head,
                         identifier.length)) {
                variable.kind = Variable::Expression;
                variable.expression = static_cast<int32_t>(expression);
                return true;
            }
            ++expression;
        }
        return false;
    }

    const Declaration* FindDeclaration(Declaration::Kind kind, const char* name, uint64_t head,
                                       size_t length) const {
        for (const Declaration& declaration : m_context.declarations)
            if (declaration.kind == kind &&
                SameName(declaration.name, declaration.head, declaration.length, name, head, length))
                return &declaration;
        return nullptr;
    }

    // A Constant's text, in both number kinds; false when it is no number of the formula's mode.
    bool ReadConstant(const char* text, Variable& variable) const {
        variable.kind = Variable::Constant;
        if (m_mode == FormulaMode::Integer
                ? !ParseInt64(text, variable.intValue) && !ParseDouble(text, variable.floatValue)
                : !ParseDouble(text, variable.floatValue))
            return false;
        if (m_mode == FormulaMode::Integer && ParseInt64(text, variable.intValue))
            variable.floatValue = static_cast<double>(variable.intValue);
        else
            variable.intValue = SaturatedInt(variable.floatValue);  // "1e30" is a valid Constant
        return true;
    }

    // The member of a pVariable's node that the identifier names after its first '.'.
    static bool ReadMember(const Declaration& declaration, const char* name, const Identifier& identifier,
                           Variable& variable) {
        variable.node = declaration.node;
        switch (identifier.member) {
            case Member::None:
            case Member::Value:
                variable.kind = Variable::Value;
                return true;
            case Member::Min:
                variable.kind = Variable::Min;
                return true;
            case Member::Max:
                variable.kind = Variable::Max;
                return true;
            case Member::Inc:
                variable.kind = Variable::Inc;
                return true;
            case Member::Entry: {
                variable.kind = Variable::Entry;
                // After "<name>.Entry.".
                const size_t skip = identifier.baseLength + 7;
                if (!declaration.node->InternalEntryValue(std::string(name + skip, identifier.length - skip),
                                                          variable.intValue))
                    return false;
                variable.floatValue = static_cast<double>(variable.intValue);
                return true;
            }
            case Member::Other:
                return false;
        }
        return false;
    }

    FormulaContext& m_context;
    Node* m_owner;
    Linker& m_linker;
    FormulaMode m_mode;
    SmallArray<Known, 8> m_known;
};

void FormulaContext::Prepare(Node* node, Linker& linker, FormulaMode mode, FormulaSource* sources,
                             size_t count) {
    owner = node;
    Binder binder(*this, node, linker, mode);
    if (m_expressionCount) {
        // An expression may use the ones written before it.
        expressions.reserve(m_expressionCount);
        for (const Declaration& declaration : declarations) {
            if (declaration.kind != Declaration::Expression)
                continue;
            BoundFormula bound;
            binder.Bind("Expression", declaration.text, false, false, bound);
            expressions.push_back(std::move(bound));
        }
    }
    for (size_t i = 0; i < count; ++i)
        binder.Bind(sources[i].element, sources[i].text, sources[i].allowTo, sources[i].allowFrom,
                    *sources[i].bound);
}

EAccessMode FormulaContext::InputAccess(const BoundFormula& formula) const {
    EAccessMode access = RO;
    for (uint32_t slot = formula.first; slot != formula.first + formula.count; ++slot) {
        const Variable& variable = variables[slot];
        EAccessMode input;
        if (variable.kind == Variable::Value)
            input = variable.node->InternalAccessMode();
        else if (variable.kind == Variable::Expression)
            input = InputAccess(expressions[static_cast<size_t>(variable.expression)]);
        else
            continue;  // constants, and bounds, which are there whether the value can be read or not
        if (input == NI)
            return NI;
        if (!IsReadable(input))
            access = NA;
    }
    return access;
}

// Arithmetic failures of the formula itself (a division by zero) get the node's name; failures
// of the variables' nodes already carry theirs.
[[noreturn]] static void Rethrow(const Node* owner, const GenICam::GenericException& error) {
    if (owner && !std::strstr(error.GetDescription(), " thrown"))
        owner->Fail<GenICam::RuntimeException>("GetValue", error.GetDescription());
    throw;
}

int64_t FormulaContext::EvaluateInt(const BoundFormula& formula, bool ignoreCache, Operand to,
                                    Operand from) const {
    Speculation speculation{owner ? owner->Map().Prefetching() : nullptr};
    VariableReader reader(*this, formula.first, ignoreCache, to, from, speculation);
    try {
        const int64_t value = formula.formula.EvaluateInt(reader);
        speculation.Raise();
        return value;
    } catch (const GenICam::GenericException& error) {
        speculation.Raise();  // a failure of values read as 0 meanwhile is no failure
        Rethrow(owner, error);
    }
}

double FormulaContext::EvaluateFloat(const BoundFormula& formula, bool ignoreCache, Operand to,
                                     Operand from) const {
    Speculation speculation{owner ? owner->Map().Prefetching() : nullptr};
    VariableReader reader(*this, formula.first, ignoreCache, to, from, speculation);
    try {
        const double value = formula.formula.EvaluateFloat(reader);
        speculation.Raise();
        return value;
    } catch (const GenICam::GenericException& error) {
        speculation.Raise();
        Rethrow(owner, error);
    }
}

}  // namespace Impl
}  // namespace GenApi
