// lxgenicam get, set, exec: feature values by name.
#include <iostream>
#include <string>

#include "Commands.h"
#include "DeviceSession.h"
#include "FeatureWalk.h"
#include "JsonOutput.h"

namespace LxTool {
namespace {

LxGenParameter* Find(LxDevice& device, const std::string& name) {
    LxGenParameter* parameter = device.GetParameters()->Get(LxString(name.c_str()));
    if (!parameter)
        std::cerr << "lxgenicam: no feature named " << name << '\n';
    return parameter;
}

int Report(const std::string& name, const LxResult& result) {
    if (result.IsOK())
        return 0;
    return Failure(result, name + ": ");
}

// The features as the JSON array of their objects; fails at the first that is unknown or whose
// value cannot be read.
int PrintFeaturesJson(LxDevice& device, const std::vector<std::string>& names) {
    std::vector<LxFeatureInfo> features(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        device.TakeTransferError();
        const LxResult result =
            LxFeatureInfo::Describe(*device.GetParameters(), LxString(names[i].c_str()), features[i]);
        if (!result.IsOK())
            return Failure(result);
        if (!features[i].value.error.IsEmpty()) {
            const LxResult transfer = device.TakeTransferError();
            return Failure(transfer.IsOK() ? LxResult(LxResultCode::GENAPI_EXCEPTION, features[i].value.error)
                                           : transfer,
                           names[i] + ": ");
        }
    }
    PrintJson(FeatureListJson(features));
    return 0;
}

}  // namespace

int RunGet(Session& session, const std::vector<std::string>& args) {
    if (args.empty())
        return UsageError("get", "expected at least one feature name");
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    // The features named are read ahead together, in one read batch.
    LxGenReadBatch batch(*device->GetParameters());
    if (args.size() > 1) {
        LxStringList names;
        for (const std::string& name : args)
            names.Add(LxString(name.c_str()));
        device->GetParameters()->Prefetch(names);
    }
    if (JsonOutput())
        return PrintFeaturesJson(*device, args);
    int status = 0;
    for (const std::string& name : args) {
        LxGenParameter* parameter = Find(*device, name);
        if (!parameter) {
            status = 1;
            continue;
        }
        LxString value;
        LxResult result = parameter->ToString(value);
        if (result.IsOK())
            std::cout << value.str() << '\n';
        status |= Report(name, result);
    }
    return status;
}

bool IsAssignment(const std::string& item) {
    return item.find('=') != std::string::npos && item.front() != '=';
}

int SetFeatures(LxDevice& device, const std::vector<std::string>& assignments) {
    int status = 0;
    for (const std::string& item : assignments) {
        const size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        LxGenParameter* parameter = Find(device, name);
        if (!parameter) {
            status = 1;
            continue;
        }
        status |= Report(name, parameter->FromString(LxString(item.substr(equals + 1).c_str())));
    }
    return status;
}

int RunSet(Session& session, const std::vector<std::string>& args) {
    if (args.empty())
        return UsageError("set", "expected at least one NAME=VALUE");
    for (const std::string& item : args) {
        if (!IsAssignment(item))
            return UsageError("set", "expected NAME=VALUE, not '" + item + "'");
    }
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    return SetFeatures(*device, args);
}

int RunExec(Session& session, const std::vector<std::string>& args) {
    if (args.size() != 1)
        return UsageError("exec", "expected one command name");
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    LxGenParameter* parameter = Find(*device, args[0]);
    if (!parameter)
        return 1;
    LxGenCommand* command = dynamic_cast<LxGenCommand*>(parameter);
    if (!command)
        return Failure(args[0] + " is a feature of kind " + LxFeatureKindName(*parameter) +
                       ", not a command");
    return Report(args[0], command->Execute());
}

}  // namespace LxTool
