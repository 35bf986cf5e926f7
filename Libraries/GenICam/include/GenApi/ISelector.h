#pragma once

#include "LxExport.h"
#include "GenApi/IBase.h"

namespace GenApi {

struct LX_EXPORT ISelector : virtual public IBase {
    virtual bool IsSelector() const = 0;
    // The features this node selects (its pSelected entries), in the order of the description.
    virtual void GetSelectedFeatures(value_vector& features) const = 0;
    // The features whose pSelected lists this node.
    virtual void GetSelectingFeatures(value_vector& features) const = 0;
};

}  // namespace GenApi
