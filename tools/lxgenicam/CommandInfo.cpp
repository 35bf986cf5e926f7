// lxgenicam info NAME: every attribute of one feature.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"
#include "JsonOutput.h"

namespace LxTool {
namespace {

// Lines of "label: value", the labels aligned.
class Sheet {
public:
    void Add(const std::string& label, const std::string& value) {
        if (!value.empty())
            m_lines.emplace_back(label, value);
    }
    // A number of the feature, or why it could not be read; nothing where it does not apply.
    void AddNumber(const std::string& label, const LxFeatureValue& number) {
        std::ostringstream text;
        if (number.kind == LxFeatureValue::Integer)
            text << number.integer;
        else if (number.kind == LxFeatureValue::Float)
            text << number.floating;
        else if (!number.error.IsEmpty())
            text << '(' << number.error.str() << ')';
        Add(label, text.str());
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

std::string Names(const LxStringList& list) {
    std::string names;
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        names += (i ? " " : "") + list[i].str();
    return names;
}

void AddTexts(Sheet& sheet, const LxFeatureInfo& info) {
    sheet.Add("name", info.name.str());
    sheet.Add("kind", info.kind.str());
    sheet.Add("display name", info.displayName.str());
    sheet.Add("tooltip", info.toolTip.str());
    sheet.Add("description", info.description.str());
    sheet.Add("category", info.category.str());
    sheet.Add("visibility", info.visibility.str());
    sheet.Add("name space", info.nameSpace.str());
    sheet.Add("access", info.access.str());
    sheet.Add("not writable", info.notWritableBecause.str());
    std::string flags;
    if (info.streamable)
        flags += " streamable";
    if (info.cached)
        flags += " cached";
    if (info.streamable)  // a parameter is persistent exactly when it is streamable
        flags += " persistent";
    sheet.Add("flags", flags.empty() ? "" : flags.substr(1));
}

void AddKindAttributes(Sheet& sheet, const LxFeatureInfo& info) {
    if (info.kind == "integer" || info.kind == "float") {
        sheet.AddNumber("minimum", info.min);
        sheet.AddNumber("maximum", info.max);
        if (info.kind == "integer")
            sheet.AddNumber("increment", info.inc);
        sheet.Add("unit", info.unit.str());
        sheet.Add("representation", info.representation.str());
    } else if (info.kind == "enumeration") {
        std::string entries;
        for (const LxFeatureEntry& entry : info.entries)
            entries += (entries.empty() ? "" : " ") + entry.name.str() + "=" + std::to_string(entry.value) +
                       (entry.available ? "" : "(NA)");
        sheet.Add("entries", entries);
    } else if (info.kind == "string") {
        sheet.AddNumber("maximum length", info.length);
    } else if (info.kind == "register") {
        sheet.AddNumber("length", info.length);
    }
}

}  // namespace

int RunInfo(Session& session, const std::vector<std::string>& args) {
    if (args.size() != 1)
        return UsageError("info", "expected one feature name");
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    if (JsonOutput()) {
        LxFeatureInfo info;
        const LxResult described =
            LxFeatureInfo::Describe(*device->GetParameters(), LxString(args[0].c_str()), info);
        if (!described.IsOK())
            return Failure(described);
        PrintJson(info.ToJson().str());
        return 0;
    }
    LxGenParameter* parameter = device->GetParameters()->Get(LxString(args[0].c_str()));
    if (!parameter)
        return Failure("no feature named " + args[0]);
    const LxFeatureInfo info = LxFeatureInfo::Of(*parameter, device->GetParameters());
    Sheet sheet;
    AddTexts(sheet, info);
    LxGenType type = LxGenTypeUndefined;
    parameter->GetType(type);
    // The value as the device's description writes it, as tree and get show it.
    if (type != LxGenTypeCommand && parameter->IsReadable()) {
        LxString value;
        LxResult result = parameter->ToString(value);
        sheet.Add("value", result.IsOK() ? value.str() : "(" + result.GetDescription().str() + ")");
    }
    AddKindAttributes(sheet, info);
    sheet.Add("selects", Names(info.selects));
    sheet.Add("selected by", Names(info.selectedBy));
    sheet.Print(std::cout);
    return 0;
}

}  // namespace LxTool
