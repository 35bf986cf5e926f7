#include "StreamChannel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Gvsp.h"
#include "LxGenParameterArray.h"
#include "LxGevPort.h"
#include "LxResultCodes.h"

namespace LxGevStreamLib {

namespace {
// How long a fired test packet may take to come back.
constexpr int kTestPacketWaitMs = 150;
// A GigE Vision device takes packets of at least this size; the search goes no lower.
constexpr uint32_t kSmallestPacket = 576;
constexpr uint32_t kLargestPacket = 0xFFFF;

LxResult Failed(const LxResult& cause, const std::string& what) {
    return LxResult(cause.GetCode(), cause.GetSecondCode(),
                    LxString(what + ": " + cause.GetDescription().str()));
}
}  // namespace

StreamChannel::StreamChannel(LxGevPort& port, LxGenParameterArray* parameters, uint32_t channel)
    : m_port(port), m_parameters(parameters), m_channel(channel) {}

LxResult StreamChannel::SelectChannel() {
    if (!m_parameters || !m_parameters->GetInteger("GevStreamChannelSelector"))
        return LxResult();
    return m_parameters->SetIntegerValue("GevStreamChannelSelector", m_channel);
}

LxResult StreamChannel::Read(const char* feature, uint32_t address, int64_t& value, bool* found) {
    LxGenInteger* integer = m_parameters && feature ? m_parameters->GetInteger(feature) : nullptr;
    if (found)
        *found = integer != nullptr;
    if (integer && integer->IsReadable()) {
        LxResult selected = SelectChannel();
        return selected.IsOK() ? integer->GetValue(value) : selected;
    }
    uint32_t word = 0;
    LxResult result = m_port.ReadRegister(address, word);
    if (result.IsOK())
        value = word;
    return result;
}

LxResult StreamChannel::Write(const char* feature, uint32_t address, int64_t value) {
    LxGenInteger* integer = m_parameters && feature ? m_parameters->GetInteger(feature) : nullptr;
    if (integer && integer->IsWritable()) {
        LxResult selected = SelectChannel();
        return selected.IsOK() ? integer->SetValue(value) : selected;
    }
    return m_port.WriteRegister(address, static_cast<uint32_t>(value));
}

bool StreamChannel::Probe(StreamSocket& socket, uint32_t cameraAddress, uint32_t flags, uint32_t size) {
    std::vector<uint8_t> buffer(kLargestPacket);
    uint32_t from = 0;
    uint16_t port = 0;
    size_t received = 0;
    while (socket.ReceiveOne(buffer.data(), buffer.size(), 0, from, port, received) ==
           StreamSocket::Wait::Readable) {
    }
    const uint32_t value = (flags & ~StreamRegister::kPacketSizeMask) | StreamRegister::kFireTestPacket |
                           StreamRegister::kDoNotFragment | size;
    if (!m_port.WriteRegister(StreamRegister::PacketSize(m_channel), value).IsOK())
        return false;
    for (;;) {
        if (socket.ReceiveOne(buffer.data(), buffer.size(), kTestPacketWaitMs, from, port, received) !=
            StreamSocket::Wait::Readable)
            return false;
        // The test packet fills the size asked for, whatever header the camera puts in it.
        if (from == cameraAddress && received + Gvsp::kIpUdpHeaders + Gvsp::kExtendedHeaderSize >= size)
            return true;
    }
}

uint32_t StreamChannel::NegotiatePacketSize(StreamSocket& socket, uint32_t cameraAddress, uint32_t pathMtu,
                                            const LxGevStreamOptions& options, uint32_t flags,
                                            uint32_t current) {
    uint32_t upper = std::min(pathMtu ? pathMtu : 1500, kLargestPacket);
    if (options.maxPacketSize)
        upper = std::min(upper, options.maxPacketSize);
    int64_t increment = 4, minimum = kSmallestPacket, maximum = kLargestPacket;
    if (LxGenInteger* feature = m_parameters ? m_parameters->GetInteger("GevSCPSPacketSize") : nullptr) {
        if (SelectChannel().IsOK()) {
            feature->GetMin(minimum);
            feature->GetMax(maximum);
            feature->GetIncrement(increment);
        }
    }
    increment = std::max<int64_t>(increment, 1);
    const auto fit = [&](int64_t size) {
        size = std::min<int64_t>(std::max<int64_t>(size, minimum), maximum);
        return static_cast<uint32_t>(size - (size - minimum) % increment);
    };
    upper = fit(upper);
    // With test packets: the largest that arrives, by halving the space between a size that did
    // and one that did not.
    if (Probe(socket, cameraAddress, flags, upper))
        return upper;
    uint32_t good = fit(std::min(current ? current : kSmallestPacket, upper));
    if (good < upper && Probe(socket, cameraAddress, flags, good)) {
        uint32_t bad = upper;
        while (bad - good > std::max<uint32_t>(static_cast<uint32_t>(increment), 64)) {
            const uint32_t middle = fit(good + (bad - good) / 2);
            if (middle <= good || middle >= bad)
                break;
            if (Probe(socket, cameraAddress, flags, middle))
                good = middle;
            else
                bad = middle;
        }
        return good;
    }
    // No test packets: the link's largest, if the camera takes it, else its own value.
    return upper;
}

LxResult StreamChannel::Configure(StreamSocket& socket, uint32_t cameraAddress, uint32_t localAddress,
                                  uint32_t pathMtu, const LxGevStreamOptions& options, ChannelSetup& setup) {
    uint32_t channels = 1;
    if (m_port.ReadRegister(StreamRegister::kStreamChannelCount, channels).IsOK() && m_channel >= channels)
        return LxResult(LxResultCode::NOT_SUPPORTED,
                        LxString(m_port.GetAddress().str() + " has " + std::to_string(channels) +
                                 " stream channel(s), not channel " + std::to_string(m_channel)));
    LxResult result = Write("GevSCDA", StreamRegister::DestinationAddress(m_channel), localAddress);
    if (result.IsOK())
        result = Write("GevSCPHostPort", StreamRegister::Port(m_channel), socket.LocalPort());
    if (!result.IsOK())
        return Failed(result, "Cannot point stream channel " + std::to_string(m_channel) + " at this host");

    uint32_t scps = 0;
    result = m_port.ReadRegister(StreamRegister::PacketSize(m_channel), scps);
    if (!result.IsOK())
        return Failed(result, "Cannot read the packet size of stream channel " + std::to_string(m_channel));
    const uint32_t flags = scps & ~(StreamRegister::kPacketSizeMask | StreamRegister::kFireTestPacket);
    const uint32_t current = scps & StreamRegister::kPacketSizeMask;
    const uint32_t wanted =
        options.packetSize ? options.packetSize
                           : NegotiatePacketSize(socket, cameraAddress, pathMtu, options, flags, current);
    // The final size through the feature, so that the node map knows it.
    if (LxGenInteger* feature = m_parameters ? m_parameters->GetInteger("GevSCPSPacketSize") : nullptr) {
        LxResult selected = SelectChannel();
        result = selected.IsOK() ? feature->SetValue(wanted) : selected;
        // The probes went round the node map: what it keeps of the register is stale.
        m_parameters->InvalidateCache();
    } else {
        result = m_port.WriteRegister(StreamRegister::PacketSize(m_channel), flags | wanted);
    }
    if (!result.IsOK() && options.packetSize)
        return Failed(result, "Stream channel " + std::to_string(m_channel) + " refuses a packet size of " +
                                  std::to_string(options.packetSize));
    if (!result.IsOK())  // the camera's own value, then
        m_port.WriteRegister(StreamRegister::PacketSize(m_channel), flags | current);
    if (!m_port.ReadRegister(StreamRegister::PacketSize(m_channel), scps).IsOK())
        scps = flags | wanted;
    setup.packetSize = scps & StreamRegister::kPacketSizeMask;

    if (options.packetDelay >= 0) {
        result = Write("GevSCPD", StreamRegister::PacketDelay(m_channel), options.packetDelay);
        if (!result.IsOK())
            return Failed(result,
                          "Cannot set the packet delay of stream channel " + std::to_string(m_channel));
    }
    int64_t value = 0;
    setup.sourcePort = Read("GevSCSP", StreamRegister::SourcePort(m_channel), value).IsOK()
                           ? static_cast<uint16_t>(value & 0xFFFF)
                           : 0;
    uint32_t word = 0;
    setup.extendedIds = m_port.ReadRegister(StreamRegister::kGvspConfiguration, word).IsOK() &&
                        (word & StreamRegister::kGvspExtendedIds);
    setup.canResend = (m_port.GetCapabilities() & StreamRegister::kCapabilityPacketResend) != 0;
    uint32_t high = 0, low = 0;
    if (m_port.ReadRegister(StreamRegister::kTimestampFrequencyHigh, high).IsOK() &&
        m_port.ReadRegister(StreamRegister::kTimestampFrequencyLow, low).IsOK())
        setup.timestampFrequency = static_cast<uint64_t>(high) << 32 | low;
    return LxResult();
}

LxResult StreamChannel::Release() {
    return Write("GevSCPHostPort", StreamRegister::Port(m_channel), 0);
}

}  // namespace LxGevStreamLib
