#include "engine/load/Elements.h"

#include <cstring>

namespace GenApi {
namespace Impl {

// Called for every element of a description: compare by length first, then by the text.
El ElementOf(const char* name) {
    switch (std::strlen(name)) {
        case 3:
            if (!std::memcmp(name, "Bit", 3))
                return El::Bit;
            if (!std::memcmp(name, "Inc", 3))
                return El::Inc;
            if (!std::memcmp(name, "LSB", 3))
                return El::LSB;
            if (!std::memcmp(name, "MSB", 3))
                return El::MSB;
            if (!std::memcmp(name, "Max", 3))
                return El::Max;
            if (!std::memcmp(name, "Min", 3))
                return El::Min;
            return El::Unknown;
        case 4:
            if (!std::memcmp(name, "Sign", 4))
                return El::Sign;
            if (!std::memcmp(name, "Unit", 4))
                return El::Unit;
            if (!std::memcmp(name, "pInc", 4))
                return El::pInc;
            if (!std::memcmp(name, "pMax", 4))
                return El::pMax;
            if (!std::memcmp(name, "pMin", 4))
                return El::pMin;
            return El::Unknown;
        case 5:
            if (!std::memcmp(name, "Slope", 5))
                return El::Slope;
            if (!std::memcmp(name, "Value", 5))
                return El::Value;
            if (!std::memcmp(name, "pPort", 5))
                return El::pPort;
            return El::Unknown;
        case 6:
            if (!std::memcmp(name, "Length", 6))
                return El::Length;
            if (!std::memcmp(name, "pAlias", 6))
                return El::pAlias;
            if (!std::memcmp(name, "pError", 6))
                return El::pError;
            if (!std::memcmp(name, "pIndex", 6))
                return El::pIndex;
            if (!std::memcmp(name, "pValue", 6))
                return El::pValue;
            return El::Unknown;
        case 7:
            if (!std::memcmp(name, "Address", 7))
                return El::Address;
            if (!std::memcmp(name, "ChunkID", 7))
                return El::ChunkID;
            if (!std::memcmp(name, "DocuURL", 7))
                return El::DocuURL;
            if (!std::memcmp(name, "EventID", 7))
                return El::EventID;
            if (!std::memcmp(name, "Formula", 7))
                return El::Formula;
            if (!std::memcmp(name, "IncMode", 7))
                return El::IncMode;
            if (!std::memcmp(name, "OnValue", 7))
                return El::OnValue;
            if (!std::memcmp(name, "ToolTip", 7))
                return El::ToolTip;
            if (!std::memcmp(name, "pLength", 7))
                return El::pLength;
            return El::Unknown;
        case 8:
            if (!std::memcmp(name, "Cachable", 8))
                return El::Cachable;
            if (!std::memcmp(name, "Constant", 8))
                return El::Constant;
            if (!std::memcmp(name, "IsLinear", 8))
                return El::IsLinear;
            if (!std::memcmp(name, "OffValue", 8))
                return El::OffValue;
            if (!std::memcmp(name, "Symbolic", 8))
                return El::Symbolic;
            if (!std::memcmp(name, "pAddress", 8))
                return El::pAddress;
            if (!std::memcmp(name, "pChunkID", 8))
                return El::pChunkID;
            if (!std::memcmp(name, "pFeature", 8))
                return El::pFeature;
            return El::Unknown;
        case 9:
            if (!std::memcmp(name, "Endianess", 9))
                return El::Endianess;
            if (!std::memcmp(name, "EnumEntry", 9))
                return El::EnumEntry;
            if (!std::memcmp(name, "Extension", 9))
                return El::Extension;
            if (!std::memcmp(name, "FormulaTo", 9))
                return El::FormulaTo;
            if (!std::memcmp(name, "pIsLocked", 9))
                return El::pIsLocked;
            if (!std::memcmp(name, "pSelected", 9))
                return El::pSelected;
            if (!std::memcmp(name, "pVariable", 9))
                return El::pVariable;
            return El::Unknown;
        case 10:
            if (!std::memcmp(name, "AccessMode", 10))
                return El::AccessMode;
            if (!std::memcmp(name, "Expression", 10))
                return El::Expression;
            if (!std::memcmp(name, "Streamable", 10))
                return El::Streamable;
            if (!std::memcmp(name, "Visibility", 10))
                return El::Visibility;
            if (!std::memcmp(name, "pCastAlias", 10))
                return El::pCastAlias;
            if (!std::memcmp(name, "pValueCopy", 10))
                return El::pValueCopy;
            return El::Unknown;
        case 11:
            if (!std::memcmp(name, "Description", 11))
                return El::Description;
            if (!std::memcmp(name, "DisplayName", 11))
                return El::DisplayName;
            if (!std::memcmp(name, "FormulaFrom", 11))
                return El::FormulaFrom;
            if (!std::memcmp(name, "PollingTime", 11))
                return El::PollingTime;
            if (!std::memcmp(name, "StructEntry", 11))
                return El::StructEntry;
            return El::Unknown;
        case 12:
            if (!std::memcmp(name, "CommandValue", 12))
                return El::CommandValue;
            if (!std::memcmp(name, "ExposeStatic", 12))
                return El::ExposeStatic;
            if (!std::memcmp(name, "IsDeprecated", 12))
                return El::IsDeprecated;
            if (!std::memcmp(name, "NumericValue", 12))
                return El::NumericValue;
            if (!std::memcmp(name, "ValueDefault", 12))
                return El::ValueDefault;
            if (!std::memcmp(name, "ValueIndexed", 12))
                return El::ValueIndexed;
            if (!std::memcmp(name, "pInvalidator", 12))
                return El::pInvalidator;
            if (!std::memcmp(name, "pIsAvailable", 12))
                return El::pIsAvailable;
            return El::Unknown;
        case 13:
            if (!std::memcmp(name, "IntSwissKnife", 13))
                return El::IntSwissKnife;
            if (!std::memcmp(name, "MergePriority", 13))
                return El::MergePriority;
            if (!std::memcmp(name, "SwapEndianess", 13))
                return El::SwapEndianess;
            if (!std::memcmp(name, "ValidValueSet", 13))
                return El::ValidValueSet;
            if (!std::memcmp(name, "pBlockPolling", 13))
                return El::pBlockPolling;
            if (!std::memcmp(name, "pCommandValue", 13))
                return El::pCommandValue;
            if (!std::memcmp(name, "pValueDefault", 13))
                return El::pValueDefault;
            if (!std::memcmp(name, "pValueIndexed", 13))
                return El::pValueIndexed;
            return El::Unknown;
        case 14:
            if (!std::memcmp(name, "CacheChunkData", 14))
                return El::CacheChunkData;
            if (!std::memcmp(name, "IsSelfClearing", 14))
                return El::IsSelfClearing;
            if (!std::memcmp(name, "Representation", 14))
                return El::Representation;
            if (!std::memcmp(name, "pIsImplemented", 14))
                return El::pIsImplemented;
            return El::Unknown;
        case 15:
            if (!std::memcmp(name, "DisplayNotation", 15))
                return El::DisplayNotation;
            return El::Unknown;
        case 16:
            if (!std::memcmp(name, "DisplayPrecision", 16))
                return El::DisplayPrecision;
            return El::Unknown;
        case 17:
            if (!std::memcmp(name, "ImposedAccessMode", 17))
                return El::ImposedAccessMode;
            return El::Unknown;
        default:
            return El::Unknown;
    }
}

}  // namespace Impl
}  // namespace GenApi
