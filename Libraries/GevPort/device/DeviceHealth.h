#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "QoUtilsLib/Result.h"

namespace LxGevPortLib {

// What a port knows of its device since it opened: that it answers, that it stopped answering
// (a command went unanswered through every attempt), or that the control the port held is lost.
// The refusal given for the last two is kept for what follows. Safe to use from any thread.
class DeviceHealth {
public:
    enum State { kAnswering, kSilent, kLost };

    State Get() const { return static_cast<State>(m_state.load()); }
    // Answering again, with no refusal and no loss left to report: for a port that opens.
    void Reset();
    // The refusal of a port that is not answering; OK while it is.
    QoUtilsLib::Result Refusal() const;
    // From answering only; true when this call made the change.
    bool FallSilent(const QoUtilsLib::Result& refusal);
    // From silent back to answering.
    void Recover();
    // From any state but lost; true when this call made the change. The loss is then reported
    // once, by the next ReportLoss.
    bool LoseControl(const QoUtilsLib::Result& refusal);
    // Calls the loss handler for a loss not yet reported. Callers call it outside their own locks,
    // since the handler may take others (a node map's).
    void ReportLoss();
    // Returns once a call of the handler under way has ended.
    void SetLossHandler(std::function<void()> handler);

private:
    std::atomic<int> m_state{kAnswering};
    mutable std::mutex m_mutex;
    QoUtilsLib::Result m_refusal;
    bool m_lossToReport = false;
    std::mutex m_handlerMutex;  // held while the handler runs
    std::function<void()> m_handler;
};

}  // namespace LxGevPortLib
