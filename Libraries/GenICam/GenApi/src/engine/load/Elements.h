#pragma once

#include <cstdint>

namespace GenApi {
namespace Impl {

// The elements of node definitions that the engine reads, each with its name; the reference
// elements, all named p..., come last: ReadNumber tells them apart this way.
// clang-format off
#define LX_GENAPI_ELEMENTS(X) \
    X(AccessMode) \
    X(Address) \
    X(Bit) \
    X(Cachable) \
    X(CacheChunkData) \
    X(ChunkID) \
    X(CommandValue) \
    X(Constant) \
    X(Description) \
    X(DisplayName) \
    X(DisplayNotation) \
    X(DisplayPrecision) \
    X(DocuURL) \
    X(Endianess) \
    X(EnumEntry) \
    X(EventID) \
    X(ExposeStatic) \
    X(Expression) \
    X(Extension) \
    X(Formula) \
    X(FormulaFrom) \
    X(FormulaTo) \
    X(ImposedAccessMode) \
    X(Inc) \
    X(IncMode) \
    X(IntSwissKnife) \
    X(IsDeprecated) \
    X(IsLinear) \
    X(IsSelfClearing) \
    X(LSB) \
    X(Length) \
    X(MSB) \
    X(Max) \
    X(MergePriority) \
    X(Min) \
    X(NumericValue) \
    X(OffValue) \
    X(OnValue) \
    X(PollingTime) \
    X(Representation) \
    X(Sign) \
    X(Slope) \
    X(Streamable) \
    X(StructEntry) \
    X(SwapEndianess) \
    X(Symbolic) \
    X(ToolTip) \
    X(Unit) \
    X(ValidValueSet) \
    X(Value) \
    X(ValueDefault) \
    X(ValueIndexed) \
    X(Visibility) \
    X(pAddress) \
    X(pAlias) \
    X(pBlockPolling) \
    X(pCastAlias) \
    X(pChunkID) \
    X(pCommandValue) \
    X(pError) \
    X(pFeature) \
    X(pInc) \
    X(pIndex) \
    X(pInvalidator) \
    X(pIsAvailable) \
    X(pIsImplemented) \
    X(pIsLocked) \
    X(pLength) \
    X(pMax) \
    X(pMin) \
    X(pPort) \
    X(pSelected) \
    X(pValue) \
    X(pValueCopy) \
    X(pValueDefault) \
    X(pValueIndexed) \
    X(pVariable)
// clang-format on

// An element named once per element while loading, so that each node kind compares small
// numbers instead of texts.
enum class El : uint8_t {
    Unknown,
#define LX_GENAPI_ELEMENT_ID(name) name,
    LX_GENAPI_ELEMENTS(LX_GENAPI_ELEMENT_ID)
#undef LX_GENAPI_ELEMENT_ID
};

}  // namespace Impl
}  // namespace GenApi
