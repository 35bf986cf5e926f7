// The restoring half of Persistence: records back into the node map.
#include "GCBase/GCException.h"
#include "GenApi/INode.h"
#include "GenApi/INodeMap.h"
#include "GenApi/IValue.h"
#include "LxResultCodes.h"
#include "Persistence.h"
#include "PersistenceLog.h"
#include "QoUtilsLib/Logger.h"
#include "QoUtilsLib/Thread.h"

namespace LxGenICamLib {

QoUtilsLib::Result Persistence::Load(IInputStream* stream) {
    const int64_t start = QoUtilsLib::Thread::GetTickCount();
    LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Load", "Restoring node map from persistence file");
    if (!stream)
        return InvalidArgument(__LINE__, "LxGenICamLib::Persistence::Load", "No input stream given");
    if (!nodeMap)
        return InvalidArgument(__LINE__, "LxGenICamLib::Persistence::Load", "No node map given");
    QoUtilsLib::Result opened = stream->Open();
    if (!opened.IsOK())
        return opened;
    StartStreaming();
    // Kept from record to record: a stream's Read fills both.
    std::string name;
    std::string value;
    while (stream->Read(name, value).IsOK())
        Load(name, value);
    StopStreaming();
    QoUtilsLib::Result closed = stream->Close();
    if (!closed.IsOK())
        return closed;
    LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Load",
                       "Node map restore from persistence file completed (%lld ms)",
                       static_cast<long long>(QoUtilsLib::Thread::GetTickCount() - start));
    return QoUtilsLib::Result(LxResultCode::OK);
}

void Persistence::Load(const std::string& name, const std::string& value) {
    std::string featureName;
    GetFeatureName(name, featureName);
    try {
        // A node without a value (a port, for one) cannot take the record any more than a
        // missing one.
        auto* feature = dynamic_cast<GenApi::IValue*>(nodeMap->GetNode(featureName));
        if (!feature) {
            ReportError("Parameter %s not found in the node map.", name.c_str());
            return;
        }
        std::list<SelectorInfo> selectors;
        if (!GetSelectors(name, selectors).IsOK())
            return;
        for (const SelectorInfo& info : selectors) {
            auto* selector = dynamic_cast<GenApi::IValue*>(nodeMap->GetNode(info.name));
            if (!selector) {
                ReportError("Parameter %s selector %s not found in the node map.", name.c_str(),
                            info.name.c_str());
                return;
            }
            LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Load", "Selecting %s: %.*s", info.name.c_str(),
                               static_cast<int>(PersistenceLogLength(info.value)), info.value.c_str());
            if (selector->ToString(false, false) != info.value)
                selector->FromString(info.value, true);
        }
        LX_PERSISTENCE_LOG(QoUtilsLib::LOG_INFORMATION, "Load", "Reading %s: %.*s", featureName.c_str(),
                           static_cast<int>(PersistenceLogLength(value)), value.c_str());
        // With the range checks of any other write: a file is no more trusted than a user, and a
        // value beyond the range (a Width of -5) would otherwise reach the device as it is.
        feature->FromString(value, true);
    } catch (const GenICam::GenericException& e) {
        ReportError("GenApi exception restoring %s: %s", name.c_str(), e.GetDescription());
    }
}

QoUtilsLib::Result Persistence::GetFeatureName(const std::string& recordName, std::string& featureName) {
    featureName.assign(recordName, 0, recordName.find('['));
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result Persistence::GetSelectors(const std::string& recordName,
                                             std::list<SelectorInfo>& selectors) {
    selectors.clear();
    // A group starts with the character after an opening bracket, whatever it is (a closing
    // bracket included), and runs to the next closing bracket. Text outside groups is passed
    // over; a group that is never closed is dropped.
    std::string group;
    const size_t length = recordName.size();
    for (size_t i = 0; i < length; ++i) {
        const char c = recordName[i];
        if (!group.empty()) {
            if (c == ']') {
                // The name runs to the first colon; the value is the rest without its colons.
                const size_t colon = group.find(':');
                SelectorInfo info;
                info.name.assign(group, 0, colon);
                if (colon != std::string::npos)
                    for (size_t at = colon + 1; at < group.size(); ++at)
                        if (group[at] != ':')
                            info.value.push_back(group[at]);
                selectors.push_back(std::move(info));
                group.clear();
            } else {
                group.push_back(c);
            }
        } else if (i != 0 && recordName[i - 1] == '[') {
            group.push_back(c);
        }
    }
    if (!selectors.empty() && recordName.back() != ']') {
        if (logger)
            return logger->LogResult(LxResultCode::INVALID_PARAMETER, kPersistenceSource, __LINE__,
                                     "LxGenICamLib::Persistence::GetSelectors",
                                     "Error parsing feature name for selectors");
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER);
    }
    return QoUtilsLib::Result(LxResultCode::OK);
}

}  // namespace LxGenICamLib
