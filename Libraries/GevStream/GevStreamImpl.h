#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "GvspReceiver.h"
#include "LxGevStream.h"
#include "StreamChannel.h"

namespace QoUtilsLib {
class Logger;
}

namespace LxGevStreamLib {

// The state behind LxGevStream: the channel on the camera, the receiver, the acquisition and the
// thread that feeds a callback.
class GevStreamImpl {
public:
    GevStreamImpl();
    ~GevStreamImpl();

    LxResult Open(LxGevPort* port, LxGenParameterArray* parameters, const LxGevStreamOptions& options);
    LxResult Close();
    bool IsOpen() const { return m_channel != nullptr; }
    LxResult Start();
    LxResult Stop();
    bool IsStarted() const { return m_started; }
    LxResult Grab(std::shared_ptr<LxFrame>& frame, uint32_t timeoutMs);
    LxResult SetCallback(LxGevStream::Callback callback);
    void Interrupt() { m_receiver.Interrupt(); }
    LxGevStreamStatistics Statistics() const;
    uint32_t PacketSize() const { return m_setup.packetSize; }
    uint16_t LocalPort() const { return m_localPort; }
    uint64_t TimestampFrequency() const { return m_setup.timestampFrequency; }
    LxGevStreamOptions::ReceivePath ReceivePath() const;

private:
    LxResult OpenReceivePath(const LxGevStreamOptions& options, uint32_t camera);
    LxResult BufferSize(const LxGevStreamOptions& options, uint64_t& size) const;
    void EndCallback();
    void Log(int level, int line, const char* function, const std::string& message) const;

    GvspReceiver m_receiver;
    std::unique_ptr<StreamChannel> m_channel;
    LxGevPort* m_port = nullptr;
    LxGenParameterArray* m_parameters = nullptr;
    ChannelSetup m_setup;
    uint16_t m_localPort = 0;
    std::string m_camera;
    std::atomic<bool> m_started{false};

    std::mutex m_callbackMutex;
    std::thread m_callbackThread;
    std::atomic<bool> m_callbackStop{false};
    QoUtilsLib::Logger* m_logger = nullptr;
};

}  // namespace LxGevStreamLib
