#include "Persistence.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <queue>
#include <unordered_set>

#include "GCBase/GCException.h"
#include "GenApi/ICategory.h"
#include "GenApi/ICommand.h"
#include "GenApi/INode.h"
#include "GenApi/INodeMap.h"
#include "GenApi/ISelector.h"
#include "GenApi/ReadBatch.h"
#include "GenApi/IValue.h"
#include "GenApi/SelectorSet.h"
#include "LxResultCodes.h"
#include "PersistenceLog.h"
#include "QoUtilsLib/Logger.h"
#include "QoUtilsLib/Thread.h"
#include "ValueText.h"

namespace LxGenICamLib {

namespace {

// Transport-layer, identity, acquisition-control and user-set features, kept out of every saved
// set, in the order they are added.
struct BlackListEntry {
    const char* name;
    uint32_t mask;
};
const BlackListEntry kBlackList[] = {
    {"AcquisitionArm", Persistence::kAllModes},
    {"AcquisitionStart", Persistence::kAllModes},
    {"AcquisitionStop", Persistence::kAllModes},
    {"DeviceManufacturerInfo", Persistence::kAllModes},
    {"DeviceModelName", Persistence::kAllModes},
    {"DeviceRegistersCheck", Persistence::kAllModes},
    {"DeviceRegistersValid", Persistence::kAllModes},
    {"DeviceReset", Persistence::kAllModes},
    {"DeviceUserID", Persistence::kAllModes},
    {"DeviceVendorName", Persistence::kAllModes},
    {"DeviceVersion", Persistence::kAllModes},
    {"GevCCP", Persistence::kAllModes},
    {"GevCurrentDefaultGateway", Persistence::kAllModes},
    {"GevCurrentIPAddress", Persistence::kAllModes},
    {"GevCurrentIPConfiguration", Persistence::kAllModes},
    {"GevCurrentIPConfigurationDHCP", Persistence::kAllModes},
    {"GevCurrentIPConfigurationLLA", Persistence::kAllModes},
    {"GevCurrentIPConfigurationPersistentIP", Persistence::kAllModes},
    {"GevCurrentSubnetMask", Persistence::kAllModes},
    {"GevDeviceClass", Persistence::kAllModes},
    {"GevDeviceModeCharacterSet", Persistence::kAllModes},
    {"GevDeviceModeIsBigEndian", Persistence::kAllModes},
    {"GevFirstURL", Persistence::kAllModes},
    {"GevGVCPPendingTimeout", Persistence::kAllModes},
    {"GevIPConfigurationStatus", Persistence::kAllModes},
    {"GevLinkSpeed", Persistence::kAllModes},
    {"GevMACAddress", Persistence::kAllModes},
    {"GevManifestPrimaryURL", Persistence::kAllModes},
    {"GevManifestSchemaMajorVersion", Persistence::kAllModes},
    {"GevManifestSchemaMinorVersion", Persistence::kAllModes},
    {"GevManifestSecondaryURL", Persistence::kAllModes},
    {"GevManifestXMLMajorVersion", Persistence::kAllModes},
    {"GevManifestXMLMinorVersion", Persistence::kAllModes},
    {"GevManifestXMLSubMinorVersion", Persistence::kAllModes},
    {"GevMCDA", Persistence::kAllModes},
    {"GevMCPHostPort", Persistence::kAllModes},
    {"GevMCSP", Persistence::kAllModes},
    {"GevMessageChannelCount", Persistence::kAllModes},
    {"GevNumberOfInterfaces", Persistence::kAllModes},
    {"GevPersistentDefaultGateway", Persistence::kAllModes},
    {"GevPersistentIPAddress", Persistence::kAllModes},
    {"GevPersistentSubnetMask", Persistence::kAllModes},
    {"GevPrimaryApplicationIPAddress", Persistence::kAllModes},
    {"GevPrimaryApplicationSocket", Persistence::kAllModes},
    {"GevPrimaryApplicationSwitchoverKey", Persistence::kAllModes},
    {"GevSCDA", Persistence::kAllModesButModeOne},
    {"GevSCPDirection", Persistence::kAllModes},
    {"GevSCPHostPort", Persistence::kAllModesButModeOne},
    {"GevSCPSFireTestPacket", Persistence::kAllModes},
    {"GevSCSP", Persistence::kAllModes},
    {"GevSecondURL", Persistence::kAllModes},
    {"GevStreamChannelCount", Persistence::kAllModes},
    {"GevSupportedIPConfigurationDHCP", Persistence::kAllModes},
    {"GevSupportedIPConfigurationLLA", Persistence::kAllModes},
    {"GevSupportedIPConfigurationPersistentIP", Persistence::kAllModes},
    {"GevSupportedOption", Persistence::kAllModes},
    {"GevSupportedOptionalCommandsConcatenation", Persistence::kAllModes},
    {"GevSupportedOptionalCommandsEVENT", Persistence::kAllModes},
    {"GevSupportedOptionalCommandsEVENTDATA", Persistence::kAllModes},
    {"GevSupportedOptionalCommandsPACKETRESEND", Persistence::kAllModes},
    {"GevSupportedOptionalCommandsSerialNumber", Persistence::kAllModes},
    {"GevSupportedOptionalCommandsUserDefinedName", Persistence::kAllModes},
    {"GevSupportedOptionalCommandsWRITEMEM", Persistence::kAllModes},
    {"GevTimestampControlLatch", Persistence::kAllModes},
    {"GevTimestampControlReset", Persistence::kAllModes},
    {"GevTimestampTickFrequency", Persistence::kAllModes},
    {"GevTimestampValue", Persistence::kAllModes},
    {"GevVersionMajor", Persistence::kAllModes},
    {"GevVersionMinor", Persistence::kAllModes},
    {"PayloadSize", Persistence::kAllModes},
    {"TLParamsLocked", Persistence::kAllModes},
    {"UserSetDefaultSelector", Persistence::kAllModes},
    {"UserSetLoad", Persistence::kAllModes},
    {"UserSetSave", Persistence::kAllModes},
    {"U3vStreamEnable", Persistence::kAllModes},
    {"U3vEventEnable", Persistence::kAllModes},
    {"TestPendingAck", Persistence::kAllModes},
};
static_assert(sizeof(kBlackList) / sizeof(kBlackList[0]) == 77, "the fixed black list has 77 entries");

// Byte-wise: only A to Z change, so names in any encoding keep their other bytes.
void LowerCase(const std::string& text, std::string& lowered) {
    lowered.assign(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

// Replaces every occurrence of from by to, scanning on after each inserted text.
void ReplaceAll(std::string& text, const char* from, size_t fromLength, const char* to) {
    size_t at = 0;
    const size_t toLength = std::char_traits<char>::length(to);
    while ((at = text.find(from, at, fromLength)) != std::string::npos) {
        text.replace(at, fromLength, to, toLength);
        at += toLength;
    }
}

// "[A=1, B=2]" of the selector set as the record name suffix "[A:1][B:2]".
std::string SelectorSuffix(const std::string& combination) {
    std::string suffix = combination;
    ReplaceAll(suffix, ", ", 2, "][");
    ReplaceAll(suffix, "=", 1, ":");
    return suffix;
}

// Length of the longest prefix of at most limit bytes that does not end inside a UTF-8 character.
size_t CharacterBoundary(const char* text, size_t length, size_t limit) {
    if (length <= limit)
        return length;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// Whether the node map refused the operation for what the description says (a feature or an
// entry not available, a value that is no entry or out of range) rather than because the device
// did not answer. The first kind leaves a feature out of a save; the second spoils the save.
bool IsRefusalOfTheDescription(const GenICam::GenericException& e) {
    return dynamic_cast<const GenICam::AccessException*>(&e) ||
           dynamic_cast<const GenICam::OutOfRangeException*>(&e) ||
           dynamic_cast<const GenICam::InvalidArgumentException*>(&e) ||
           dynamic_cast<const GenICam::LogicalErrorException*>(&e) ||
           dynamic_cast<const GenICam::PropertyException*>(&e) ||
           dynamic_cast<const GenICam::DynamicCastException*>(&e);
}

}  // namespace

size_t PersistenceLogLength(const std::string& text) {
    return CharacterBoundary(text.data(), text.size(), 64);
}

// What one feature gives a save, records and problems in order, kept until the features before it
// are written: the stream and the error list see the walk's order, whatever the order in which
// the values were read.
struct Persistence::Outcome {
    enum Kind { kRecord, kFailure, kProblem };
    struct Item {
        Kind kind;
        std::string name;  // of a record; of a problem, the message
        std::string
            value;    // of a record; of a failure, the exception's description; of a problem, what is missing
        bool spoils;  // the save misses what it should hold
    };
    std::vector<Item> items;

    void Fail(const GenICam::GenericException& e) {
        items.push_back({kFailure, std::string(), e.GetDescription(), !IsRefusalOfTheDescription(e)});
    }
};

// Features under the same selectors, each with its part of the save, and the selectors that step
// them all at once.
struct Persistence::Member {
    GenApi::IValue* feature;
    Outcome* outcome;
};
struct Persistence::Group {
    GenApi::value_vector selectors;
    std::unique_ptr<GenApi::CSelectorSet> set;
    std::vector<Member> members;
};

// What one save carries from feature to feature.
struct Persistence::Walk {
    bool anyStreamable = true;
    // Selectors met, once each, in the order met.
    std::vector<GenApi::IValue*> selectors;
    std::unordered_set<GenApi::INode*> selectorNodes;
    std::vector<Group> groups;
};

Persistence::Persistence(GenApi::INodeMap* map) {
    logger = QoUtilsLib::Logger::Create("GenICamPersistence", nullptr, 0);
    nodeMap = map;
    blackList = new std::unordered_map<std::string, uint32_t>;
    blackList->reserve(sizeof(kBlackList) / sizeof(kBlackList[0]) * 2);
    for (const BlackListEntry& entry : kBlackList)
        AddToBlackList(entry.name, entry.mask);
    errorList = nullptr;
}

Persistence::~Persistence() {
    delete blackList;
    if (logger)
        QoUtilsLib::Logger::Free(logger);
}

void Persistence::SetErrorList(std::list<std::string>* errors) {
    errorList = errors;
}

void Persistence::SetExtendedBlackList(const std::list<std::string>* names) {
    if (!names)
        return;
    for (const std::string& name : *names)
        AddToBlackList(name, kAllModes);
}

void Persistence::AddToBlackList(const std::string& name, uint32_t mask) {
    std::string lowered;
    LowerCase(name, lowered);
    (*blackList)[lowered] = mask;
}

bool Persistence::IsBlackListed(const std::string& name, int mode) const {
    std::string lowered;
    LowerCase(name, lowered);
    auto entry = blackList->find(lowered);
    if (entry == blackList->end())
        return false;
    const uint32_t bit = static_cast<uint32_t>(mode);
    return bit > 3 || (entry->second >> bit & 1u) != 0;
}

QoUtilsLib::Result Persistence::InvalidArgument(int line, const char* function, const char* what) {
    if (logger)
        return logger->LogResult(LxResultCode::INVALID_PARAMETER, kPersistenceSource, line, function, "%s",
                                 what);
    return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "%s", what);
}

void Persistence::ReportError(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (written < 0)
        message[0] = '\0';
    else if (static_cast<size_t>(written) >= sizeof message)
        message[CharacterBoundary(message, sizeof message - 1, sizeof message - 1)] = '\0';
    LX_PERSISTENCE_LOG(QoUtilsLib::LOG_ERROR, "ReportError", "%s", message);
    if (errorList)
        errorList->push_back(message);
}

void Persistence::Unsaved(const char* what) {
    if (m_unsavedCount++ == 0)
        m_firstUnsaved = what;
}

void Persistence::StartStreaming() {
    try {
        if (auto* command =
                dynamic_cast<GenApi::ICommand*>(nodeMap->GetNode("DeviceRegistersStreamingStart"))) {
            LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "StartStreaming",
                               "Executing DeviceRegistersStreamingStart command");
            command->Execute(true);
        }
    } catch (const GenICam::GenericException& e) {
        ReportError("GenApi exception executing DeviceRegistersStreamingStart: %s", e.GetDescription());
    }
}

void Persistence::StopStreaming() {
    try {
        if (auto* command =
                dynamic_cast<GenApi::ICommand*>(nodeMap->GetNode("DeviceRegistersStreamingEnd"))) {
            LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "StopStreaming",
                               "Executing DeviceRegistersStreamingStop command");
            command->Execute(true);
        }
    } catch (const GenICam::GenericException& e) {
        ReportError("GenApi exception executing DeviceRegistersStreamingStop: %s", e.GetDescription());
    }
}

QoUtilsLib::Result Persistence::Save(IOutputStream* stream, int mode) {
    const int64_t start = QoUtilsLib::Thread::GetTickCount();
    LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Save", "Persisting node map");
    if (!stream)
        return InvalidArgument(__LINE__, "LxGenICamLib::Persistence::Save", "No output stream given");
    if (!nodeMap)
        return InvalidArgument(__LINE__, "LxGenICamLib::Persistence::Save", "No node map given");
    QoUtilsLib::Result opened = stream->Open();
    if (!opened.IsOK())
        return opened;
    StartStreaming();

    m_unsavedCount = 0;
    m_firstUnsaved.clear();
    Walk walk;
    // One operation: the values are read ahead together, each register once.
    GenApi::CReadBatch batch(nodeMap);
    // The features met in the walk's order, each with its part of the save.
    std::vector<GenApi::IValue*> met;
    std::deque<Outcome> outcomes;
    bool broken = false;
    std::string breakage;
    auto* root = dynamic_cast<GenApi::ICategory*>(nodeMap->GetNode("Root"));
    try {
        GenApi::node_vector nodes;
        nodeMap->GetNodes(nodes);
        walk.anyStreamable = false;
        for (GenApi::INode* node : nodes)
            if (node && node->IsStreamable()) {
                walk.anyStreamable = true;
                break;
            }
        if (!walk.anyStreamable)
            LX_PERSISTENCE_LOG(QoUtilsLib::LOG_WARNING, "Save",
                               "Could not find at least one streamable parameter, persisting whole node map");

        if (!root) {
            const char* const noRoot = "Node map has no category Root: nothing to save";
            ReportError("%s", noRoot);
            Unsaved(noRoot);
        } else {
            // Breadth-first over the feature lists of the categories. A category is expanded
            // every time it is reached, except inside itself: a description whose categories
            // contain each other would otherwise never end. A bound on the expansions keeps
            // categories shared by many others from growing the walk without end.
            struct Expansion {
                GenApi::ICategory* category;
                size_t parent;
            };
            const size_t kNoParent = static_cast<size_t>(-1);
            const size_t maxExpansions = 4 * nodes.size() + 1024;
            std::vector<Expansion> expansions{{root, kNoParent}};
            std::deque<std::pair<GenApi::value_vector, size_t>> queue(1);
            root->GetFeatures(queue.front().first);
            queue.front().second = 0;
            while (!queue.empty()) {
                GenApi::value_vector features = std::move(queue.front().first);
                const size_t from = queue.front().second;
                queue.pop_front();
                for (GenApi::IValue* feature : features) {
                    if (!feature)
                        continue;
                    auto* category = dynamic_cast<GenApi::ICategory*>(feature);
                    if (!category) {
                        met.push_back(feature);
                        outcomes.emplace_back();
                        continue;
                    }
                    bool inside = false;
                    for (size_t at = from; at != kNoParent && !inside; at = expansions[at].parent)
                        inside = expansions[at].category == category;
                    if (inside) {
                        LX_PERSISTENCE_LOG(QoUtilsLib::LOG_WARNING, "Save",
                                           "Category %s contains itself; not walked again inside itself",
                                           category->GetNode()->GetName().c_str());
                        continue;
                    }
                    if (expansions.size() >= maxExpansions) {
                        met.push_back(nullptr);
                        outcomes.emplace_back();
                        outcomes.back().items.push_back(
                            {Outcome::kProblem,
                             QoUtilsLib::Format(
                                 "Categories below Root are reached more than %zu times: the rest "
                                 "of the walk is abandoned",
                                 maxExpansions),
                             "the walk over the categories was abandoned", true});
                        queue.clear();
                        break;
                    }
                    expansions.push_back({category, from});
                    queue.emplace_back();
                    queue.back().second = expansions.size() - 1;
                    category->GetFeatures(queue.back().first);
                }
            }
        }
    } catch (const GenICam::GenericException& e) {
        broken = true;
        breakage = e.GetDescription();
    }
    // What the walk met is saved, also when it broke off.
    SaveMet(stream, met, outcomes, mode, walk);
    try {
        if (broken) {
            ReportError("GenApi exception: %s", breakage.c_str());
            Unsaved(breakage.c_str());
        } else if (root) {
            SaveDeferredSelectors(stream, walk);
        }
    } catch (const GenICam::GenericException& e) {
        ReportError("GenApi exception: %s", e.GetDescription());
        Unsaved(e.GetDescription());
    }

    // What is written is not the device's settings when features it should hold could not be
    // read: the stream is told before it closes, so that a file keeps the settings it had.
    if (m_unsavedCount > 0)
        stream->Abandon(QoUtilsLib::Format("features to save could not be read (%zu; the first: %s)",
                                           m_unsavedCount, m_firstUnsaved.c_str()));
    StopStreaming();
    QoUtilsLib::Result closed = stream->Close();
    if (!closed.IsOK())
        return closed;
    LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Save", "Node map persistence completed (%lld ms)",
                       static_cast<long long>(QoUtilsLib::Thread::GetTickCount() - start));
    return QoUtilsLib::Result(LxResultCode::OK);
}

