#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "LxGevDeviceInfo.h"
#include "LxGevResultCodes.h"
#include "LxResult.h"
#include "LxString.h"

// Finds GigE Vision devices with the control protocol's DISCOVERY command.
class LX_EXPORT LxGevDiscovery {
public:
    // Broadcasts out of every IPv4 interface that is up and can broadcast (loopback aside) and
    // lists every device that answers within the time-out; OK with an empty list when none does.
    static LxResult Discover(std::vector<LxGevDeviceInfo>& devices, uint32_t timeoutMs = 1000);
    // The same out of one interface, named as the system names it ("eth0"): NOT_FOUND for an
    // unknown name, NOT_SUPPORTED for an interface that is down or cannot broadcast.
    static LxResult DiscoverOnInterface(const LxString& interfaceName, std::vector<LxGevDeviceInfo>& devices,
                                        uint32_t timeoutMs = 1000);
    // Asks the device at one address (dotted IPv4) only; TIMEOUT when it does not answer.
    static LxResult DiscoverAddress(const LxString& address, LxGevDeviceInfo& device,
                                    uint32_t timeoutMs = 1000, uint16_t devicePort = 3956);
};
