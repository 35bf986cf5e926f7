#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "GenApi/IFloat.h"
#include "GenApi/IInteger.h"
#include "engine/Linker.h"
#include "engine/Node.h"
#include "engine/NodeMap.h"

namespace GenApi {
namespace Impl {

// The IInteger face of a node kind: locking, access checks, verification and text conversion
// around the kind's Internal* rules.
template <class Base>
class IntegerFeature : public Base, public virtual IInteger {
public:
    using Base::Base;

    void SetValue(int64_t value, bool verify = true) override {
        Scope scope(this);
        this->CheckWritable("SetValue");
        if (verify)
            CheckRange(value, "SetValue");
        this->InternalSetInt(value, verify);
    }
    int64_t GetValue(bool verify = false, bool ignoreCache = false) override {
        Scope scope(this);
        this->CheckReadable("GetValue");
        return this->InternalGetInt(verify, ignoreCache);
    }
    int64_t GetMin() override {
        Scope scope(this);
        return EffectiveMin();
    }
    int64_t GetMax() override {
        Scope scope(this);
        return EffectiveMax();
    }
    EIncMode GetIncMode() override { return fixedIncrement; }
    int64_t GetInc() override {
        Scope scope(this);
        int64_t inc = this->InternalGetIntInc();
        return inc > 0 ? inc : 1;
    }
    int64_autovector_t GetListOfValidValues(bool = true) override { return int64_autovector_t(); }
    ERepresentation GetRepresentation() override { return m_representation; }
    gcstring GetUnit() override { return m_unit; }
    void ImposeMin(int64_t value) override {
        Scope scope(this);
        m_imposedMin = value;
        this->m_map.NotifyChanged(this);
    }
    void ImposeMax(int64_t value) override {
        Scope scope(this);
        m_imposedMax = value;
        this->m_map.NotifyChanged(this);
    }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }

protected:
    int64_t EffectiveMin() {
        int64_t low = this->InternalGetIntMin();
        return low < m_imposedMin ? m_imposedMin : low;
    }
    int64_t EffectiveMax() {
        int64_t high = this->InternalGetIntMax();
        return high > m_imposedMax ? m_imposedMax : high;
    }
    void CheckRange(int64_t value, const char* operation) {
        int64_t low = EffectiveMin();
        if (value < low)
            this->template Fail<GenICam::OutOfRangeException>(
                operation, FormatText("Value %lld must be greater than or equal to Min %lld",
                                      static_cast<long long>(value), static_cast<long long>(low)));
        int64_t high = EffectiveMax();
        if (value > high)
            this->template Fail<GenICam::OutOfRangeException>(
                operation, FormatText("Value %lld must be smaller than or equal to Max %lld",
                                      static_cast<long long>(value), static_cast<long long>(high)));
        int64_t inc = this->InternalGetIntInc();
        if (inc > 1) {
            // Unsigned arithmetic: value - low may not fit a signed 64-bit number.
            uint64_t distance = static_cast<uint64_t>(value) - static_cast<uint64_t>(low);
            if (distance % static_cast<uint64_t>(inc) != 0)
                this->template Fail<GenICam::OutOfRangeException>(
                    operation, FormatText("Value %lld must be equal to Min %lld plus a multiple of Inc %lld",
                                          static_cast<long long>(value), static_cast<long long>(low),
                                          static_cast<long long>(inc)));
        }
    }
    std::string InternalToString(bool verify, bool ignoreCache) override {
        int64_t value = this->InternalGetInt(verify, ignoreCache);
        if (m_representation == HexNumber)
            return FormatText("0x%llx", static_cast<unsigned long long>(value));
        if (m_representation == IPV4Address && value >= 0 && value <= 0xFFFFFFFFLL)
            return FormatText("%u.%u.%u.%u", unsigned(value >> 24) & 255, unsigned(value >> 16) & 255,
                              unsigned(value >> 8) & 255, unsigned(value) & 255);
        if (m_representation == MACAddress && value >= 0 && value <= 0xFFFFFFFFFFFFLL)
            return FormatText("%02x:%02x:%02x:%02x:%02x:%02x", unsigned(value >> 40) & 255,
                              unsigned(value >> 32) & 255, unsigned(value >> 24) & 255,
                              unsigned(value >> 16) & 255, unsigned(value >> 8) & 255, unsigned(value) & 255);
        return std::to_string(value);
    }
    void InternalFromString(const std::string& text, bool verify) override {
        int64_t value;
        if (!ParseIntegerText(text, value))
            this->template Fail<GenICam::InvalidArgumentException>(
                "FromString", FormatText("Value '%s' is not a valid integer", text.c_str()));
        if (verify)
            CheckRange(value, "FromString");
        this->InternalSetInt(value, verify);
    }
    bool ParseIntegerText(const std::string& text, int64_t& value) const {
        if (ParseInt64(text.c_str(), value))
            return true;
        unsigned parts[6];
        char tail;
        if (m_representation == IPV4Address && std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0],
                                                           &parts[1], &parts[2], &parts[3], &tail) == 4) {
            value = 0;
            for (int i = 0; i < 4; ++i) {
                if (parts[i] > 255)
                    return false;
                value = (value << 8) | parts[i];
            }
            return true;
        }
        if (m_representation == MACAddress &&
            std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x%c", &parts[0], &parts[1], &parts[2], &parts[3],
                        &parts[4], &parts[5], &tail) == 6) {
            value = 0;
            for (int i = 0; i < 6; ++i) {
                if (parts[i] > 255)
                    return false;
                value = (value << 8) | parts[i];
            }
            return true;
        }
        return false;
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
    int64_t m_imposedMin = INT64_MIN;
    int64_t m_imposedMax = INT64_MAX;
};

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
