#pragma once

#include <string>

#include "engine/load/Linker.h"
#include "engine/Node.h"
#include "engine/NodeMap.h"
#include "engine/NumberType.h"

namespace GenApi {
namespace Impl {

// The number face of a node kind (IInteger or IFloat), around the kind's Internal* rules:
// locking, access checks, verification against the bounds, imposed bounds, and reading a value
// from text. IntegerFeature and FloatFeature add what differs: increments, how a value is shown
// and which texts are numbers.
template <class T, class Base>
class NumberFeature : public Base, public virtual NumberType<T>::Interface {
    using Type = NumberType<T>;

public:
    using Base::Base;

    void SetValue(T value, bool verify = true) override {
        Scope scope(this);
        this->CheckWritable("SetValue");
        if (verify)
            CheckRange(value, "SetValue");
        Type::Set(*this, value, verify);
    }
    T GetValue(bool verify = false, bool ignoreCache = false) override {
        Scope scope(this);
        this->CheckReadable("GetValue");
        return Type::Get(*this, verify, ignoreCache);
    }
    T GetMin() override {
        Scope scope(this);
        return EffectiveMin();
    }
    T GetMax() override {
        Scope scope(this);
        return EffectiveMax();
    }
    typename Type::ValueList GetListOfValidValues(bool = true) override { return typename Type::ValueList(); }
    ERepresentation GetRepresentation() override { return m_representation; }
    void ImposeMin(T value) override {
        Scope scope(this);
        m_imposedMin = value;
        this->m_map.NotifyChanged(this);
    }
    void ImposeMax(T value) override {
        Scope scope(this);
        m_imposedMax = value;
        this->m_map.NotifyChanged(this);
    }
    EInterfaceType GetPrincipalInterfaceType() const override { return Type::kInterfaceType; }

protected:
    T EffectiveMin() {
        T low = Type::Min(*this);
        return low < m_imposedMin ? m_imposedMin : low;
    }
    T EffectiveMax() {
        T high = Type::Max(*this);
        return high > m_imposedMax ? m_imposedMax : high;
    }
    // What a write with verify must pass: a number, within the bounds, on the kind's steps.
    void CheckRange(T value, const char* operation) {
        if (!Type::IsNumber(value))
            this->template Fail<GenICam::OutOfRangeException>(operation, "Value is not a number");
        T low = EffectiveMin();
        if (value < low)
            this->template Fail<GenICam::OutOfRangeException>(
                operation, FormatText("Value %s must be greater than or equal to Min %s",
                                      Type::Text(value).c_str(), Type::Text(low).c_str()));
        T high = EffectiveMax();
        if (value > high)
            this->template Fail<GenICam::OutOfRangeException>(
                operation, FormatText("Value %s must be smaller than or equal to Max %s",
                                      Type::Text(value).c_str(), Type::Text(high).c_str()));
        CheckIncrement(value, low, operation);
    }
    // A value within the bounds that is not on the steps from low fails here.
    virtual void CheckIncrement(T, T, const char*) {}
    // The number a text gives, false when it is none.
    virtual bool ParseText(const std::string& text, T& value) const = 0;

    void InternalFromString(const std::string& text, bool verify) override {
        T value;
        if (!ParseText(text, value))
            this->template Fail<GenICam::InvalidArgumentException>(
                "FromString", FormatText("Value '%s' is not a valid %s", text.c_str(), Type::kTextKind));
        if (verify)
            CheckRange(value, "FromString");
        Type::Set(*this, value, verify);
    }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override {
        const El id = linker.Current();
        if (id == El::Representation)
            return m_representation = linker.ParseRepresentation(this, element, m_representation), true;
        if (id == El::Unit)
            return m_unit = linker.Text(element), true;
        return Base::ReadElement(element, linker);
    }

    ERepresentation m_representation = _UndefinedRepresentation;
    const char* m_unit = "";
    // Bounds imposed by the application; without them, every value of the type.
    T m_imposedMin = Type::kNoMin;
    T m_imposedMax = Type::kNoMax;
};

}  // namespace Impl
}  // namespace GenApi
