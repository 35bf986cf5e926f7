#pragma once

#include <string>

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace LxGenICamLib {

// Where Persistence::Save puts its records: pairs of texts, a record name and a value. The
// caller implements it and decides how records are stored; the persistence object never creates
// or destroys a stream. Save calls Open once, then Write for every record, then Close.
class LX_EXPORT IOutputStream {
public:
    // A code other than OK ends the save at once with this result.
    virtual QoUtilsLib::Result Open() = 0;
    // Called once after a successful Open; a code other than OK becomes the save's result.
    virtual QoUtilsLib::Result Close() = 0;
    // One record. The save does not look at the result: a stream that cannot keep a record
    // should remember that and fail its Close.
    virtual QoUtilsLib::Result Write(const std::string& name, const std::string& value) = 0;
    // Called before Close when the records are not the device's settings: features the save
    // should hold could not be read (the reason says why). A stream that replaces something, a
    // settings file, should keep what it held and fail its Close; one that only collects records
    // may keep them for its caller to judge, as this default does.
    virtual void Abandon(const std::string& reason) { (void)reason; }

    virtual ~IOutputStream() = default;
};

}  // namespace LxGenICamLib
