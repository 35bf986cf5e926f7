#pragma once

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/load/Linker.h"
#include "engine/NodeMap.h"
#include "engine/NumberType.h"
#include "engine/faces/NumberFace.h"

namespace GenApi {
namespace Impl {

// Marks a bound of a node as being computed. Bounds may refer to each other, so one may come
// back to itself through them: it fails at once, naming the node, instead of recursing deeper.
class BoundEvaluation {
public:
    enum Bound : uint8_t { Min = 1, Max = 2, Inc = 4 };
    BoundEvaluation(const Node& node, Bound bound) : m_state(node.State()), m_bound(bound) {
        if (m_state.boundsInEvaluation & bound) {
            const std::string name = bound == Min ? "Min" : bound == Max ? "Max" : "Inc";
            node.Fail<GenICam::RuntimeException>(("Get" + name).c_str(),
                                                 "The " + name + " is computed from itself");
        }
        m_state.boundsInEvaluation |= bound;
    }
    ~BoundEvaluation() { m_state.boundsInEvaluation &= static_cast<uint8_t>(~m_bound); }
    BoundEvaluation(const BoundEvaluation&) = delete;
    BoundEvaluation& operator=(const BoundEvaluation&) = delete;

private:
    NodeState& m_state;
    Bound m_bound;
};

// What Integer and Float share: a value of its own, a reference, or one chosen by an index from
// a table with a default; bounds and increment as constants or references; and copies that
// receive every write. The kinds add their increment rules and the conversions between types.
template <class T>
class NumberNode : public NumberFace<T, ValueNode> {
    using Face = NumberFace<T, ValueNode>;
    using Type = NumberType<T>;

public:
    using Face::Face;
    using Link = Node::Link;

    EAccessMode BaseAccessMode() const override {
        const NumberRef& target = Selected(false);
        return target.IsReference() ? target.node->InternalAccessMode() : (m_index ? RO : RW);
    }

    bool ReadElement(const pugi::xml_node& element, Linker& linker) override {
        return ReadNumberElement(element, linker) || Face::ReadElement(element, linker);
    }

    void FinishLink(Linker& linker) override {
        if (!m_value.IsSet() && !m_index)
            linker.Fail(this, "Value", "the node has neither Value nor pValue nor pIndex");
        if (m_index && m_indexed.empty() && !m_default.IsSet())
            linker.Fail(this, "pIndex", "an indexed node needs ValueIndexed or ValueDefault elements");
        if (!m_value.IsReference())
            Type::Stored(this->State()) = Type::ConstantOf(m_value);
    }

    void CollectLinks(std::vector<Link>& links) const override {
        Node::CollectLinks(links);
        struct Number {
            const NumberRef* number;
            LinkRole role;
            const char* element;
        };
        const Number numbers[] = {{&m_value, LinkRole::Value, "pValue"},
                                  {&m_default, LinkRole::Value, "pValueDefault"},
                                  {&m_min, LinkRole::Limit, "pMin"},
                                  {&m_max, LinkRole::Limit, "pMax"},
                                  {&m_inc, LinkRole::Limit, "pInc"}};
        for (const Number& number : numbers)
            if (number.number->IsReference())
                links.push_back({number.number->node, number.role, number.element});
        // Copies receive writes; they are not read.
        if (m_index)
            links.push_back({m_index, LinkRole::Value, "pIndex"});
        for (const auto& entry : m_indexed)
            if (entry.second.IsReference())
                links.push_back({entry.second.node, LinkRole::Value, "pValueIndexed"});
    }

protected:
    // The caching of CachedValue, written out: this is every cached read's path, which the
    // compiler lays out tighter so.
    T Read(bool ignoreCache) {
        NodeState& state = this->State();
        T& stored = Type::Stored(state);
        if (!m_index && !m_value.IsReference())
            return stored;
        if (!ignoreCache && this->m_cachable && state.valueValid)
            return stored;
        T value = Type::Of(Selected(ignoreCache), ignoreCache);
        if (this->m_cachable) {
            stored = value;
            state.valueValid = true;
        }
        return value;
    }

