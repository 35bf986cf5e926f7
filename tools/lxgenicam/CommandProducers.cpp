// lxgenicam producers: the GenTL producers found, what each says of itself or why it does not
// load, and with --devices the devices each lists.
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"
#include "LxGenTL.h"
#include "TableOutput.h"

namespace LxTool {

int RunProducers(Session&, const std::vector<std::string>& args) {
    LxStringList folders;
    bool withDevices = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--path" && i + 1 < args.size())
            folders.Add(args[++i]);
        else if (args[i] == "--devices")
            withDevices = true;
        else
            return UsageError("producers", "unexpected argument '" + args[i] + "'");
    }
    const LxStringList files = LxGenTLProducerFiles::Find(folders);
    if (files.GetSize() == 0) {
        std::string searched;
        for (const LxString& folder : LxGenTLProducerFiles::SearchFolders(folders))
            searched += (searched.empty() ? "" : ":") + folder.str();
        std::cout << "no GenTL producer (.cti) in " << (searched.empty() ? "any folder" : searched)
                  << "; GENICAM_GENTL64_PATH lists the folders to search\n";
        return 0;
    }
    std::vector<std::vector<std::string>> producers{
        {"PRODUCER", "VENDOR", "MODEL", "VERSION", "TL TYPE", "GENTL", "ERROR"}};
    std::vector<std::vector<std::string>> devices{
        {"PRODUCER", "DEVICE", "VENDOR", "MODEL", "SERIAL", "USER NAME", "ACCESS"}};
    for (const LxString& file : files) {
        LxGenTLProducer producer;
        const LxResult opened = producer.Open(file);
        if (!opened.IsOK()) {
            producers.push_back({file.str(), "", "", "", "", "", opened.GetDescription().str()});
            continue;
        }
        const LxGenTLProducerInfo& info = producer.GetInfo();
        std::string version;
        if (info.genTLMajor || info.genTLMinor)
            version = std::to_string(info.genTLMajor) + "." + std::to_string(info.genTLMinor);
        std::vector<LxGenTLDeviceInfo> listed;
        const LxResult list = withDevices ? producer.ListDevices(listed) : LxResult();
        producers.push_back({file.str(), info.vendor.str(), info.model.str(), info.version.str(),
                             info.tlType.str(), version, list.IsOK() ? "" : list.GetDescription().str()});
        for (const LxGenTLDeviceInfo& device : listed) {
            devices.push_back({file.str(), device.id.str(), device.vendor.str(), device.model.str(),
                               device.serialNumber.str(), device.userName.str(), device.accessStatus.str()});
        }
    }
    PrintTable(std::cout, producers);
    if (withDevices) {
        std::cout << '\n';
        PrintTable(std::cout, devices);
    }
    return 0;
}

}  // namespace LxTool