// Decides what a feature met in the walk gets: nothing, one record (read now), or one record per
// combination of its selectors (read with the other features under the same selectors).
void Persistence::PlanFeature(GenApi::IValue* feature, int mode, Walk& walk, Outcome& outcome) {
    try {
        GenApi::INode* node = feature->GetNode();
        if (!node)
            return;
        const GenICam::gcstring name = node->GetName();
        if (walk.anyStreamable && !node->IsStreamable()) {
            LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Save", "Parameter not streamable: %s",
                               name.c_str());
            return;
        }
        if (node->GetAccessMode() == GenApi::NI)
            return;
        if (dynamic_cast<GenApi::ICommand*>(node))
            return;
        if (auto* selector = dynamic_cast<GenApi::ISelector*>(node)) {
            GenApi::value_vector selected;
            selector->GetSelectedFeatures(selected);
            if (!selected.empty()) {
                if (walk.selectorNodes.insert(node).second)
                    walk.selectors.push_back(feature);
                return;
            }
        }
        if (IsBlackListed(name, mode)) {
            LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Save", "Black list hit: %s", name.c_str());
            return;
        }
        auto selectors = std::make_unique<GenApi::CSelectorSet>(feature);
        if (selectors->IsEmpty()) {
            Read(feature, std::string(), outcome);
            return;
        }
        GenApi::value_vector selectorList;
        selectors->GetSelectors(selectorList);
        for (Group& group : walk.groups) {
            if (group.selectors == selectorList) {
                group.members.push_back({feature, &outcome});
                return;
            }
        }
        walk.groups.push_back({selectorList, std::move(selectors), {{feature, &outcome}}});
    } catch (const GenICam::GenericException& e) {
        outcome.Fail(e);
    }
}

