#pragma once

#include <string>

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace LxGenICamLib {

// Where Persistence::Load takes its records from, in the order Save wrote them. The caller
// implements it. Load calls Open once, then Read until it fails, then Close.
class LX_EXPORT IInputStream {
public:
    // A code other than OK ends the load at once with this result.
    virtual QoUtilsLib::Result Open() = 0;
    // Called once after a successful Open; a code other than OK becomes the load's result, so a
    // stream that met records it could not read should say so here.
    virtual QoUtilsLib::Result Close() = 0;
    // Fills both texts with the next record; any code other than OK means there is none left.
    virtual QoUtilsLib::Result Read(std::string& name, std::string& value) = 0;

    virtual ~IInputStream() = default;
};

}  // namespace LxGenICamLib
