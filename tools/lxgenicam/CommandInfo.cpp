// lxgenicam info NAME: every attribute of one feature.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"

namespace LxTool {
namespace {

const char* VisibilityName(LxGenVisibility visibility) {
    switch (visibility) {
        case LxGenVisibilityBeginner:
            return "Beginner";
        case LxGenVisibilityExpert:
            return "Expert";
        case LxGenVisibilityGuru:
            return "Guru";
        case LxGenVisibilityInvisible:
            return "Invisible";
        default:
            return "undefined";
    }
}

const char* RepresentationName(LxGenRepresentation representation) {
    static const char* const kNames[] = {"Linear",    "Logarithmic", "Boolean",   "PureNumber",
                                         "HexNumber", "IPV4Address", "MACAddress"};
    const int index = static_cast<int>(representation);
    return index >= 0 && index < 7 ? kNames[index] : "undefined";
}

// Lines of "label: value", the labels aligned.
class Sheet {
public:
    void Add(const std::string& label, const std::string& value) {
        if (!value.empty())
            m_lines.emplace_back(label, value);
    }
    // Reads a number through one getter of the parameter, then adds it or why it could not be read.
    template <typename Number, typename Getter>
    void AddNumber(const std::string& label, Getter get) {
        Number value{};
        const LxResult result = get(value);
        std::ostringstream text;
        text << value;
        Add(label, result.IsOK() ? text.str() : "(" + result.GetDescription().str() + ")");
    }
    void Print(std::ostream& out) const {
        size_t width = 0;
        for (const auto& line : m_lines)
            width = std::max(width, line.first.size());
        for (const auto& line : m_lines)
            out << line.first << ':' << std::string(width - line.first.size() + 1, ' ') << line.second
                << '\n';
    }

private:
    std::vector<std::pair<std::string, std::string>> m_lines;
};

std::string Names(const LxGenParameterList& list) {
    std::string names;
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        names += (i ? " " : "") + list.GetItem(i)->GetName().str();
    return names;
}

void AddTexts(Sheet& sheet, const LxGenParameter& parameter) {
    LxString text;
    sheet.Add("name", parameter.GetName().str());
    sheet.Add("kind", KindName(parameter));
    if (parameter.GetDisplayName(text).IsOK())
        sheet.Add("display name", text.str());
    if (parameter.GetToolTip(text).IsOK())
        sheet.Add("tooltip", text.str());
    if (parameter.GetDescription(text).IsOK())
        sheet.Add("description", text.str());
    if (parameter.GetCategory(text).IsOK())
        sheet.Add("category", text.str());
    LxGenVisibility visibility = LxGenVisibilityUndefined;
    parameter.GetVisibility(visibility);
    sheet.Add("visibility", VisibilityName(visibility));
    LxGenNameSpace nameSpace = LxGenNameSpaceUndefined;
    parameter.GetNameSpace(nameSpace);
    sheet.Add("name space", nameSpace == LxGenNameSpaceStandard ? "Standard" : "Custom");
    sheet.Add("access", AccessName(parameter));
    std::string flags;
    if (parameter.IsStreamable())
        flags += " streamable";
    if (parameter.IsValueCached())
        flags += " cached";
    if (parameter.IsPersistent())
        flags += " persistent";
    sheet.Add("flags", flags.empty() ? "" : flags.substr(1));
}

void AddKindAttributes(Sheet& sheet, LxGenParameter& parameter) {
    LxString unit;
    LxGenRepresentation representation = LxGenRepresentationUndefined;
    if (auto* integer = dynamic_cast<LxGenInteger*>(&parameter)) {
        sheet.AddNumber<int64_t>("minimum", [&](int64_t& value) { return integer->GetMin(value); });
        sheet.AddNumber<int64_t>("maximum", [&](int64_t& value) { return integer->GetMax(value); });
        sheet.AddNumber<int64_t>("increment", [&](int64_t& value) { return integer->GetIncrement(value); });
        if (integer->GetUnit(unit).IsOK())
            sheet.Add("unit", unit.str());
        if (integer->GetRepresentation(representation).IsOK() &&
            representation != LxGenRepresentationUndefined)
            sheet.Add("representation", RepresentationName(representation));
    } else if (auto* floating = dynamic_cast<LxGenFloat*>(&parameter)) {
        sheet.AddNumber<double>("minimum", [&](double& value) { return floating->GetMin(value); });
        sheet.AddNumber<double>("maximum", [&](double& value) { return floating->GetMax(value); });
        if (floating->GetUnit(unit).IsOK())
            sheet.Add("unit", unit.str());
        if (floating->GetRepresentation(representation).IsOK() &&
            representation != LxGenRepresentationUndefined)
            sheet.Add("representation", RepresentationName(representation));
    } else if (auto* enumeration = dynamic_cast<LxGenEnum*>(&parameter)) {
        int64_t count = 0;
        enumeration->GetEntriesCount(count);
        std::string entries;
        for (int64_t i = 0; i < count; ++i) {
            const LxGenEnumEntry* entry = nullptr;
            if (!enumeration->GetEntryByIndex(i, &entry).IsOK() || !entry)
                continue;
            LxString name;
            int64_t value = 0;
            entry->GetName(name);
            entry->GetValue(value);
            entries += (entries.empty() ? "" : " ") + name.str() + "=" + std::to_string(value) +
                       (entry->IsAvailable() ? "" : "(NA)");
        }
        sheet.Add("entries", entries);
    } else if (auto* text = dynamic_cast<LxGenString*>(&parameter)) {
        sheet.AddNumber<int64_t>("maximum length", [&](int64_t& value) { return text->GetMaxLength(value); });
    } else if (auto* bytes = dynamic_cast<LxGenRegister*>(&parameter)) {
        sheet.AddNumber<int64_t>("length", [&](int64_t& value) { return bytes->GetLength(value); });
    }
}

}  // namespace

int RunInfo(Session& session, const std::vector<std::string>& args) {
    if (args.size() != 1)
        return UsageError("info", "expected one feature name");
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    LxGenParameter* parameter = device->GetParameters()->Get(LxString(args[0].c_str()));
    if (!parameter)
        return Failure("no feature named " + args[0]);
    Sheet sheet;
    AddTexts(sheet, *parameter);
    LxGenType type = LxGenTypeUndefined;
    parameter->GetType(type);
    if (type != LxGenTypeCommand && parameter->IsReadable()) {
        LxString value;
        LxResult result = parameter->ToString(value);
        sheet.Add("value", result.IsOK() ? value.str() : "(" + result.GetDescription().str() + ")");
    }
    AddKindAttributes(sheet, *parameter);
    LxGenParameterList list;
    if (parameter->GetSelectedParameters(list).IsOK())
        sheet.Add("selects", Names(list));
    LxGenParameterList selecting;
    if (parameter->GetSelectingParameters(selecting).IsOK())
        sheet.Add("selected by", Names(selecting));
    sheet.Print(std::cout);
    return 0;
}

}  // namespace LxTool
