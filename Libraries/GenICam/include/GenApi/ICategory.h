#pragma once

#include "LxExport.h"
#include "GenApi/IValue.h"

namespace GenApi {

struct LX_EXPORT ICategory : virtual public IValue {
    virtual void GetFeatures(value_vector& features) const = 0;
};

}  // namespace GenApi
