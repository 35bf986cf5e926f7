#pragma once

// What the tests of the port against the scripted device share: options that keep them fast,
// the names the port gives the device, and views of what the device received.
#include <cstdint>
#include <string>

#include "CaseNames.h"
#include "GvcpPeer.h"
#include "LxGevPort.h"
#include "LxResult.h"

namespace GevTest {

inline LxGevPortOptions Options(const GvcpPeer& peer, uint32_t answerMs = 100, uint32_t attempts = 2) {
    LxGevPortOptions options;
    options.devicePort = peer.Port();
    options.answerTimeoutMs = answerMs;
    options.attempts = attempts;
    return options;
}

// The device as the port's messages name it.
inline std::string Device(const GvcpPeer& peer) {
    return "127.0.0.1:" + std::to_string(peer.Port());
}

inline bool IsReadOf(const GvcpPeer::Command& command, uint32_t address) {
    return command.message == 0x0080 && command.payload.size() >= 4 &&
           Get32(command.payload.data()) == address;
}

inline bool IsWriteOf(const GvcpPeer::Command& command, uint32_t address) {
    return command.message == 0x0082 && command.payload.size() >= 8 &&
           Get32(command.payload.data()) == address;
}

// Heartbeats: reads of the privilege register.
inline size_t Beats(const GvcpPeer& peer) {
    size_t beats = 0;
    for (const GvcpPeer::Command& command : peer.Received())
        beats += IsReadOf(command, GvcpPeer::kPrivilege);
    return beats;
}

inline std::string Text(const LxResult& result) {
    return result.GetDescription().str();
}

using LxTest::CaseName;
using LxTest::NamedAfterCase;

}  // namespace GevTest
