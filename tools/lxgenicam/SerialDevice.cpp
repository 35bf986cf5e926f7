#include "SerialDevice.h"

#include <iostream>

namespace LxTool {

std::string SerialPortId(const std::string& option) {
    const size_t colon = option.rfind(':');
    if (colon == std::string::npos || colon + 1 == option.size() ||
        option.find_first_not_of("0123456789", colon + 1) != std::string::npos)
        return option;
    return option.substr(0, colon) + "@" + option.substr(colon + 1);
}

bool SerialDevice::Open(const std::string& option) {
    const auto failed = [&](const LxResult& result) {
        std::cerr << "lxgenicam: cannot open the Camera Link device on " << option << ": "
                  << result.GetDescription().str() << '\n';
        return false;
    };
    LxResult result = m_array.Connect(LxString(SerialPortId(option).c_str()), LxString(""));
    if (!result.IsOK())
        return failed(result);
    LxStringList xmlIds;
    result = m_array.GetXMLIDs(xmlIds);
    if (!result.IsOK())
        return failed(result);
    if (xmlIds.GetSize() == 0) {
        std::cerr << "lxgenicam: the Camera Link device on " << option << " lists no description\n";
        return false;
    }
    result = m_array.Build(xmlIds[0]);
    return result.IsOK() || failed(result);
}

bool SerialDevice::Description(std::vector<uint8_t>&) {
    std::cerr << "lxgenicam: the description of a Camera Link device is not kept once it is built\n";
    return false;
}

}  // namespace LxTool
