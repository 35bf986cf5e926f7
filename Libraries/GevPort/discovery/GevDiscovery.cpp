#include "GevDiscovery.h"

#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "Gvcp.h"
#include "LxGevResultCodes.h"
#include "LxResultCodes.h"
#include "UdpSocket.h"

namespace LxGevPortLib {

namespace {
using QoUtilsLib::Result;

constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFFu;

uint16_t NextDiscoveryId() {
    static std::atomic<uint16_t> last{0};
    uint16_t id = ++last;
    return id ? id : ++last;
}

std::string InterfaceName(unsigned index) {
    char name[IF_NAMESIZE] = {};
    return index && ::if_indextoname(index, name) ? std::string(name) : std::string();
}
}  // namespace

Result BroadcastTargets(const std::vector<NetworkInterface>& interfaces, const std::string& interfaceName,
                        std::vector<DiscoveryTarget>& targets) {
    targets.clear();
    bool named = false;
    for (const NetworkInterface& item : interfaces) {
        if (!interfaceName.empty()) {
            if (item.name != interfaceName)
                continue;
            named = true;
            if (!item.up)
                return Result(LxResultCode::NOT_SUPPORTED, "Interface '%s' is down", interfaceName.c_str());
            if (item.loopback || !item.canBroadcast)
                return Result(LxResultCode::NOT_SUPPORTED, "Interface '%s' cannot broadcast",
                              interfaceName.c_str());
        } else if (!item.up || item.loopback || !item.canBroadcast) {
            continue;
        }
        // An interface with several addresses is still asked once.
        const bool listed = std::any_of(targets.begin(), targets.end(), [&](const DiscoveryTarget& target) {
            return target.interfaceIndex == item.index;
        });
        if (listed)
            continue;
        DiscoveryTarget target;
        target.destination = kLimitedBroadcast;
        target.port = Gvcp::kDevicePort;
        target.broadcast = true;
        target.interfaceIndex = item.index;
        target.interfaceName = item.name;
        targets.push_back(target);
    }
    if (!interfaceName.empty() && !named)
        return Result(LxResultCode::NOT_FOUND, "No network interface is named '%s'", interfaceName.c_str());
    return Result();
}

bool AcceptDiscoveryAnswer(const uint8_t* data, size_t size, uint16_t requestId, uint32_t source,
                           const std::string& interfaceName, std::vector<LxGevDeviceInfo>& devices) {
    Gvcp::Ack ack;
    if (!Gvcp::ParseAck(data, size, ack) || ack.message != Gvcp::DISCOVERY_ACK || ack.ackId != requestId ||
        ack.status != Gvcp::STATUS_SUCCESS)
        return false;
    LxGevDeviceInfo info;
    if (!Gvcp::ParseDiscoveryAck(ack, info))
        return false;
    if (info.address == "0.0.0.0")
        info.address = Gvcp::AddressText(source);
    info.interfaceName = interfaceName;
    // A device reached through several interfaces, or answering a resent command, counts once.
    for (const LxGevDeviceInfo& known : devices)
        if (known.address == info.address && known.macAddress == info.macAddress)
            return false;
    devices.push_back(info);
    return true;
}

Result RunDiscovery(const std::vector<DiscoveryTarget>& targets, int timeoutMilliseconds, bool stopAtFirst,
                    std::vector<LxGevDeviceInfo>& devices) {
    devices.clear();
    if (targets.empty())
        return Result();
    UdpSocket socket;
    if (!socket.Open())
        return Result(LxGevResultCode::NETWORK_ERROR, "%s", socket.Error().c_str());
    const bool broadcast = std::any_of(targets.begin(), targets.end(),
                                       [](const DiscoveryTarget& target) { return target.broadcast; });
    if (broadcast && !socket.EnableBroadcast())
        return Result(LxGevResultCode::NETWORK_ERROR, "%s", socket.Error().c_str());
    const uint16_t requestId = NextDiscoveryId();
    // A device outside our subnet cannot answer directly; a broadcast lets it answer by broadcast.
    const std::vector<uint8_t> command = Gvcp::DiscoveryCommand(requestId, broadcast);
    std::string failures;
    size_t sent = 0;
    for (const DiscoveryTarget& target : targets) {
        if (socket.SendTo(target.destination, target.port, command.data(), command.size(),
                          target.broadcast ? target.interfaceIndex : 0))
            ++sent;
        else
            failures += (failures.empty() ? "" : "; ") +
                        (target.interfaceName.empty() ? Gvcp::AddressText(target.destination)
                                                      : target.interfaceName) +
                        ": " + socket.Error();
    }
    if (sent == 0)
        return Result(LxGevResultCode::NETWORK_ERROR, "The discovery could not be sent: %s",
                      failures.c_str());

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMilliseconds));
    std::vector<uint8_t> buffer(2048);
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            break;
        UdpSocket::Datagram datagram;
        const int wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        const UdpSocket::Wait outcome = socket.Receive(buffer.data(), buffer.size(), wait, datagram);
        if (outcome == UdpSocket::Wait::Failed)
            return Result(LxGevResultCode::NETWORK_ERROR, "%s", socket.Error().c_str());
        if (outcome == UdpSocket::Wait::TimedOut || datagram.truncated)
            continue;
        if (AcceptDiscoveryAnswer(buffer.data(), datagram.size, requestId, datagram.address,
                                  InterfaceName(datagram.interfaceIndex), devices) &&
            stopAtFirst)
            break;
    }
    return Result();
}

}  // namespace LxGevPortLib
