#pragma once

// A datagram put into a receiver's message as recvmmsg puts it: its bytes scattered over the
// message's buffers in order (cut where they end, with MSG_TRUNC), its length and its source.
#include "RingDatagram.h"

namespace GevStreamTest {

inline void Receive(mmsghdr& received, const uint8_t* datagram, size_t length, uint32_t address,
                    uint16_t port) {
    LxGevStreamLib::ScatterDatagram(received, datagram, length, address, port);
}

}  // namespace GevStreamTest
