#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "LxExport.h"
#include "WdUtilsLib/IOperation.h"
#include "WdUtilsLib/OperationContext.h"

namespace WdUtilsLib {
namespace Device {

// An operation object made of a function, run at the accesses it is meant for.
class LX_EXPORT FunctionOperation : public IOperation {
public:
    enum class When { Always, Reads, Writes };
    using Function = std::function<QoUtilsLib::Result(OperationContext&)>;

    FunctionOperation(When when, Function function) : m_when(when), m_function(std::move(function)) {}
    QoUtilsLib::Result Execute(OperationContext& context) override;

private:
    When m_when;
    Function m_function;
};

// Builders of operation objects from lambdas, for the operation lists of the info records:
//
//     info->OperationsA.push_back(Compute([](OperationContext& c) {
//         return c.GetInteger("Width") * c.GetInteger("Height");
//     }));
//     info->OperationsA.push_back(OnWrite([](OperationContext& c) {
//         return c.GetInteger() % 2 ? OperationContext::Refuse("Width must be even") : QoUtilsLib::Result();
//     }));
//
// A function returns a QoUtilsLib::Result (an error refuses the access) or nothing (it never
// refuses). Each builder returns a new object for a list to own.
namespace Detail {

template <class F>
FunctionOperation::Function Wrap(F&& function) {
    using Returned = std::invoke_result_t<F&, OperationContext&>;
    if constexpr (std::is_void_v<Returned>) {
        return [function = std::forward<F>(function)](OperationContext& context) mutable {
            function(context);
            return QoUtilsLib::Result();
        };
    } else {
        static_assert(std::is_convertible_v<Returned, QoUtilsLib::Result>,
                      "an operation returns a QoUtilsLib::Result or nothing");
        return [function = std::forward<F>(function)](OperationContext& context) mutable {
            return QoUtilsLib::Result(function(context));
        };
    }
}

}  // namespace Detail

// Runs at every access; the context says which one.
template <class F>
IOperation* Operation(F&& function) {
    return new FunctionOperation(FunctionOperation::When::Always, Detail::Wrap(std::forward<F>(function)));
}

// Runs at reads only.
template <class F>
IOperation* OnRead(F&& function) {
    return new FunctionOperation(FunctionOperation::When::Reads, Detail::Wrap(std::forward<F>(function)));
}

// Runs at writes only.
template <class F>
IOperation* OnWrite(F&& function) {
    return new FunctionOperation(FunctionOperation::When::Writes, Detail::Wrap(std::forward<F>(function)));
}

// At each read, the register takes the value the function gives: an integer, a floating-point
// number or a text. Belongs in a first list (run before the bytes are handed out).
template <class F>
IOperation* Compute(F&& function) {
    return OnRead([function = std::forward<F>(function)](OperationContext& context) mutable {
        using Value = std::decay_t<std::invoke_result_t<F&, OperationContext&>>;
        if constexpr (std::is_integral_v<Value>) {
            context.SetInteger(static_cast<uint64_t>(function(context)));
        } else if constexpr (std::is_floating_point_v<Value>) {
            context.SetFloat(function(context));
        } else {
            static_assert(std::is_convertible_v<Value, std::string>,
                          "a computed value is an integer, a floating-point number or a text");
            context.SetString(function(context));
        }
    });
}

}  // namespace Device
}  // namespace WdUtilsLib
