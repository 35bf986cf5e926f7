#pragma once

#include "LxExport.h"

class LxGenParameterArray;

namespace GenApi {
struct INodeMap;
struct IPort;
}  // namespace GenApi

namespace LxGenICamLib {

// Fills parameter arrays from node maps.
class LX_EXPORT GenParameterArrayManager {
public:
    // The deepest nesting of categories that Build accepts, "Root" being the first level.
    static constexpr unsigned kMaxCategoryDepth = 256;

    // Records the node map and the port (may be null) in the array and wraps every implemented
    // feature reached from the category "Root" (plus "TLParamsLocked" and, in factory mode, the
    // factory features). Each category is walked once, however many categories list it. Does not
    // empty the array first: names already present, of parameters and of categories, are skipped.
    // Exceptions of the node map while walking pass to the caller; what was added stays. Categories
    // nested deeper than kMaxCategoryDepth are refused with a GenICam::RuntimeException (and an
    // error in the log).
    static void Build(LxGenParameterArray* array, GenApi::INodeMap* nodeMap, GenApi::IPort* port);
    // Deletes every parameter, category and the chunk adapter; keeps node map, port, factory
    // mode and poll time. Touches nothing of the node map, which may already be gone.
    static void Clear(LxGenParameterArray* array);
};

}  // namespace LxGenICamLib
