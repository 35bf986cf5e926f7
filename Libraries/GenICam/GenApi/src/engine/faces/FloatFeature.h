#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "GenApi/IFloat.h"
#include "engine/Linker.h"
#include "engine/Node.h"
#include "engine/NodeMap.h"

namespace GenApi {
namespace Impl {

// The IFloat face of a node kind.
template <class Base>
class FloatFeature : public Base, public virtual IFloat {
public:
    using Base::Base;

    void SetValue(double value, bool verify = true) override {
        Scope scope(this);
        this->CheckWritable("SetValue");
        if (verify)
            CheckRange(value, "SetValue");
        this->InternalSetFloat(value, verify);
    }
    double GetValue(bool verify = false, bool ignoreCache = false) override {
        Scope scope(this);
        this->CheckReadable("GetValue");
        return this->InternalGetFloat(verify, ignoreCache);
    }
    double GetMin() override {
        Scope scope(this);
        return EffectiveMin();
    }
    double GetMax() override {
        Scope scope(this);
        return EffectiveMax();
    }
    bool HasInc() override {
        Scope scope(this);
        return FloatInc() > 0;
    }
    EIncMode GetIncMode() override { return HasInc() ? fixedIncrement : noIncrement; }
    double GetInc() override {
        Scope scope(this);
        double inc = FloatInc();
        if (inc <= 0)
            this->template Fail<GenICam::AccessException>("GetInc", "Node has no increment");
        return inc;
    }
    double_autovector_t GetListOfValidValues(bool = true) override { return double_autovector_t(); }
    ERepresentation GetRepresentation() override { return m_representation; }
    gcstring GetUnit() const override { return m_unit; }
    EDisplayNotation GetDisplayNotation() const override { return m_notation; }
    int64_t GetDisplayPrecision() const override { return m_precision; }
    void ImposeMin(double value) override {
        Scope scope(this);
        m_imposedMin = value;
        this->m_map.NotifyChanged(this);
    }
    void ImposeMax(double value) override {
        Scope scope(this);
        m_imposedMax = value;
        this->m_map.NotifyChanged(this);
    }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }

protected:
    virtual double FloatInc() { return 0.0; }
    double EffectiveMin() {
        double low = this->InternalGetFloatMin();
        return low < m_imposedMin ? m_imposedMin : low;
    }
    double EffectiveMax() {
        double high = this->InternalGetFloatMax();
        return high > m_imposedMax ? m_imposedMax : high;
    }
    void CheckRange(double value, const char* operation) {
        if (std::isnan(value))
            this->template Fail<GenICam::OutOfRangeException>(operation, "Value is not a number");
        double low = EffectiveMin();
        if (value < low)
            this->template Fail<GenICam::OutOfRangeException>(
                operation, FormatText("Value %g must be greater than or equal to Min %g", value, low));
        double high = EffectiveMax();
        if (value > high)
            this->template Fail<GenICam::OutOfRangeException>(
                operation, FormatText("Value %g must be smaller than or equal to Max %g", value, high));
    }
    std::string InternalToString(bool verify, bool ignoreCache) override {
        double value = this->InternalGetFloat(verify, ignoreCache);
        int precision = static_cast<int>(m_precision < 0 ? 6 : (m_precision > 30 ? 30 : m_precision));
        switch (m_notation) {
            case fnFixed:
                return FormatText("%.*f", precision, value);
            case fnScientific:
                return FormatText("%.*e", precision, value);
            default:
                return FormatText("%.*g", precision, value);
        }
    }
    void InternalFromString(const std::string& text, bool verify) override {
        double value;
        if (!ParseDouble(text.c_str(), value))
            this->template Fail<GenICam::InvalidArgumentException>(
                "FromString", FormatText("Value '%s' is not a valid floating point number", text.c_str()));
        if (verify)
            CheckRange(value, "FromString");
        this->InternalSetFloat(value, verify);
    }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override {
        const El id = linker.Current();
        if (id == El::Representation)
            return m_representation = linker.ParseRepresentation(this, element, m_representation), true;
        if (id == El::Unit)
            return m_unit = linker.Text(element), true;
        if (id == El::DisplayNotation)
            return m_notation = linker.ParseDisplayNotation(this, element, m_notation), true;
        if (id == El::DisplayPrecision)
            return m_precision = linker.ParseInt(this, element), true;
        return Base::ReadElement(element, linker);
    }

    ERepresentation m_representation = _UndefinedRepresentation;
    const char* m_unit = "";
    EDisplayNotation m_notation = fnAutomatic;
    int64_t m_precision = 6;
    double m_imposedMin = -std::numeric_limits<double>::infinity();
    double m_imposedMax = std::numeric_limits<double>::infinity();
};

}  // namespace Impl
}  // namespace GenApi
