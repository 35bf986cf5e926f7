#pragma once

#include "GenTLAbi.h"

namespace LxGenTLLib {

// What a call into the producer gives when the producer let an exception out, which must not go
// further into the consumer.
constexpr GenTLAbi::GC_ERROR kCallThrew = GenTLAbi::GC_ERR_CUSTOM_ID - 1;

// Calls a function of the producer; GC_ERR_NOT_IMPLEMENTED for one it lacks.
template <class Function, class... Arguments>
GenTLAbi::GC_ERROR SafeCall(Function function, Arguments... arguments) noexcept {
    if (!function)
        return GenTLAbi::GC_ERR_NOT_IMPLEMENTED;
    try {
        return function(arguments...);
    } catch (...) {
        return kCallThrew;
    }
}

}  // namespace LxGenTLLib