// Steps once through the combinations of a group's selectors, reading at each the values of all
// its features together. The selectors go back to their values from before even when stepping
// through them failed; otherwise they would be saved, at the end, with the values of a
// combination.
void Persistence::SaveGroup(Group& group) {
    GenApi::node_vector nodes;
    for (const Member& member : group.members)
        nodes.push_back(member.feature->GetNode());
    GenApi::CSelectorSet& selectors = *group.set;
    try {
        selectors.SetFirst();
        do {
            nodeMap->Prefetch(nodes, GenApi::PrefetchWritableValues);
            const std::string suffix = SelectorSuffix(selectors.ToString());
            for (const Member& member : group.members)
                Read(member.feature, suffix, *member.outcome);
        } while (selectors.SetNext(true));
        selectors.Restore();
    } catch (const GenICam::GenericException& e) {
        for (const Member& member : group.members)
            member.outcome->Fail(e);
        try {
            selectors.Restore();
        } catch (const GenICam::GenericException& again) {
            group.members.front().outcome->Fail(again);
        }
    }
}

// Features without selectors are read at once, together, as the walk met them; those under
// selectors group by group; then everything goes out in the walk's order.
void Persistence::SaveMet(IOutputStream* stream, const std::vector<GenApi::IValue*>& met,
                          std::deque<Outcome>& outcomes, int mode, Walk& walk) {
    // What the save reads: writable values; those under selectors are read under each
    // combination of them, not now.
    GenApi::node_vector nodes;
    for (GenApi::IValue* feature : met) {
        GenApi::INode* node = feature ? feature->GetNode() : nullptr;
        GenApi::value_vector selecting;
        if (auto* selected = dynamic_cast<GenApi::ISelector*>(node))
            selected->GetSelectingFeatures(selecting);
        if (node && selecting.empty())
            nodes.push_back(node);
    }
    nodeMap->Prefetch(nodes, GenApi::PrefetchWritableValues);
    for (size_t i = 0; i < met.size(); ++i)
        if (met[i])
            PlanFeature(met[i], mode, walk, outcomes[i]);
    for (Group& group : walk.groups)
        SaveGroup(group);
    for (const Outcome& outcome : outcomes)
        Write(stream, outcome);
}

