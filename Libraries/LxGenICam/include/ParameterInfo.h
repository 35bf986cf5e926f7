#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "LxExport.h"

namespace WdUtilsLib {
namespace Device {
class IOperation;
}
}  // namespace WdUtilsLib

namespace LxGenICamLib {

// Operation objects of a record, owned by it until a register takes them over.
using OperationList = std::list<WdUtilsLib::Device::IOperation*>;

// Describes one feature of a software-defined device to the DynamicFactory, which writes its node,
// asks the register factory for the register that holds its value and then destroys the record.
// The codes of the number fields are given beside them; the defaults below make a read-write,
// custom feature whose register the register map places.
struct LX_EXPORT ParameterInfo {
    ParameterInfo() = default;
    virtual ~ParameterInfo();

    // The first character decides, either case: B Beginner, E Expert, G Guru, I Invisible.
    bool SetVisibility(const std::string& text);
    // The first character decides: F, N, f, n false; T, Y, t, y true.
    bool SetStreamable(const std::string& text);
    // Any case: a text starting with "writet" WriteThrough, "writea" WriteAround, "no" NoCache.
    // Each setter leaves the field and returns false for a text it does not know; an empty text
    // changes nothing and returns true.
    bool SetCache(const std::string& text);

    std::string Name;
    std::string DisplayName;  // empty: made from Name and Category
    std::string Description;
    std::string ToolTip;
    std::string Category;             // path, segments separated by one backslash; empty: none
    std::string CategoryDisplayName;  // for the last category of the path
    uint32_t Visibility = 0;          // 0 Beginner, 1 Expert, 2 Guru, 3 Invisible
    bool Streamable = false;
    uint32_t Cache = 999;         // 0 WriteThrough, 1 WriteAround, 2 NoCache, 999 not stated
    int64_t PollingTime = 0;      // milliseconds, with NoCache
    uint32_t AccessMode = 1;      // 0 RO, 1 RW, 2 WO, 999 as the register says
    uint32_t Representation = 0;  // 0 Linear ... 6 MACAddress, as LxGenRepresentation
    uint32_t NameSpace = 1;       // 0 Standard, else Custom
    uint32_t Endianess = 0;       // 1 BigEndian, else LittleEndian
    uint32_t Sign = 0;            // 1 Signed, else Unsigned
    uint32_t Placement = 1;       // 0 at Address, 1 where the map puts it, else not in the map
    uint32_t Address = 0;
    uint32_t LowAddress = 0;  // not 0: an integer split into a high and a low register
    std::string pAddress;
    uint32_t Length = 4;
    int16_t LSB = -1;  // LSB and MSB both 0 or more: a bit field
    int16_t MSB = -1;
    std::string Unit;
    std::string pIsImplemented;
    std::string pIsAvailable;
    std::string pIsLocked;
    std::string pValue;   // the node that holds the value instead of a register
    int64_t EventID = 0;  // above 0: reached through an event port
    int64_t ChunkID = 0;  // above 0: reached through a chunk port
    std::list<std::string> pInvalidators;
    std::list<std::string> pSelected;
    bool LocalValue = false;  // the node holds its own value
    bool IsDeprecated = false;
};

// A feature with two lists of operation objects for its register: the first run before each
// access takes effect, the second after it.
struct LX_EXPORT ParameterInfoSymmetric : ParameterInfo {
    ParameterInfoSymmetric() = default;
    ~ParameterInfoSymmetric() override;
    ParameterInfoSymmetric(const ParameterInfoSymmetric&) = delete;
    ParameterInfoSymmetric& operator=(const ParameterInfoSymmetric&) = delete;

    OperationList OperationsA;
    OperationList OperationsB;
};

struct LX_EXPORT IntegerInfo : ParameterInfoSymmetric {
    // A limit left at its default states no limit.
    static const int64_t sDefaultMinimum;
    static const int64_t sDefaultMaximum;

    int64_t Max = sDefaultMaximum;
    int64_t Min = sDefaultMinimum;
    int64_t Inc = 1;
    std::string pMax;
    std::string pMin;
    std::string pInc;
    int64_t Value = 0;  // with LocalValue
};

struct LX_EXPORT FloatInfo : ParameterInfoSymmetric {
    // Both limits at their defaults state no limits.
    static const double sDefaultMinimum;
    static const double sDefaultMaximum;

    double Max = sDefaultMaximum;
    double Min = sDefaultMinimum;
    std::string pMax;
    std::string pMin;
    double Value = 0.0;  // with LocalValue
};

struct LX_EXPORT StringInfo : ParameterInfoSymmetric {
    std::string pLength;  // used when no register exists
};

// A raw register feature (not the register map's WdUtilsLib::Device::RegisterInfo).
struct LX_EXPORT RegisterInfo : ParameterInfoSymmetric {
    std::string pLength;  // used when no register exists
};

struct LX_EXPORT CommandInfo : ParameterInfo {
    CommandInfo() = default;
    ~CommandInfo() override;
    CommandInfo(const CommandInfo&) = delete;
    CommandInfo& operator=(const CommandInfo&) = delete;

    OperationList Operations;  // run after the command's register is written
    int64_t CommandValue = 1;
    std::string pCommandValue;
};

struct LX_EXPORT EnumEntryInfo : ParameterInfo {
    EnumEntryInfo() = default;
    ~EnumEntryInfo() override;
    EnumEntryInfo(const EnumEntryInfo&) = delete;
    EnumEntryInfo& operator=(const EnumEntryInfo&) = delete;

    std::list<std::string> EntryStrings;  // handed unchanged to the device's entry
    OperationList Operations;             // run after a write has selected the entry
    bool HasValue = false;
    uint32_t Value = 0;  // with HasValue; otherwise the entry's position, from 0
};

struct LX_EXPORT EnumInfo : ParameterInfo {
    EnumInfo() = default;
    ~EnumInfo() override;
    EnumInfo(const EnumInfo&) = delete;
    EnumInfo& operator=(const EnumInfo&) = delete;

    std::list<EnumEntryInfo*> Entries;  // owned, in their order
    OperationList Operations;           // run before each access to the register takes effect
    int64_t Value = 0;                  // with LocalValue
};

// Exactly two entries, named "True" and "False".
struct BooleanInfo : EnumInfo {};

struct LX_EXPORT ConverterInfo : ParameterInfo {
    std::list<std::string> Variables;  // node names, as the formulas use them
    std::string FormulaFrom;
    std::string FormulaTo;
    std::string pConvertedValue;
};

struct LX_EXPORT SwissKnifeInfo : ParameterInfo {
    std::list<std::string> Variables;  // node names, as the formula uses them
    std::string Formula;
};

}  // namespace LxGenICamLib
