// lxgenicam tree: the category tree with each feature's kind, access and value.
#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"
#include "FeatureWalk.h"
#include "JsonOutput.h"

namespace LxTool {
namespace {

constexpr size_t kMaxValueWidth = 60;

struct Row {
    std::string label;  // indented name
    std::string kind;   // empty for categories
    std::string access;
    std::string value;
    LxGenParameter* parameter = nullptr;  // of a feature, whose access and value Read fills in
};

class TreeWriter {
public:
    TreeWriter(LxDevice& device, GenApi::EVisibility level)
        : m_device(device), m_parameters(*device.GetParameters()), m_level(level) {}

    // Walks with an explicit stack: descriptions may nest categories deeply. A category reached a
    // second time (through another parent, or a loop) is listed but not expanded again. Reads
    // nothing of the device: Read does, all features together.
    void Walk(GenApi::INode* root) {
        struct Pending {
            GenApi::INode* node;
            size_t depth;
        };
        std::vector<Pending> stack{{root, 0}};
        std::set<GenApi::INode*> expanded;
        while (!stack.empty()) {
            Pending item = stack.back();
            stack.pop_back();
            if (item.node->GetVisibility() > m_level &&
                item.node->GetVisibility() != GenApi::_UndefinedVisibility)
                continue;
            const std::string indent(2 * item.depth, ' ');
            const std::string name = item.node->GetName().c_str();
            auto* category = dynamic_cast<GenApi::ICategory*>(item.node);
            if (!category) {
                AddFeature(indent, name);
                continue;
            }
            if (!expanded.insert(item.node).second) {
                m_rows.push_back({indent + name + " (listed above)", "", "", ""});
                continue;
            }
            m_rows.push_back({indent + name, "", "", ""});
            GenApi::value_vector features;
            try {
                category->GetFeatures(features);
            } catch (const GenICam::GenericException&) {
                continue;
            }
            for (auto feature = features.rbegin(); feature != features.rend(); ++feature) {
                if (*feature && (*feature)->GetNode())
                    stack.push_back({(*feature)->GetNode(), item.depth + 1});
            }
        }
    }

    // The access and value of every feature walked, read ahead together in one read batch; of a
    // register too long to show whole, only the bytes shown are read, when it is shown.
    void Read() {
        LxGenReadBatch batch(m_parameters);
        LxStringList names;
        for (const Row& row : m_rows)
            if (row.parameter && !LongRegister(*row.parameter))
                names.Add(row.parameter->GetName());
        if (names.GetSize() > 0)
            m_parameters.Prefetch(names);
        for (Row& row : m_rows)
            if (row.parameter)
                ReadFeature(row);
    }

    void Print(std::ostream& out) const {
        size_t labelWidth = 0, kindWidth = 0;
        for (const Row& row : m_rows) {
            if (!row.kind.empty()) {
                labelWidth = std::max(labelWidth, row.label.size());
                kindWidth = std::max(kindWidth, row.kind.size());
            }
        }
        for (const Row& row : m_rows) {
            std::string line = row.label;
            if (!row.kind.empty()) {
                line += std::string(labelWidth - row.label.size() + 2, ' ') + row.kind +
                        std::string(kindWidth - row.kind.size() + 2, ' ') + row.access;
                if (!row.value.empty())
                    line += "  " + row.value;
            }
            out << line << '\n';
        }
    }

    // How many values the device could not give, and why the first could not.
    size_t Unread() const { return m_unread; }
    const std::string& FirstFailure() const { return m_firstFailure; }

private:
    void AddFeature(const std::string& indent, const std::string& name) {
        LxGenParameter* parameter = m_parameters.Get(LxString(name.c_str()));
        if (!parameter)
            return;  // not implemented: the array leaves it out
        Row row{indent + name, LxFeatureKindName(*parameter), "", "", parameter};
        m_rows.push_back(std::move(row));
    }

