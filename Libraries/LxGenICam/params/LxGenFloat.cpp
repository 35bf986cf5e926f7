#include "LxGenFloat.h"

#include "GenParameterInternal.h"

using LxGenICamLib::GenApiFailure;
using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenParameterInternal;
using LxGenICamLib::RunGuarded;

namespace {
const char* const kFile = "Libraries/LxGenICam/LxGenFloat";

// Addresses make no sense for a float: only Linear to HexNumber are passed on.
LxGenRepresentation MapRepresentation(GenApi::ERepresentation representation) {
    switch (representation) {
        case GenApi::Logarithmic:
            return LxGenRepresentationLogarithmic;
        case GenApi::Boolean:
            return LxGenRepresentationBoolean;
        case GenApi::PureNumber:
            return LxGenRepresentationPureNumber;
        case GenApi::HexNumber:
            return LxGenRepresentationHexNumber;
        default:
            return LxGenRepresentationLinear;
    }
}
}  // namespace

LxResult LxGenFloat::GetValue(double& value) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenFloat::GetValue",
                       "GenApi exception on %s GetValue: %s",
                       [&] { value = r.floating->GetValue(false, false); });
}

LxResult LxGenFloat::SetValue(double value) {
    GenParameterInternal& r = *m_internal;
    return RunGuarded([&] { r.floating->SetValue(value, true); },
                      [&](const char* description) {
                          return GenApiFailure(&r.lastError, description, kFile, __LINE__,
                                               "LxGenFloat::SetValue",
                                               "GenApi exception on %s SetValue %f: %s", r.name.GetAscii(),
                                               value, description);
                      });
}

LxResult LxGenFloat::GetMin(double& min) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenFloat::GetMin",
                       "GenApi exception on %s GetMin: %s", [&] { min = r.floating->GetMin(); });
}

LxResult LxGenFloat::GetMax(double& max) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenFloat::GetMax",
                       "GenApi exception on %s GetMax: %s", [&] { max = r.floating->GetMax(); });
}

LxResult LxGenFloat::GetRepresentation(LxGenRepresentation& representation) const {
    GenParameterInternal& r = *m_internal;
    representation = LxGenRepresentationLinear;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenFloat::GetRepresentation",
                       "GenApi exception on %s GetRepresentation: %s",
                       [&] { representation = MapRepresentation(r.floating->GetRepresentation()); });
}

LxResult LxGenFloat::GetUnit(LxString& unit) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenFloat::GetUnit",
                       "GenApi exception on %s GetUnit: %s", [&] { unit = LxString(r.floating->GetUnit()); });
}
