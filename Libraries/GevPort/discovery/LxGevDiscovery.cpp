#include "LxGevDiscovery.h"

#include <arpa/inet.h>

#include "GevDiscovery.h"
#include "LxResultCodes.h"
#include "ResultConversion.h"

namespace {
using LxGenICamLib::ToLxResult;

int Milliseconds(uint32_t timeoutMs) {
    return static_cast<int>(std::min<uint32_t>(timeoutMs, 3600000));
}

LxResult Broadcast(const std::string& interfaceName, std::vector<LxGevDeviceInfo>& devices,
                   uint32_t timeoutMs) {
    devices.clear();
    std::vector<LxGevPortLib::NetworkInterface> interfaces;
    std::string error;
    if (!LxGevPortLib::ListNetworkInterfaces(interfaces, error))
        return LxResult(LxGevResultCode::NETWORK_ERROR, LxString(error));
    std::vector<LxGevPortLib::DiscoveryTarget> targets;
    const QoUtilsLib::Result planned = LxGevPortLib::BroadcastTargets(interfaces, interfaceName, targets);
    if (!planned.IsOK())
        return ToLxResult(planned);
    return ToLxResult(LxGevPortLib::RunDiscovery(targets, Milliseconds(timeoutMs), false, devices));
}
}  // namespace

LxResult LxGevDiscovery::Discover(std::vector<LxGevDeviceInfo>& devices, uint32_t timeoutMs) {
    return Broadcast(std::string(), devices, timeoutMs);
}

LxResult LxGevDiscovery::DiscoverOnInterface(const LxString& interfaceName,
                                             std::vector<LxGevDeviceInfo>& devices, uint32_t timeoutMs) {
    if (interfaceName.IsEmpty()) {
        devices.clear();
        return LxResult(LxResultCode::INVALID_PARAMETER, "No interface named");
    }
    return Broadcast(interfaceName.str(), devices, timeoutMs);
}

LxResult LxGevDiscovery::DiscoverAddress(const LxString& address, LxGevDeviceInfo& device, uint32_t timeoutMs,
                                         uint16_t devicePort) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.GetAscii(), &parsed) != 1)
        return LxResult(LxResultCode::INVALID_PARAMETER,
                        LxString("'" + address.str() + "' is no IPv4 address"));
    const uint32_t destination = ntohl(parsed.s_addr);
    // Sent to one address, the command must not turn into a broadcast.
    if (destination == 0 || LxGevPortLib::IsBroadcastOrMulticast(destination))
        return LxResult(LxResultCode::INVALID_PARAMETER,
                        LxString(address.str() + " is no address of a single device"));
    LxGevPortLib::DiscoveryTarget target;
    target.destination = destination;
    target.port = devicePort;
    std::vector<LxGevDeviceInfo> devices;
    const QoUtilsLib::Result result =
        LxGevPortLib::RunDiscovery({target}, Milliseconds(timeoutMs), true, devices);
    if (!result.IsOK())
        return ToLxResult(result);
    if (devices.empty())
        return LxResult(LxGevResultCode::TIMEOUT,
                        LxString("No device answered a discovery at " + address.str() + " within " +
                                 std::to_string(timeoutMs) + " ms"));
    device = devices.front();
    return LxResult();
}
