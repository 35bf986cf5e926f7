#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "GCBase/GCString.h"

namespace GenApi {

using GenICam::gcstring;
using GenICam::gcstring_vector;

enum EAccessMode { NI, NA, WO, RO, RW, _UndefinedAccesMode, _CycleDetectAccesMode };

enum EVisibility { Beginner = 0, Expert = 1, Guru = 2, Invisible = 3, _UndefinedVisibility = 99 };

enum ENameSpace { Custom, Standard, _UndefinedNameSpace };

enum ERepresentation {
    Linear,
    Logarithmic,
    Boolean,
    PureNumber,
    HexNumber,
    IPV4Address,
    MACAddress,
    _UndefinedRepresentation
};

enum EDisplayNotation { fnAutomatic, fnFixed, fnScientific, _UndefinedEDisplayNotation };

enum ECachingMode { NoCache, WriteThrough, WriteAround, _UndefinedCachingMode };

// What a node map keeps of the values it read (INodeMap::SetRegisterCachePolicy): nothing beyond
// the operation (or read batch) that read it; what the description lets it keep; or that, but
// every value read from the device again and compared with what was kept, a difference logged.
enum ERegisterCachePolicy { RegisterCacheOff, RegisterCacheOn, RegisterCacheCheck };

// What INodeMap::Prefetch reads ahead for each node: the registers its access mode is computed
// from, and those of its value when it is readable, or (as a save of settings reads them) only
// when it is readable and writable.
enum EPrefetchMode { PrefetchAccessModes, PrefetchValues, PrefetchWritableValues };

enum EIncMode { noIncrement, fixedIncrement, listIncrement };

enum ESign { Signed, Unsigned, _UndefinedSign };

enum EEndianess { BigEndian, LittleEndian, _UndefinedEndian };

enum EYesNo { No = 0, Yes = 1, _UndefinedYesNo = 2 };

enum ESlope { Increasing, Decreasing, Varying, Automatic, _UndefinedESlope };

enum EStandardNameSpace { None, GEV, IIDC, CL, USB, _UndefinedStandardNameSpace };

// When a change callback fires: while the node map's lock is still held, or after it is released.
enum ECallbackType { cbPostInsideLock = 1, cbPostOutsideLock = 2 };

enum EInterfaceType {
    intfIValue,
    intfIBase,
    intfIInteger,
    intfIBoolean,
    intfICommand,
    intfIFloat,
    intfIString,
    intfIRegister,
    intfICategory,
    intfIEnumeration,
    intfIEnumEntry,
    intfIPort
};

struct INode;
struct IValue;

class LX_EXPORT node_vector : public std::vector<INode*> {
public:
    using std::vector<INode*>::vector;
};

class LX_EXPORT value_vector : public std::vector<IValue*> {
public:
    using std::vector<IValue*>::vector;
};

using NodeList_t = node_vector;
using FeatureList_t = value_vector;
using StringList_t = gcstring_vector;

class LX_EXPORT int64_autovector_t : public std::vector<int64_t> {
public:
    using std::vector<int64_t>::vector;
};

class LX_EXPORT double_autovector_t : public std::vector<double> {
public:
    using std::vector<double>::vector;
};

// Identifies a registered callback for DeregisterCallback.
using CallbackHandleType = intptr_t;

// True when an access mode allows reading / writing / is available.
inline bool IsReadable(EAccessMode mode) {
    return mode == RO || mode == RW;
}
inline bool IsWritable(EAccessMode mode) {
    return mode == WO || mode == RW;
}
inline bool IsAvailable(EAccessMode mode) {
    return mode == WO || mode == RO || mode == RW;
}
inline bool IsImplemented(EAccessMode mode) {
    return mode != NI;
}

}  // namespace GenApi
