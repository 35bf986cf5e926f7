#pragma once

#include <type_traits>

#include "engine/NumberType.h"
#include "engine/faces/FloatFeature.h"
#include "engine/faces/IntegerFeature.h"

namespace GenApi {
namespace Impl {

// The face of a number type: IntegerFeature for integers, FloatFeature for floating point values.
template <class T, class Base>
using NumberFace = std::conditional_t<NumberType<T>::kFloat, FloatFeature<Base>, IntegerFeature<Base>>;

}  // namespace Impl
}  // namespace GenApi
