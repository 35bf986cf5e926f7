// lxgenicam discover: GigE Vision devices on the network.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"
#include "JsonOutput.h"
#include "LxGev.h"

namespace LxTool {

int RunDiscover(Session&, const std::vector<std::string>& args) {
    std::string address, interfaceName;
    uint32_t timeout = 1000;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--address" && hasValue) {
            address = args[++i];
        } else if (args[i] == "--interface" && hasValue) {
            interfaceName = args[++i];
        } else if (args[i] == "--timeout" && hasValue) {
            try {
                const long value = std::stol(args[++i]);
                if (value <= 0 || value > 600000)
                    throw std::out_of_range("timeout");
                timeout = static_cast<uint32_t>(value);
            } catch (const std::exception&) {
                return UsageError("discover", "the time-out must be 1 to 600000 milliseconds");
            }
        } else {
            return UsageError("discover", "unexpected argument '" + args[i] + "'");
        }
    }
    if (!address.empty() && !interfaceName.empty())
        return UsageError("discover", "give either --address or --interface");
    std::vector<LxGevDeviceInfo> devices;
    LxResult result;
    if (!address.empty()) {
        LxGevDeviceInfo device;
        result = LxGevDiscovery::DiscoverAddress(LxString(address.c_str()), device, timeout);
        if (result.IsOK())
            devices.push_back(device);
    } else if (!interfaceName.empty()) {
        result = LxGevDiscovery::DiscoverOnInterface(LxString(interfaceName.c_str()), devices, timeout);
    } else {
        result = LxGevDiscovery::Discover(devices, timeout);
    }
    if (!result.IsOK())
        return Failure(result);
    if (JsonOutput()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const LxGevDeviceInfo& device : devices) {
            list.push_back({{"address", device.address.str()},
                            {"mac_address", device.macAddress.str()},
                            {"vendor_name", device.vendorName.str()},
                            {"model_name", device.modelName.str()},
                            {"serial_number", device.serialNumber.str()},
                            {"user_defined_name", device.userDefinedName.str()}});
        }
        PrintJson(JsonText(list));
        return 0;
    }
    std::vector<std::vector<std::string>> rows{{"ADDRESS", "MAC", "VENDOR", "MODEL", "SERIAL", "USER NAME"}};
    for (const LxGevDeviceInfo& device : devices) {
        rows.push_back({device.address.str(), device.macAddress.str(), device.vendorName.str(),
                        device.modelName.str(), device.serialNumber.str(), device.userDefinedName.str()});
    }
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows) {
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t column = 0; column < row.size(); ++column)
            line +=
                row[column] +
                (column + 1 < row.size() ? std::string(widths[column] - row[column].size() + 2, ' ') : "");
        std::cout << line << '\n';
    }
    return 0;
}

}  // namespace LxTool
