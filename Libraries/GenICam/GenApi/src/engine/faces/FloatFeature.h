#pragma once

#include <string>

#include "engine/faces/NumberFeature.h"

namespace GenApi {
namespace Impl {

// The IFloat face of a node kind: what floating point values add to the shared number face,
// namely an increment that may be absent, and the display notation and precision of texts.
template <class Base>
class FloatFeature : public NumberFeature<double, Base> {
public:
    using NumberFeature<double, Base>::NumberFeature;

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
    gcstring GetUnit() const override { return this->m_unit; }
    EDisplayNotation GetDisplayNotation() const override { return m_notation; }
    int64_t GetDisplayPrecision() const override { return m_precision; }

protected:
    // The kind's increment; 0 when it has none.
    virtual double FloatInc() { return 0.0; }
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
    bool ParseText(const std::string& text, double& value) const override {
        return ParseDouble(text.c_str(), value);
    }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override {
        const El id = linker.Current();
        if (id == El::DisplayNotation)
            return m_notation = linker.ParseDisplayNotation(this, element, m_notation), true;
        if (id == El::DisplayPrecision)
            return m_precision = linker.ParseInt(this, element), true;
        return NumberFeature<double, Base>::ReadElement(element, linker);
    }

    EDisplayNotation m_notation = fnAutomatic;
    int64_t m_precision = 6;
};

}  // namespace Impl
}  // namespace GenApi
