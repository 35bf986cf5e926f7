#include "LxGenInteger.h"

#include "GenParameterInternal.h"

using LxGenICamLib::GenApiFailure;
using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenParameterInternal;
using LxGenICamLib::RunGuarded;

namespace {
const char* const kFile = "Libraries/LxGenICam/LxGenInteger";

LxGenRepresentation MapRepresentation(GenApi::ERepresentation representation) {
    switch (representation) {
        case GenApi::Linear:
            return LxGenRepresentationLinear;
        case GenApi::Logarithmic:
            return LxGenRepresentationLogarithmic;
        case GenApi::Boolean:
            return LxGenRepresentationBoolean;
        case GenApi::PureNumber:
            return LxGenRepresentationPureNumber;
        case GenApi::HexNumber:
            return LxGenRepresentationHexNumber;
        case GenApi::IPV4Address:
            return LxGenRepresentationIPV4Address;
        case GenApi::MACAddress:
            return LxGenRepresentationMACAddress;
        case GenApi::_UndefinedRepresentation:
            return LxGenRepresentationUndefined;
        default:
            return LxGenRepresentationLinear;
    }
}
}  // namespace

LxResult LxGenInteger::GetValue(int64_t& value) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenInteger::GetValue",
                       "GenApi exception on %s GetValue: %s",
                       [&] { value = r.integer->GetValue(false, false); });
}

LxResult LxGenInteger::SetValue(int64_t value) {
    GenParameterInternal& r = *m_internal;
    return RunGuarded([&] { r.integer->SetValue(value, true); },
                      [&](const char* description) {
                          return GenApiFailure(&r.lastError, description, kFile, __LINE__,
                                               "LxGenInteger::SetValue",
                                               "GenApi exception on %s SetValue %lld: %s", r.name.GetAscii(),
                                               static_cast<long long>(value), description);
                      });
}

LxResult LxGenInteger::GetMin(int64_t& min) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenInteger::GetMin",
                       "GenApi exception on %s GetMin: %s", [&] { min = r.integer->GetMin(); });
}

LxResult LxGenInteger::GetMax(int64_t& max) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenInteger::GetMax",
                       "GenApi exception on %s GetMax: %s", [&] { max = r.integer->GetMax(); });
}

LxResult LxGenInteger::GetIncrement(int64_t& increment) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenInteger::GetIncrement",
                       "GenApi exception on %s GetIncrement: %s", [&] { increment = r.integer->GetInc(); });
}

LxResult LxGenInteger::GetRepresentation(LxGenRepresentation& representation) const {
    GenParameterInternal& r = *m_internal;
    representation = LxGenRepresentationLinear;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenInteger::GetRepresentation",
                       "GenApi exception on %s GetRepresentation: %s",
                       [&] { representation = MapRepresentation(r.integer->GetRepresentation()); });
}

LxResult LxGenInteger::GetUnit(LxString& unit) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenInteger::GetUnit",
                       "GenApi exception on %s GetUnit: %s", [&] { unit = LxString(r.integer->GetUnit()); });
}
