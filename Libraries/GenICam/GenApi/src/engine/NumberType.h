#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "GenApi/IFloat.h"
#include "GenApi/IInteger.h"
#include "engine/Node.h"

namespace GenApi {
namespace Impl {

// What the rules shared by integer and floating point values need to know of their number type:
// the interface it is offered through, the engine's accessors for it and how texts show it.
template <class T>
struct NumberType;

template <>
struct NumberType<int64_t> {
    using Interface = IInteger;
    using ValueList = int64_autovector_t;
    static constexpr EInterfaceType kInterfaceType = intfIInteger;
    static constexpr bool kFloat = false;
    // How FromString names the number it expected.
    static constexpr const char* kTextKind = "integer";
    // What a bound that is not set holds: no value lies beyond it.
    static constexpr int64_t kNoMin = INT64_MIN;
    static constexpr int64_t kNoMax = INT64_MAX;

    static bool IsNumber(int64_t) { return true; }
    // The number as messages show it.
    static std::string Text(int64_t value) { return FormatText("%lld", static_cast<long long>(value)); }

    static int64_t Get(Node& node, bool verify, bool ignoreCache) {
        return node.InternalGetInt(verify, ignoreCache);
    }
    static void Set(Node& node, int64_t value, bool verify) { node.InternalSetInt(value, verify); }
    static int64_t Min(Node& node) { return node.InternalGetIntMin(); }
    static int64_t Max(Node& node) { return node.InternalGetIntMax(); }
    static int64_t Inc(Node& node) { return node.InternalGetIntInc(); }
    static int64_t Of(const NumberRef& number, bool ignoreCache) { return number.GetInt(ignoreCache); }
    static int64_t ConstantOf(const NumberRef& number) { return number.intValue; }
    static int64_t& Stored(NodeState& state) { return state.intValue; }
};

template <>
struct NumberType<double> {
    using Interface = IFloat;
    using ValueList = double_autovector_t;
    static constexpr EInterfaceType kInterfaceType = intfIFloat;
    static constexpr bool kFloat = true;
    static constexpr const char* kTextKind = "floating point number";
    static constexpr double kNoMin = -std::numeric_limits<double>::infinity();
    static constexpr double kNoMax = std::numeric_limits<double>::infinity();

    static bool IsNumber(double value) { return !std::isnan(value); }
    static std::string Text(double value) { return FormatText("%g", value); }

    static double Get(Node& node, bool verify, bool ignoreCache) {
        return node.InternalGetFloat(verify, ignoreCache);
    }
    static void Set(Node& node, double value, bool verify) { node.InternalSetFloat(value, verify); }
    static double Min(Node& node) { return node.InternalGetFloatMin(); }
    static double Max(Node& node) { return node.InternalGetFloatMax(); }
    // 0 when the node has no increment.
    static double Inc(Node& node) {
        auto* number = dynamic_cast<IFloat*>(&node);
        return number && number->HasInc() ? number->GetInc() : 0.0;
    }
    static double Of(const NumberRef& number, bool ignoreCache) { return number.GetFloat(ignoreCache); }
    static double ConstantOf(const NumberRef& number) { return number.floatValue; }
    static double& Stored(NodeState& state) { return state.floatValue; }
};

// A value from the node's store when the node may keep it and it is valid; else computed, and
// kept when the node may keep it.
template <class T, class Compute>
T CachedValue(NodeState& state, bool cachable, bool ignoreCache, Compute compute) {
    T& stored = NumberType<T>::Stored(state);
    if (!ignoreCache && cachable && state.valueValid)
        return stored;
    T value = compute();
    if (cachable) {
        stored = value;
        state.valueValid = true;
    }
    return value;
}

}  // namespace Impl
}  // namespace GenApi
