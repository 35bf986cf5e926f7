#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LxGevPortLib {

// One IPv4 address of a local network interface; addresses in host order.
struct NetworkInterface {
    std::string name;
    unsigned index = 0;
    uint32_t address = 0;
    uint32_t netmask = 0;
    uint32_t broadcast = 0;  // the subnet's broadcast address, 0 without one
    bool up = false;
    bool loopback = false;
    bool canBroadcast = false;
};

// The IPv4 addresses of the machine's interfaces; false (with the reason) when they cannot be listed.
bool ListNetworkInterfaces(std::vector<NetworkInterface>& interfaces, std::string& error);

// Whether sending to the address would reach more than one host: the limited broadcast, a
// multicast group, or the broadcast address of a local subnet.
bool IsBroadcastOrMulticast(uint32_t address);

}  // namespace LxGevPortLib
