#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LxGevDeviceInfo.h"
#include "NetworkInterfaces.h"
#include "QoUtilsLib/Result.h"

namespace LxGevPortLib {

// Where one DISCOVERY command goes; addresses in host order.
struct DiscoveryTarget {
    uint32_t destination = 0;
    uint16_t port = 0;
    bool broadcast = false;
    unsigned interfaceIndex = 0;  // for a broadcast, the interface it leaves by
    std::string interfaceName;
};

// One limited broadcast per interface that is up and can broadcast, loopback aside, or for the
// one named (NOT_FOUND when no interface has that name, NOT_SUPPORTED when it is down or cannot
// broadcast).
QoUtilsLib::Result BroadcastTargets(const std::vector<NetworkInterface>& interfaces,
                                    const std::string& interfaceName, std::vector<DiscoveryTarget>& targets);

// Adds the device of a DISCOVERY_ACK to requestId (source: where the datagram came from, the
// device's address when its answer leaves that out); false for any other datagram, and for a
// device already listed.
bool AcceptDiscoveryAnswer(const uint8_t* data, size_t size, uint16_t requestId, uint32_t source,
                           const std::string& interfaceName, std::vector<LxGevDeviceInfo>& devices);

// Sends one DISCOVERY to every target and gathers the answers until the time-out, or until the
// first answer when stopAtFirst.
QoUtilsLib::Result RunDiscovery(const std::vector<DiscoveryTarget>& targets, int timeoutMilliseconds,
                                bool stopAtFirst, std::vector<LxGevDeviceInfo>& devices);

}  // namespace LxGevPortLib