void Persistence::Write(IOutputStream* stream, const Outcome& outcome) {
    for (const Outcome::Item& item : outcome.items) {
        if (item.kind == Outcome::kRecord) {
            LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Save", "Writing %s: %.*s", item.name.c_str(),
                               static_cast<int>(PersistenceLogLength(item.value)), item.value.c_str());
            stream->Write(item.name, item.value);
        } else if (item.kind == Outcome::kFailure) {
            ReportError("GenApi exception: %s", item.value.c_str());
            if (item.spoils)
                Unsaved(item.value.c_str());
        } else {
            ReportError("%s", item.name.c_str());
            Unsaved(item.value.c_str());
        }
    }
}

void Persistence::SaveDeferredSelectors(IOutputStream* stream, Walk& walk) {
    // A selector that selects another deferred selector is written first: restoring the outer one
    // first brings back the combination under which the inner one's value was read. Among
    // selectors free to go, the one met first goes first; selectors that select each other
    // (circular, so no order serves) follow in the order met.
    const size_t count = walk.selectors.size();
    std::unordered_map<GenApi::INode*, size_t> index;
    for (size_t i = 0; i < count; ++i)
        index.emplace(walk.selectors[i]->GetNode(), i);
    std::vector<std::vector<size_t>> selects(count);
    std::vector<size_t> selectedBy(count, 0);
    for (size_t i = 0; i < count; ++i) {
        auto* selector = dynamic_cast<GenApi::ISelector*>(walk.selectors[i]->GetNode());
        GenApi::value_vector selected;
        selector->GetSelectedFeatures(selected);
        for (GenApi::IValue* feature : selected) {
            auto target = feature ? index.find(feature->GetNode()) : index.end();
            if (target != index.end() && target->second != i) {
                selects[i].push_back(target->second);
                ++selectedBy[target->second];
            }
        }
    }
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> ready;
    for (size_t i = 0; i < count; ++i)
        if (selectedBy[i] == 0)
            ready.push(i);
    std::vector<bool> written(count, false);
    while (!ready.empty()) {
        const size_t i = ready.top();
        ready.pop();
        written[i] = true;
        Save(stream, walk.selectors[i], std::string());
        for (size_t target : selects[i])
            if (--selectedBy[target] == 0)
                ready.push(target);
    }
    for (size_t i = 0; i < count; ++i)
        if (!written[i])
            Save(stream, walk.selectors[i], std::string());
}

void Persistence::Save(IOutputStream* stream, GenApi::IValue* feature, const std::string& suffix) {
    Outcome outcome;
    Read(feature, suffix, outcome);
    Write(stream, outcome);
}

void Persistence::Read(GenApi::IValue* feature, const std::string& suffix, Outcome& outcome) {
    try {
        GenApi::INode* node = feature->GetNode();
        const GenICam::gcstring nodeName = node->GetName();
        LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Save", "Saving %s", nodeName.c_str());
        if (node->GetAccessMode() != GenApi::RW)
            return;
        std::string name;
        name.reserve(nodeName.size() + suffix.size());
        name.append(nodeName).append(suffix);
        // Floats with every digit: a file that loses digits changes the device it is loaded into,
        // and integers shown also as floats (a Converter) along with it.
        outcome.items.push_back({Outcome::kRecord, std::move(name), ExactValueText(*feature), false});
    } catch (const GenICam::GenericException& e) {
        outcome.Fail(e);
    }
}

}  // namespace LxGenICamLib
