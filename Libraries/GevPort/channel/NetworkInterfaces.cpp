#include "NetworkInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <system_error>

namespace LxGevPortLib {

bool ListNetworkInterfaces(std::vector<NetworkInterface>& interfaces, std::string& error) {
    interfaces.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        error = "Cannot list the network interfaces: " + std::system_category().message(errno);
        return false;
    }
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        NetworkInterface item;
        item.name = entry->ifa_name ? entry->ifa_name : "";
        item.index = ::if_nametoindex(item.name.c_str());
        item.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if (entry->ifa_netmask)
            item.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        item.up = (entry->ifa_flags & IFF_UP) != 0;
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        item.canBroadcast = (entry->ifa_flags & IFF_BROADCAST) != 0;
        if (item.canBroadcast && entry->ifa_broadaddr)
            item.broadcast =
                ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr);
        interfaces.push_back(item);
    }
    ::freeifaddrs(list);
    return true;
}

bool IsBroadcastOrMulticast(uint32_t address) {
    if (address == 0xFFFFFFFFu || (address >> 28) == 0xE)
        return true;
    std::vector<NetworkInterface> interfaces;
    std::string error;
    if (!ListNetworkInterfaces(interfaces, error))
        return false;
    for (const NetworkInterface& item : interfaces)
        if (item.canBroadcast && item.broadcast != 0 && item.broadcast == address)
            return true;
    return false;
}

}  // namespace LxGevPortLib
