#include "SerialDevice.h"

namespace LxDevicesLib {

std::string SerialPortId(const std::string& line) {
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos || colon + 1 == line.size() ||
        line.find_first_not_of("0123456789", colon + 1) != std::string::npos)
        return line;
    return line.substr(0, colon) + "@" + line.substr(colon + 1);
}

LxResult SerialDevice::Open(const LxDeviceSource& source) {
    const std::string line = source.serialLine.str();
    if (line.empty())
        return LxResult(LxResultCode::INVALID_PARAMETER, "no serial port given");
    const auto failed = [&](const LxResult& result) {
        return LxResult(
            result.GetCode(), result.GetSecondCode(),
            "cannot open the Camera Link device on " + line + ": " + result.GetDescription().str());
    };
    LxResult result = m_array.Connect(LxString(SerialPortId(line)), LxString(""));
    if (!result.IsOK())
        return failed(result);
    LxStringList xmlIds;
    result = m_array.GetXMLIDs(xmlIds);
    if (!result.IsOK())
        return failed(result);
    if (xmlIds.GetSize() == 0)
        return LxResult(LxResultCode::NOT_FOUND,
                        "the Camera Link device on " + line + " lists no description");
    result = m_array.Build(xmlIds[0]);
    return result.IsOK() ? result : failed(result);
}

LxResult SerialDevice::Description(std::vector<uint8_t>&) {
    return LxResult(LxResultCode::NOT_SUPPORTED,
                    "the description of a Camera Link device is not kept once it is built");
}

}  // namespace LxDevicesLib
