// The add operations of DynamicFactory: one feature node per record, with its register nodes.
#include <cctype>
#include <memory>

#include "DynamicDocument.h"
#include "DynamicFactory.h"
#include "LxResultCodes.h"
#include "QoUtilsLib/Logger.h"
#include "WdUtilsLib/IRegister.h"

namespace LxGenICamLib {

namespace {

const char* const kSource = "Libraries/LxGenICam/DynamicFactory";

std::string_view NameSpaceAttribute(const ParameterInfo& info) {
    return info.NameSpace == 0 ? " NameSpace=\"Standard\"" : "";
}

std::string_view RepresentationText(uint32_t code) {
    switch (code) {
        case 1:
            return "Logarithmic";
        case 2:
            return "Boolean";
        case 3:
            return "PureNumber";
        case 4:
            return "HexNumber";
        case 5:
            return "IPV4Address";
        case 6:
            return "MACAddress";
        default:
            return "Linear";
    }
}

QoUtilsLib::Result NoRecord() {
    return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "No info record");
}

}  // namespace

QoUtilsLib::Result DynamicFactory::AddInteger(IntegerInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<IntegerInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddInteger");
    if (!refused.IsOK())
        return refused;
    const bool inRegister = !record->LocalValue && record->pValue.empty();
    HeldRegister held;
    if (inRegister)
        ObtainRegister(*record, &record->OperationsA, &record->OperationsB, held);

    DynamicDocument& out = *document;
    out << "  <Integer Name=\"" << record->Name << "\"" << NameSpaceAttribute(*record) << ">\n";
    WriteCommon(*record, true);
    if (record->LocalValue)
        out << "    <Value>" << record->Value << "</Value>\n";
    else if (!record->pValue.empty())
        out << "    <pValue>" << record->pValue << "</pValue>\n";
    else if (record->LowAddress != 0)
        out << "    <pValue>" << record->Name << "ValExpr</pValue>\n";
    else
        out << "    <pValue>" << record->Name << "Reg</pValue>\n";
    const bool ordered = record->Max >= record->Min;
    if (!record->pMin.empty())
        out << "    <pMin>" << record->pMin << "</pMin>\n";
    else if (record->Min != IntegerInfo::sDefaultMinimum && ordered)
        out << "    <Min>" << record->Min << "</Min>\n";
    if (!record->pMax.empty())
        out << "    <pMax>" << record->pMax << "</pMax>\n";
    else if (record->Max != IntegerInfo::sDefaultMaximum && ordered)
        out << "    <Max>" << record->Max << "</Max>\n";
    if (!record->pInc.empty())
        out << "    <pInc>" << record->pInc << "</pInc>\n";
    else if (record->Inc > 1)
        out << "    <Inc>" << record->Inc << "</Inc>\n";
    if (!record->Unit.empty())
        out << "    <Unit>" << record->Unit << "</Unit>\n";
    out << "    <Representation>" << RepresentationText(record->Representation) << "</Representation>\n";
    for (const std::string& selected : record->pSelected)
        out << "    <pSelected>" << selected << "</pSelected>\n";
    out << "  </Integer>\n";

    if (inRegister) {
        if (record->LowAddress == 0)
            WriteRegisterNode("Int", held.reg, *record);
        else
            WriteSplit(*record);
    }
    PlaceInCategory(*record);
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result DynamicFactory::AddIntRegister(IntegerInfo* info, WdUtilsLib::Device::IRegisterInfo* reg) {
    if (!info)
        return NoRecord();
    std::unique_ptr<IntegerInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddIntRegister");
    if (!refused.IsOK())
        return refused;
    WriteRegisterNode("Int", reg, *record);
    PlaceInCategory(*record);
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result DynamicFactory::AddFloat(FloatInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<FloatInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddFloat");
    if (!refused.IsOK())
        return refused;
    const bool inRegister = !record->LocalValue && record->pValue.empty();
    HeldRegister held;
    if (inRegister)
        ObtainRegister(*record, &record->OperationsA, &record->OperationsB, held);

    DynamicDocument& out = *document;
    out << "  <Float Name=\"" << record->Name << "\"" << NameSpaceAttribute(*record) << ">\n";
    WriteCommon(*record, true);
    if (record->LocalValue)
        out << "    <Value>" << record->Value << "</Value>\n";
    else if (!record->pValue.empty())
        out << "    <pValue>" << record->pValue << "</pValue>\n";
    else
        out << "    <pValue>" << record->Name << "Reg</pValue>\n";
    const bool limited = record->Max > record->Min && !(record->Min == FloatInfo::sDefaultMinimum &&
                                                        record->Max == FloatInfo::sDefaultMaximum);
    if (!record->pMin.empty())
        out << "    <pMin>" << record->pMin << "</pMin>\n";
    else if (limited)
        out << "    <Min>" << record->Min << "</Min>\n";
    if (!record->pMax.empty())
        out << "    <pMax>" << record->pMax << "</pMax>\n";
    else if (limited)
        out << "    <Max>" << record->Max << "</Max>\n";
    if (!record->Unit.empty())
        out << "    <Unit>" << record->Unit << "</Unit>\n";
    out << "    <Representation>" << RepresentationText(record->Representation) << "</Representation>\n";
    out << "  </Float>\n";

    if (inRegister)
        WriteRegisterNode("Float", held.reg, *record);
    PlaceInCategory(*record);
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result DynamicFactory::AddStringOrRegister(std::string_view element,
                                                       std::string_view valueElement,
                                                       ParameterInfoSymmetric& info,
                                                       const std::string& pLength) {
    // The register is made even when a value node replaces it.
    HeldRegister held;
    ObtainRegister(info, &info.OperationsA, &info.OperationsB, held);

    DynamicDocument& out = *document;
    if (!info.pValue.empty()) {
        out << "  <" << valueElement << " Name=\"" << info.Name << "\"" << NameSpaceAttribute(info) << ">\n";
        WriteCommon(info, true);
        out << "    <pValue>" << info.pValue << "</pValue>\n";
        out << "  </" << valueElement << ">\n";
    } else {
        out << "  <" << element << " Name=\"" << info.Name << "\"" << NameSpaceAttribute(info) << ">\n";
        WriteCommon(info, true);
        if (!info.pAddress.empty()) {
            out.CapitalsOn();
            out << "    <pAddress>" << info.pAddress << "</pAddress>\n";
        } else {
            out << "    <Address>0x";
            out.Address(held.reg ? held.reg->GetAddress() : info.Address);
            out << "</Address>\n";
        }
        if (held.reg)
            out << "    <Length>" << held.reg->GetLength() << "</Length>\n";
        else if (!pLength.empty())
            out << "    <pLength>" << pLength << "</pLength>\n";
        else
            out << "    <Length>" << info.Length << "</Length>\n";
        WriteRegisterAccess(held.reg, info);
        out << "  </" << element << ">\n";
    }
    PlaceInCategory(info);
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result DynamicFactory::AddString(StringInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<StringInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddString");
    if (!refused.IsOK())
        return refused;
    return AddStringOrRegister("StringReg", "String", *record, record->pLength);
}

QoUtilsLib::Result DynamicFactory::AddRegister(RegisterInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<RegisterInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddRegister");
    if (!refused.IsOK())
        return refused;
    return AddStringOrRegister("Register", "Register", *record, record->pLength);
}

QoUtilsLib::Result DynamicFactory::AddCommand(CommandInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<CommandInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddCommand");
    if (!refused.IsOK())
        return refused;
    const bool inRegister = record->pValue.empty();
    HeldRegister held;
    if (inRegister)
        ObtainRegister(*record, nullptr, &record->Operations, held);

    DynamicDocument& out = *document;
    out << "  <Command Name=\"" << record->Name << "\"" << NameSpaceAttribute(*record) << ">\n";
    WriteCommon(*record, false);
    if (inRegister)
        out << "    <pValue>" << record->Name << "Reg</pValue>\n";
    else
        out << "    <pValue>" << record->pValue << "</pValue>\n";
    if (!record->pCommandValue.empty())
        out << "    <pCommandValue>" << record->pCommandValue << "</pCommandValue>\n";
    else
        out << "    <CommandValue>" << record->CommandValue << "</CommandValue>\n";
    out << "  </Command>\n";

    if (inRegister)
        WriteRegisterNode("Int", held.reg, *record);
    PlaceInCategory(*record);
    return QoUtilsLib::Result(LxResultCode::OK);
}

void DynamicFactory::WriteEnumEntry(const EnumEntryInfo& entry, uint32_t position, bool pixelFormat) {
    DynamicDocument& out = *document;
    out << "    <EnumEntry Name=\"" << entry.Name << "\"" << NameSpaceAttribute(entry) << ">\n";
    if (!entry.ToolTip.empty())
        out << "      <ToolTip>" << entry.ToolTip << "</ToolTip>\n";
    if (!entry.Description.empty())
        out << "      <Description>" << entry.Description << "</Description>\n";
    // Pixel formats keep their names (Mono8, not Mono 8) unless given a display name.
    if (!entry.DisplayName.empty())
        out << "      <DisplayName>" << entry.DisplayName << "</DisplayName>\n";
    else if (!pixelFormat) {
        out << "      <DisplayName>";
        out.DisplayNameOf(entry.Name, std::string_view());
        out << "</DisplayName>\n";
    }
    if (entry.Visibility != 0)
        out << "      <Visibility>" << DynamicDocument::VisibilityName(entry.Visibility) << "</Visibility>\n";
    if (!entry.pIsImplemented.empty())
        out << "      <pIsImplemented>" << entry.pIsImplemented << "</pIsImplemented>\n";
    if (!entry.pIsAvailable.empty())
        out << "      <pIsAvailable>" << entry.pIsAvailable << "</pIsAvailable>\n";
    out << "      <Value>" << (entry.HasValue ? entry.Value : position) << "</Value>\n";
    out << "    </EnumEntry>\n";
}

QoUtilsLib::Result DynamicFactory::AddEnum(EnumInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<EnumInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddEnum");
    if (!refused.IsOK())
        return refused;
    const bool inRegister = !record->LocalValue && record->pValue.empty();
    HeldRegister held;
    if (inRegister && !ObtainEnumRegister(*record, held))
        return QoUtilsLib::Result(LxResultCode::GENAPI_EXCEPTION, "No register for the enumeration %s",
                                  record->Name.c_str());

    DynamicDocument& out = *document;
    out << "  <Enumeration Name=\"" << record->Name << "\"" << NameSpaceAttribute(*record) << ">\n";
    WriteCommon(*record, true);
    const bool pixelFormat = record->Name == "PixelFormat";
    uint32_t position = 0;
    for (const EnumEntryInfo* entry : record->Entries) {
        if (entry)
            WriteEnumEntry(*entry, position, pixelFormat);
        ++position;
    }
    if (record->LocalValue)
        out << "    <Value>" << record->Value << "</Value>\n";
    else if (!record->pValue.empty())
        out << "    <pValue>" << record->pValue << "</pValue>\n";
    else
        out << "    <pValue>" << record->Name << "Reg</pValue>\n";
    for (const std::string& selected : record->pSelected)
        out << "    <pSelected>" << selected << "</pSelected>\n";
    out << "  </Enumeration>\n";

    if (inRegister)
        WriteRegisterNode("Int", held.reg, *record);
    PlaceInCategory(*record);
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result DynamicFactory::SortBoolean(BooleanInfo& info) {
    static const char* const kFunction = "LxGenICamLib::DynamicFactory::SortBoolean";
    EnumEntryInfo* trueEntry = nullptr;
    EnumEntryInfo* falseEntry = nullptr;
    for (EnumEntryInfo* entry : info.Entries) {
        const std::string name = entry ? entry->Name : std::string();
        if (name == "True") {
            trueEntry = entry;
        } else if (name == "False") {
            falseEntry = entry;
        } else {
            if (logger && logger->IsPriorityEnabled(QoUtilsLib::LOG_ERROR))
                logger->Log(QoUtilsLib::LOG_ERROR, kSource, __LINE__, kFunction,
                            "Unexpected Boolean entry that is not true or false: %s", name.c_str());
            return QoUtilsLib::Result(LxResultCode::GENAPI_EXCEPTION,
                                      "Unexpected Boolean entry that is not true or false: %s", name.c_str());
        }
    }
    if (!trueEntry || !falseEntry) {
        if (logger && logger->IsPriorityEnabled(QoUtilsLib::LOG_ERROR))
            logger->Log(QoUtilsLib::LOG_ERROR, kSource, __LINE__, kFunction,
                        "Boolean missing either true or false entry");
        return QoUtilsLib::Result(LxResultCode::GENAPI_EXCEPTION,
                                  "Boolean missing either true or false entry");
    }
    // False first, so that the register holds 0 for false and 1 for true.
    for (EnumEntryInfo* entry : info.Entries)
        if (entry != trueEntry && entry != falseEntry)
            delete entry;
    info.Entries.assign({falseEntry, trueEntry});
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result DynamicFactory::AddBoolean(BooleanInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<BooleanInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddBoolean");
    if (!refused.IsOK())
        return refused;
    QoUtilsLib::Result sorted = SortBoolean(*record);
    if (!sorted.IsOK())
        return sorted;
    const bool inRegister = record->pValue.empty();
    HeldRegister held;
    if (inRegister && !ObtainEnumRegister(*record, held))
        return QoUtilsLib::Result(LxResultCode::GENAPI_EXCEPTION, "No register for the boolean %s",
                                  record->Name.c_str());

    DynamicDocument& out = *document;
    out << "  <Boolean Name=\"" << record->Name << "\"" << NameSpaceAttribute(*record) << ">\n";
    WriteCommon(*record, true);
    if (inRegister)
        out << "    <pValue>" << record->Name << "Reg</pValue>\n";
    else
        out << "    <pValue>" << record->pValue << "</pValue>\n";
    for (const std::string& selected : record->pSelected)
        out << "    <pSelected>" << selected << "</pSelected>\n";
    out << "  </Boolean>\n";

    if (inRegister)
        WriteRegisterNode("Int", held.reg, *record);
    PlaceInCategory(*record);
    return QoUtilsLib::Result(LxResultCode::OK);
}

void DynamicFactory::WriteVariables(const std::list<std::string>& variables, std::string* first,
                                    std::string* second) {
    DynamicDocument& out = *document;
    for (const std::string& variable : variables) {
        std::string replacement = "VAR_" + variable;
        for (char& c : replacement)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // An empty name would match everywhere without end; it renames nothing.
        for (std::string* formula : {first, second}) {
            if (!formula || variable.empty())
                continue;
            for (size_t at = formula->find(variable); at != std::string::npos;
                 at = formula->find(variable, at + replacement.size()))
                formula->replace(at, variable.size(), replacement);
        }
        out << "    <pVariable Name = \"" << replacement << "\">" << variable << "</pVariable>\n";
    }
}

void DynamicFactory::WriteConverter(std::string_view prefix, ConverterInfo& info) {
    DynamicDocument& out = *document;
    out << "  <" << prefix << "Converter Name=\"" << info.Name << "\">\n";
    WriteCommon(info, true);
    WriteVariables(info.Variables, &info.FormulaTo, &info.FormulaFrom);
    out << "    <FormulaTo>";
    out.Formula(info.FormulaTo);
    out << "</FormulaTo>\n";
    out << "    <FormulaFrom>";
    out.Formula(info.FormulaFrom);
    out << "</FormulaFrom>\n";
    out << "    <pValue>" << info.pConvertedValue << "</pValue>\n";
    if (!info.Unit.empty())
        out << "    <Unit>" << info.Unit << "</Unit>\n";
    out << "    <Slope>Varying</Slope>\n";
    out << "  </" << prefix << "Converter>\n";
    PlaceInCategory(info);
}

void DynamicFactory::WriteSwissKnife(std::string_view prefix, SwissKnifeInfo& info) {
    DynamicDocument& out = *document;
    out << "  <" << prefix << "SwissKnife Name=\"" << info.Name << "\">\n";
    WriteCommon(info, true);
    WriteVariables(info.Variables, &info.Formula, nullptr);
    out << "    <Formula>";
    out.Formula(info.Formula);
    out << "</Formula>\n";
    if (!info.Unit.empty())
        out << "    <Unit>" << info.Unit << "</Unit>\n";
    out << "  </" << prefix << "SwissKnife>\n";
    PlaceInCategory(info);
}

QoUtilsLib::Result DynamicFactory::AddFloatConverter(ConverterInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<ConverterInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddFloatConverter");
    if (refused.IsOK())
        WriteConverter("", *record);
    return refused;
}

QoUtilsLib::Result DynamicFactory::AddIntConverter(ConverterInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<ConverterInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddIntConverter");
    if (refused.IsOK())
        WriteConverter("Int", *record);
    return refused;
}

QoUtilsLib::Result DynamicFactory::AddFloatSwissKnife(SwissKnifeInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<SwissKnifeInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddFloatSwissKnife");
    if (refused.IsOK())
        WriteSwissKnife("", *record);
    return refused;
}

QoUtilsLib::Result DynamicFactory::AddIntSwissKnife(SwissKnifeInfo* info) {
    if (!info)
        return NoRecord();
    std::unique_ptr<SwissKnifeInfo> record(info);
    QoUtilsLib::Result refused = CheckOpen("LxGenICamLib::DynamicFactory::AddIntSwissKnife");
    if (refused.IsOK())
        WriteSwissKnife("Int", *record);
    return refused;
}

}  // namespace LxGenICamLib
