#pragma once

// Public enumerations of the parameter model. Every one uses 999 for "undefined".

// The kind of a parameter.
enum LxGenType {
    LxGenTypeInteger = 0,
    LxGenTypeEnum = 1,
    LxGenTypeBoolean = 2,
    LxGenTypeString = 3,
    LxGenTypeCommand = 4,
    LxGenTypeFloat = 5,
    LxGenTypeRegister = 6,
    LxGenTypeUndefined = 999
};

// How expert a user must be to see a feature; the numbers match the node map's levels.
enum LxGenVisibility {
    LxGenVisibilityBeginner = 0,
    LxGenVisibilityExpert = 1,
    LxGenVisibilityGuru = 2,
    LxGenVisibilityInvisible = 3,
    LxGenVisibilityUndefined = 999
};

// Whether a feature is named by the standard or by the vendor.
enum LxGenNameSpace { LxGenNameSpaceStandard = 0, LxGenNameSpaceCustom = 1, LxGenNameSpaceUndefined = 999 };

// Suggested display of a number; 0 to 6 match the node map's representations.
enum LxGenRepresentation {
    LxGenRepresentationLinear = 0,
    LxGenRepresentationLogarithmic = 1,
    LxGenRepresentationBoolean = 2,
    LxGenRepresentationPureNumber = 3,
    LxGenRepresentationHexNumber = 4,
    LxGenRepresentationIPV4Address = 5,
    LxGenRepresentationMACAddress = 6,
    LxGenRepresentationUndefined = 999
};

// What a parameter array's node map keeps of the values it reads from the device: nothing beyond
// the operation (or read batch) that read them; what the description lets it keep; or that, but
// read from the device again at every read and compared, a kept value that was wrong logged.
enum LxGenRegisterCache {
    LxGenRegisterCacheOff = 0,
    LxGenRegisterCacheOn = 1,
    LxGenRegisterCacheCheck = 2,
    LxGenRegisterCacheUndefined = 999
};

// Access mode of the port behind a parameter array.
enum LxGenAccessMode {
    LxGenAccessModeReadOnly = 0,
    LxGenAccessModeReadWrite = 1,
    LxGenAccessModeNotAvailable = 4,
    LxGenAccessModeUndefined = 999
};
