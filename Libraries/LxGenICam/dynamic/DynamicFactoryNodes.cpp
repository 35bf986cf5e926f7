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

template <class Info>
std::unique_ptr<Info> DynamicFactory::Adopt(Info* info, const char* function,
                                            QoUtilsLib::Result& result) const {
    if (!info) {
        result = NoRecord();
        return nullptr;
    }
    std::unique_ptr<Info> record(info);
    result = CheckOpen(function);
    if (!result.IsOK())
        record.reset();
    return record;
}

void DynamicFactory::OpenNode(std::string_view element, const ParameterInfo& info) {
    *document << "  <" << element << " Name=\"" << info.Name << "\"" << NameSpaceAttribute(info) << ">\n";
}

void DynamicFactory::WriteValueReference(const ParameterInfo& info, std::string_view ownNode) {
    DynamicDocument& out = *document;
    if (!info.pValue.empty())
        out << "    <pValue>" << info.pValue << "</pValue>\n";
    else
        out << "    <pValue>" << info.Name << ownNode << "</pValue>\n";
}

void DynamicFactory::WriteSelected(const ParameterInfo& info) {
    for (const std::string& selected : info.pSelected)
        *document << "    <pSelected>" << selected << "</pSelected>\n";
}

QoUtilsLib::Result DynamicFactory::AddInteger(IntegerInfo* info) {
    QoUtilsLib::Result result;
    const std::unique_ptr<IntegerInfo> record =
        Adopt(info, "LxGenICamLib::DynamicFactory::AddInteger", result);
    if (!record)
        return result;
    const bool inRegister = !record->LocalValue && record->pValue.empty();
    HeldRegister held;
    if (inRegister)
        ObtainRegister(*record, &record->OperationsA, &record->OperationsB, held);

    DynamicDocument& out = *document;
    OpenNode("Integer", *record);
    WriteCommon(*record, true);
    if (record->LocalValue)
        out << "    <Value>" << record->Value << "</Value>\n";
    else
        WriteValueReference(*record, record->LowAddress != 0 ? "ValExpr" : "Reg");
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
    WriteSelected(*record);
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
    QoUtilsLib::Result result;
    const std::unique_ptr<IntegerInfo> record =
        Adopt(info, "LxGenICamLib::DynamicFactory::AddIntRegister", result);
    if (!record)
        return result;
    WriteRegisterNode("Int", reg, *record);
    PlaceInCategory(*record);
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result DynamicFactory::AddFloat(FloatInfo* info) {
    QoUtilsLib::Result result;
    const std::unique_ptr<FloatInfo> record = Adopt(info, "LxGenICamLib::DynamicFactory::AddFloat", result);
    if (!record)
        return result;
    const bool inRegister = !record->LocalValue && record->pValue.empty();
    HeldRegister held;
    if (inRegister)
        ObtainRegister(*record, &record->OperationsA, &record->OperationsB, held);

    DynamicDocument& out = *document;
    OpenNode("Float", *record);
    WriteCommon(*record, true);
    if (record->LocalValue)
        out << "    <Value>" << record->Value << "</Value>\n";
    else
        WriteValueReference(*record, "Reg");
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
        OpenNode(valueElement, info);
        WriteCommon(info, true);
        out << "    <pValue>" << info.pValue << "</pValue>\n";
        out << "  </" << valueElement << ">\n";
    } else {
        OpenNode(element, info);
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
    QoUtilsLib::Result result;
    const std::unique_ptr<StringInfo> record = Adopt(info, "LxGenICamLib::DynamicFactory::AddString", result);
    if (!record)
        return result;
    return AddStringOrRegister("StringReg", "String", *record, record->pLength);
}

QoUtilsLib::Result DynamicFactory::AddRegister(RegisterInfo* info) {
    QoUtilsLib::Result result;
    const std::unique_ptr<RegisterInfo> record =
        Adopt(info, "LxGenICamLib::DynamicFactory::AddRegister", result);
    if (!record)
        return result;
    return AddStringOrRegister("Register", "Register", *record, record->pLength);
}

QoUtilsLib::Result DynamicFactory::AddCommand(CommandInfo* info) {
    QoUtilsLib::Result result;
    const std::unique_ptr<CommandInfo> record =
        Adopt(info, "LxGenICamLib::DynamicFactory::AddCommand", result);
    if (!record)
        return result;
    const bool inRegister = record->pValue.empty();
    HeldRegister held;
    if (inRegister)
        ObtainRegister(*record, nullptr, &record->Operations, held);

    DynamicDocument& out = *document;
    OpenNode("Command", *record);
    WriteCommon(*record, false);
    WriteValueReference(*record, "Reg");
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
    QoUtilsLib::Result result;
    const std::unique_ptr<EnumInfo> record = Adopt(info, "LxGenICamLib::DynamicFactory::AddEnum", result);
    if (!record)
        return result;
    const bool inRegister = !record->LocalValue && record->pValue.empty();
    HeldRegister held;
    if (inRegister && !ObtainEnumRegister(*record, held))
        return QoUtilsLib::Result(LxResultCode::GENAPI_EXCEPTION, "No register for the enumeration %s",
                                  record->Name.c_str());

    DynamicDocument& out = *document;
    OpenNode("Enumeration", *record);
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
    else
        WriteValueReference(*record, "Reg");
    WriteSelected(*record);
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
            return logger->LogResult(LxResultCode::GENAPI_EXCEPTION, kSource, __LINE__, kFunction,
                                     "Unexpected Boolean entry that is not true or false: %s", name.c_str());
        }
    }
    if (!trueEntry || !falseEntry) {
        return logger->LogResult(LxResultCode::GENAPI_EXCEPTION, kSource, __LINE__, kFunction,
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
    QoUtilsLib::Result result;
    const std::unique_ptr<BooleanInfo> record =
        Adopt(info, "LxGenICamLib::DynamicFactory::AddBoolean", result);
    if (!record)
        return result;
    QoUtilsLib::Result sorted = SortBoolean(*record);
    if (!sorted.IsOK())
        return sorted;
    const bool inRegister = record->pValue.empty();
    HeldRegister held;
    if (inRegister && !ObtainEnumRegister(*record, held))
        return QoUtilsLib::Result(LxResultCode::GENAPI_EXCEPTION, "No register for the boolean %s",
                                  record->Name.c_str());

    DynamicDocument& out = *document;
    OpenNode("Boolean", *record);
    WriteCommon(*record, true);
    WriteValueReference(*record, "Reg");
    WriteSelected(*record);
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
    QoUtilsLib::Result result;
    if (const std::unique_ptr<ConverterInfo> record =
            Adopt(info, "LxGenICamLib::DynamicFactory::AddFloatConverter", result))
        WriteConverter("", *record);
    return result;
}

QoUtilsLib::Result DynamicFactory::AddIntConverter(ConverterInfo* info) {
    QoUtilsLib::Result result;
    if (const std::unique_ptr<ConverterInfo> record =
            Adopt(info, "LxGenICamLib::DynamicFactory::AddIntConverter", result))
        WriteConverter("Int", *record);
    return result;
}

QoUtilsLib::Result DynamicFactory::AddFloatSwissKnife(SwissKnifeInfo* info) {
    QoUtilsLib::Result result;
    if (const std::unique_ptr<SwissKnifeInfo> record =
            Adopt(info, "LxGenICamLib::DynamicFactory::AddFloatSwissKnife", result))
        WriteSwissKnife("", *record);
    return result;
}

QoUtilsLib::Result DynamicFactory::AddIntSwissKnife(SwissKnifeInfo* info) {
    QoUtilsLib::Result result;
    if (const std::unique_ptr<SwissKnifeInfo> record =
            Adopt(info, "LxGenICamLib::DynamicFactory::AddIntSwissKnife", result))
        WriteSwissKnife("Int", *record);
    return result;
}

}  // namespace LxGenICamLib
