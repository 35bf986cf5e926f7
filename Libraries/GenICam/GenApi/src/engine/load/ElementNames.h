#pragma once

#include "engine/load/Elements.h"
#include "engine/load/NameTable.h"

namespace GenApi {
namespace Impl {

namespace ElementNames {

constexpr size_t kCount = 0
#define LX_GENAPI_ELEMENT_COUNT(name) +1
    LX_GENAPI_ELEMENTS(LX_GENAPI_ELEMENT_COUNT)
#undef LX_GENAPI_ELEMENT_COUNT
    ;
using Table = NameTable<El, kCount, 1024>;

constexpr Table::Entry kEntries[] = {
#define LX_GENAPI_ELEMENT_NAME(name) {#name, El::name},
    LX_GENAPI_ELEMENTS(LX_GENAPI_ELEMENT_NAME)
#undef LX_GENAPI_ELEMENT_NAME
};

// Built while compiling; one object for the whole library.
inline constexpr Table kTable(kEntries, El::Unknown);

}  // namespace ElementNames

// The element of a name; Unknown for one the engine does not read. Inline: it names every
// element of a description.
inline El ElementOf(const char* name) {
    return ElementNames::kTable.Find(name);
}

}  // namespace Impl
}  // namespace GenApi
