#pragma once

#include <cstdint>
#include <string>

#include "LxGevStream.h"
#include "LxResult.h"
#include "StreamSocket.h"

class LxGevPort;
class LxGenParameterArray;

namespace LxGevStreamLib {

// What a channel was set up with.
struct ChannelSetup {
    uint32_t packetSize = 0;
    uint16_t sourcePort = 0;  // 0 when the camera does not tell
    bool extendedIds = false;
    bool canResend = false;
    uint64_t timestampFrequency = 0;
};

// One stream channel of a camera, reached by its features where the description has them and
// by the bootstrap registers otherwise.
class StreamChannel {
public:
    StreamChannel(LxGevPort& port, LxGenParameterArray* parameters, uint32_t channel);

    // Checks the channel exists, points it at the socket's port on localAddress, negotiates the
    // packet size (pathMtu bounds it) and sets the delay.
    LxResult Configure(StreamSocket& socket, uint32_t cameraAddress, uint32_t localAddress, uint32_t pathMtu,
                       const LxGevStreamOptions& options, ChannelSetup& setup);
    // Closes the channel: a host port of 0 stops the camera sending.
    LxResult Release();

    // The integer feature when the description has it, else the register; found tells whether
    // the feature was there.
    LxResult Read(const char* feature, uint32_t address, int64_t& value, bool* found = nullptr);
    LxResult Write(const char* feature, uint32_t address, int64_t value);

private:
    uint32_t NegotiatePacketSize(StreamSocket& socket, uint32_t cameraAddress, uint32_t pathMtu,
                                 const LxGevStreamOptions& options, uint32_t flags, uint32_t current);
    bool Probe(StreamSocket& socket, uint32_t cameraAddress, uint32_t flags, uint32_t size);
    LxResult SelectChannel();

    LxGevPort& m_port;
    LxGenParameterArray* m_parameters;
    uint32_t m_channel;
};

}  // namespace LxGevStreamLib