    void Write(T value, bool verify) {
        const NumberRef& target = Selected(false);
        if (target.IsReference()) {
            DepthGuard guard(this);
            Type::Set(*target.node, value, verify);
        } else if (!m_index) {
            Type::Stored(this->State()) = value;
            this->m_map.NotifyChanged(this);
        } else {
            this->template Fail<GenICam::AccessException>("SetValue", "The selected value is a constant");
        }
        for (Node* copy : m_copies) {
            DepthGuard guard(this);
            Type::Set(*copy, value, false);
        }
    }

    // Bounds of its own, else those of the referenced node, else the whole type.
    T Low() {
        BoundEvaluation evaluation(*this, BoundEvaluation::Min);
        if (m_min.IsSet())
            return Type::Of(m_min, false);
        const NumberRef& target = Selected(false);
        if (target.IsReference())
            return Type::Min(*target.node);
        return std::numeric_limits<T>::lowest();
    }
    T High() {
        BoundEvaluation evaluation(*this, BoundEvaluation::Max);
        if (m_max.IsSet())
            return Type::Of(m_max, false);
        const NumberRef& target = Selected(false);
        if (target.IsReference())
            return Type::Max(*target.node);
        return std::numeric_limits<T>::max();
    }

    // An increment of its own, else that of the referenced node, else none (0).
    T Step() {
        BoundEvaluation evaluation(*this, BoundEvaluation::Inc);
        if (m_inc.IsSet())
            return Type::Of(m_inc, false);
        const NumberRef& target = Selected(false);
        if (target.IsReference())
            return Type::Inc(*target.node);
        return T{};
    }

    NumberRef m_inc;

private:
    // The value, or with an index the entry it selects.
    const NumberRef& Selected(bool ignoreCache) const {
        if (!m_index)
            return m_value;
        int64_t at;
        {
            DepthGuard guard(this);
            at = m_index->InternalGetInt(false, ignoreCache);
        }
        for (const auto& entry : m_indexed)
            if (entry.first == at)
                return entry.second;
        if (!m_default.IsSet())
            this->template Fail<GenICam::OutOfRangeException>(
                "GetValue",
                FormatText("Index %lld has no value and there is no default", static_cast<long long>(at)));
        return m_default;
    }

    bool ReadNumberElement(const pugi::xml_node& element, Linker& linker) {
        const bool floatMode = Type::kFloat;
        const El id = linker.Current();
        if (id == El::Value || id == El::pValue)
            return linker.ReadNumber(m_value, this, element, floatMode), true;
        if (id == El::Min || id == El::pMin)
            return linker.ReadNumber(m_min, this, element, floatMode), true;
        if (id == El::Max || id == El::pMax)
            return linker.ReadNumber(m_max, this, element, floatMode), true;
        if (id == El::Inc || id == El::pInc)
            return linker.ReadNumber(m_inc, this, element, floatMode), true;
        if (id == El::pValueCopy)
            return m_copies.push_back(linker.Resolve(this, element)), true;
        if (id == El::pIndex)
            return m_index = linker.Resolve(this, element), true;
        if (id == El::ValueIndexed || id == El::pValueIndexed) {
            int64_t at;
            if (!ParseInt64(element.attribute("Index").value(), at))
                linker.Fail(this, element.name(),
                            FormatText("Index '%s' is not an integer", element.attribute("Index").value()));
            NumberRef entry;
            linker.ReadNumber(entry, this, element, floatMode);
            m_indexed.emplace_back(at, entry);
            return true;
        }
        if (id == El::ValueDefault || id == El::pValueDefault)
            return linker.ReadNumber(m_default, this, element, floatMode), true;
        // Lists of valid values and increment modes are not used by this engine.
        if (id == El::IncMode || id == El::ValidValueSet || id == El::IsLinear || id == El::Slope)
            return true;
        return false;
    }

    NumberRef m_value;
    std::vector<Node*> m_copies;
    Node* m_index = nullptr;
    std::vector<std::pair<int64_t, NumberRef>> m_indexed;
    NumberRef m_default;
    NumberRef m_min, m_max;
};

}  // namespace Impl
}  // namespace GenApi