    void ReadFeature(Row& row) {
        LxGenParameter& parameter = *row.parameter;
        row.access = LxFeatureAccessName(parameter);
        LxGenType type = LxGenTypeUndefined;
        parameter.GetType(type);
        if (type == LxGenTypeCommand || !parameter.IsReadable())
            return;
        LxString value;
        m_device.TakeTransferError();
        LxResult result =
            LongRegister(parameter) ? RegisterHead(parameter, value) : parameter.ToString(value);
        row.value = result.IsOK() ? value.str() : "(" + result.GetDescription().str() + ")";
        // A value the device gave that the description has no entry for is listed as such; one
        // the device could not give fails the command.
        if (!result.IsOK() && !m_device.TakeTransferError().IsOK() && m_unread++ == 0)
            m_firstFailure = parameter.GetName().str() + ": " + result.GetDescription().str();
        // Long values (register contents, long texts) are cut to keep one line per feature.
        if (row.value.size() > kMaxValueWidth)
            row.value = row.value.substr(0, kMaxValueWidth) + "...";
    }

    // A register whose bytes as text are longer than a row shows.
    static bool LongRegister(const LxGenParameter& parameter) {
        const auto* reg = dynamic_cast<const LxGenRegister*>(&parameter);
        int64_t length = 0;
        return reg && reg->GetLength(length).IsOK() && 2 + 2 * static_cast<size_t>(length) > kMaxValueWidth;
    }

    // The first bytes of a long register as the row shows them, as much of them as it shows.
    static LxResult RegisterHead(LxGenParameter& parameter, LxString& text) {
        static const char digits[] = "0123456789abcdef";
        uint8_t bytes[(kMaxValueWidth - 2) / 2 + 1];
        LxResult result = static_cast<LxGenRegister&>(parameter).Get(bytes, sizeof bytes);
        if (!result.IsOK())
            return result;
        std::string hex = "0x";
        for (uint8_t byte : bytes) {
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        text = LxString(hex.c_str());
        return result;
    }

    LxDevice& m_device;
    LxGenParameterArray& m_parameters;
    GenApi::EVisibility m_level;
    std::vector<Row> m_rows;
    size_t m_unread = 0;
    std::string m_firstFailure;
};

// The tree as the JSON array of its features; fails, as the text does, when the device could not
// give a value.
int PrintTreeJson(LxDevice& device, GenApi::EVisibility level) {
    device.TakeTransferError();
    std::vector<LxFeatureInfo> features;
    WalkFilter filter;
    filter.level = level;
    DescribeFeatures(*device.GetParameters(), filter, features);
    const LxResult transfer = device.TakeTransferError();
    if (!transfer.IsOK())
        return Failure(transfer, "values could not be read from the device; the last: ");
    const LxResult usable = device.CheckUsable();
    if (!usable.IsOK())
        return Failure(usable);
    PrintJson(FeatureListJson(features));
    return 0;
}

}  // namespace

int RunTree(Session& session, const std::vector<std::string>& args) {
    GenApi::EVisibility level = GenApi::Guru;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--visibility" && i + 1 < args.size()) {
            if (!ParseVisibility(args[++i], level))
                return UsageError("tree", "unknown visibility '" + args[i] + "'");
        } else {
            return UsageError("tree", "unexpected argument '" + args[i] + "'");
        }
    }
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    if (JsonOutput())
        return PrintTreeJson(*device, level);
    GenApi::INode* root = device->GetNodeMap()->GetNode("Root");
    if (!root)
        return Failure("the description has no Root category");
    TreeWriter writer(*device, level);
    writer.Walk(root);
    writer.Read();
    writer.Print(std::cout);
    if (writer.Unread() == 0) {
        const LxResult usable = device->CheckUsable();
        return usable.IsOK() ? 0 : Failure(usable.GetDescription().str());
    }
    return Failure(std::to_string(writer.Unread()) + (writer.Unread() == 1 ? " value" : " values") +
                   " could not be read from the device; the first, " + writer.FirstFailure());
}

}  // namespace LxTool

namespace LxTool {

int RunDemo(Session& session, const std::vector<std::string>& args) {
    if (!args.empty())
        return UsageError("demo", "unexpected argument '" + args[0] + "'");
    const DeviceOptions& options = session.Options();
    if (!options.xml.empty() || !options.gev.empty())
        return UsageError("demo", "the demo shows the built-in software camera; give no device option");
    std::cout << "lxgenicam's built-in software camera, the device the commands use when no --xml or --gev\n"
                 "is given. Try: lxgenicam set Width=800 PixelFormat=Mono16   (each run starts afresh;\n"
                 "'lxgenicam run' takes several commands on one device, one per line)\n\n";
    return RunTree(session, {});
}

}  // namespace LxTool
