// lxgenicam grab: frames of the device's stream written to image files.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"
#include "JsonOutput.h"
#include "LxGevResultCodes.h"
#include "LxImage.h"

namespace LxTool {
namespace {

using Clock = std::chrono::steady_clock;

// The signal that asked the grab to stop (0: none), and the acquisition whose wait it ends.
volatile sig_atomic_t g_stopSignal = 0;
std::atomic<LxAcquisition*> g_acquisition{nullptr};
static_assert(std::atomic<LxAcquisition*>::is_always_lock_free, "read in a signal handler");

void OnStopSignal(int signal) {
    if (g_stopSignal) {
        // Asked twice: the default action, at once. The files written are complete anyway.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_stopSignal = signal;
    if (LxAcquisition* acquisition = g_acquisition.load())
        acquisition->Interrupt();
}

// SIGINT and SIGTERM stop the grab cleanly while it runs; the handlers of before come back after.
class StopSignals {
public:
    StopSignals() {
        g_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &m_interrupt);
        ::sigaction(SIGTERM, &action, &m_terminate);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &m_interrupt, nullptr);
        ::sigaction(SIGTERM, &m_terminate, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static bool Stopped() { return g_stopSignal != 0; }
    // As a shell reports a program ended by the signal.
    static int ExitCode() { return 128 + g_stopSignal; }

private:
    struct sigaction m_interrupt {};
    struct sigaction m_terminate {};
};

// The acquisition that a signal may interrupt while this object lives.
class Interruptible {
public:
    explicit Interruptible(LxAcquisition& acquisition) {
        g_acquisition = &acquisition;
        if (StopSignals::Stopped())
            acquisition.Interrupt();
    }
    ~Interruptible() { g_acquisition = nullptr; }
    Interruptible(const Interruptible&) = delete;
    Interruptible& operator=(const Interruptible&) = delete;
};

// File names of the frames: the pattern with one printf-style %d (flags 0 and a width allowed, as
// in %03d) taking the frame's index; %% is a percent sign.
class NamePattern {
public:
    bool Parse(const std::string& pattern, std::string& error) {
        m_prefix.clear();
        m_suffix.clear();
        m_hasNumber = false;
        std::string* part = &m_prefix;
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] != '%') {
                *part += pattern[i];
                continue;
            }
            if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
                *part += '%';
                ++i;
                continue;
            }
            size_t j = i + 1;
            m_zeros = j < pattern.size() && pattern[j] == '0';
            if (m_zeros)
                ++j;
            const size_t digits = j;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && j - digits < 2)
                ++j;
            m_width = j > digits ? std::stoi(pattern.substr(digits, j - digits)) : 0;
            if (j >= pattern.size() || pattern[j] != 'd' || m_hasNumber) {
                error = m_hasNumber ? "the file name pattern has more than one %d"
                                    : "the file name pattern may hold only %d (as in %03d) and %%";
                return false;
            }
            m_hasNumber = true;
            part = &m_suffix;
            i = j;
        }
        return true;
    }

    bool HasNumber() const { return m_hasNumber; }

    std::string Name(uint64_t index) const {
        if (!m_hasNumber)
            return m_prefix;
        std::string number = std::to_string(index);
        if (number.size() < static_cast<size_t>(m_width))
            number.insert(0, static_cast<size_t>(m_width) - number.size(), m_zeros ? '0' : ' ');
        return m_prefix + number + m_suffix;
    }

private:
    std::string m_prefix, m_suffix;
    bool m_hasNumber = false;
    bool m_zeros = false;
    int m_width = 0;
};

struct GrabOptions {
    uint64_t count = 1;
    std::string pattern = "frame%03d.png";
    NamePattern names;
    double timeoutSeconds = 5.0;
    std::vector<std::string> assignments;
};

bool ParseCount(const std::string& text, uint64_t& count) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12)
        return false;
    count = std::stoull(text);
    return count > 0;
}

bool ParseSeconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(seconds) && seconds > 0 && seconds <= 86400;
}

int ParseGrab(const std::vector<std::string>& args, GrabOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool valued = arg == "-n" || arg == "-o" || arg == "--timeout";
        if (valued && i + 1 >= args.size())
            return UsageError("grab", "option " + arg + " needs a value");
        if (arg == "-n") {
            if (!ParseCount(args[++i], options.count))
                return UsageError("grab", "-n needs a number of frames of at least 1, not '" + args[i] + "'");
        } else if (arg == "-o") {
            options.pattern = args[++i];
        } else if (arg == "--timeout") {
            if (!ParseSeconds(args[++i], options.timeoutSeconds))
                return UsageError("grab", "--timeout needs seconds above 0, not '" + args[i] + "'");
        } else if (IsAssignment(arg)) {
            options.assignments.push_back(arg);
        } else {
            return UsageError("grab", "unexpected argument '" + arg + "'");
        }
    }
    std::string error;
    if (!options.names.Parse(options.pattern, error))
        return UsageError("grab", error + ": '" + options.pattern + "'");
    if (!options.names.HasNumber() && options.count > 1)
        return UsageError("grab",
                          "more than one frame needs a %d in the file name pattern (as in frame%03d.png)");
    if (!LxImageWriter::Writes(LxString(options.pattern)))
        return UsageError("grab",
                          "the file names must end in .png, .pgm, .ppm or .raw: '" + options.pattern + "'");
    return 0;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One line of what the acquisition counted so far, for a terminal.
void PrintProgress(const LxAcquisitionStatistics& statistics) {
    std::cerr << Fixed(statistics.seconds, 0) << " s: " << statistics.framesComplete << " complete, "
              << statistics.framesIncomplete << " incomplete, " << statistics.framesLost << " lost; "
              << Fixed(statistics.framesPerSecond, 1) << " frames/s, " << Fixed(statistics.mibPerSecond, 2)
              << " MiB/s, " << statistics.resendRequests << " resend requests\n";
}

// What a grab did: the files it wrote, and its failure (OK when it wrote every frame).
struct GrabReport {
    std::vector<std::string> files;
    LxResult failure;
    bool interrupted = false;
};

void PrintSummary(const LxAcquisitionStatistics& statistics, const GrabReport& report) {
    const size_t written = report.files.size();
    std::cout << written << (written == 1 ? " frame" : " frames") << " written";
    if (written == 1)
        std::cout << " to " << report.files.front();
    else if (written > 1)
        std::cout << " to " << report.files.front() << " .. " << report.files.back();
    std::cout << "\nframes:  " << statistics.framesComplete << " complete, " << statistics.framesIncomplete
              << " incomplete, " << statistics.framesLost << " lost, " << statistics.framesDropped
              << " dropped\n"
              << "packets: " << statistics.packetsReceived << " received, " << statistics.packetsMissing
              << " missing, " << statistics.packetsResent << " resent, " << statistics.resendRequests
              << " resend requests\n"
              << "rate:    " << Fixed(statistics.AverageFramesPerSecond(), 1) << " frames/s, "
              << Fixed(statistics.AverageMibPerSecond(), 2) << " MiB/s over " << Fixed(statistics.seconds, 2)
              << " s\n";
}

// The summary as one document: {"frames_written", "files", "interrupted", "statistics"}, and
// "error" and "code_name" when the grab failed or was stopped.
void PrintSummaryJson(const LxAcquisitionStatistics& statistics, const GrabReport& report) {
    nlohmann::ordered_json summary;
    summary["frames_written"] = report.files.size();
    summary["files"] = report.files;
    summary["interrupted"] = report.interrupted;
    summary["statistics"] = nlohmann::ordered_json::parse(statistics.ToJson().str());
    if (!report.failure.IsOK()) {
        const nlohmann::ordered_json failure =
            nlohmann::ordered_json::parse(LxResultToJson(report.failure).str());
        summary["error"] = failure["error"];
        summary["code_name"] = failure["code_name"];
    }
    PrintJsonReport(JsonText(summary));
}

std::string MissingText(const LxFrame& frame) {
    uint64_t bytes = 0, packets = 0;
    for (const LxMissingRange& range : frame.missing) {
        bytes += range.size;
        packets += range.lastPacket - range.firstPacket + 1;
    }
    return std::to_string(bytes) + " bytes in " + std::to_string(packets) + " packets missing";
}

// Waits for the next frame, a line of statistics a second on a terminal meanwhile.
LxResult NextFrame(LxAcquisition& acquisition, uint32_t timeoutMs, bool progress, Clock::time_point& nextLine,
                   std::shared_ptr<LxFrame>& frame) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (progress && now >= nextLine) {
            PrintProgress(acquisition.GetStatistics());
            nextLine = now + std::chrono::seconds(1);
        }
        Clock::time_point until = progress ? std::min(deadline, nextLine) : deadline;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        const LxResult result = acquisition.Grab(frame, static_cast<uint32_t>(std::max<int64_t>(wait, 0)));
        if (result.GetCode() != LxGevResultCode::TIMEOUT || Clock::now() >= deadline)
            return result;
    }
}

}  // namespace

int RunGrab(Session& session, const std::vector<std::string>& args) {
    GrabOptions options;
    if (const int usage = ParseGrab(args, options))
        return usage;
    const StopSignals signals;
    LxDevice* device = session.OpenDevice();
    if (StopSignals::Stopped())
        return StopSignals::ExitCode();
    if (!device)
        return 1;
    if (SetFeatures(*device, options.assignments) != 0)
        return 1;
    LxAcquisition acquisition;
    LxResult result = acquisition.Open(*device);
    if (!result.IsOK())
        return Failure(result);
    const uint32_t timeoutMs = static_cast<uint32_t>(std::ceil(options.timeoutSeconds * 1000));
    const bool progress = isatty(STDERR_FILENO);
    GrabReport report;
    {
        const Interruptible interruptible(acquisition);
        if (!StopSignals::Stopped())
            report.failure = acquisition.Start();
        Clock::time_point nextLine = Clock::now() + std::chrono::seconds(1);
        while (report.failure.IsOK() && report.files.size() < options.count && !StopSignals::Stopped()) {
            const uint64_t index = report.files.size();
            std::shared_ptr<LxFrame> frame;
            result = NextFrame(acquisition, timeoutMs, progress, nextLine, frame);
            if (result.GetCode() == LxGevStreamResultCode::ABORTED && StopSignals::Stopped())
                break;
            if (result.GetCode() == LxGevResultCode::TIMEOUT) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%g", options.timeoutSeconds);
                result = LxResult(result.GetCode(), LxString(std::string("no frame came within ") + seconds +
                                                             " s (see --timeout)"));
            }
            LxString file, why;
            if (result.IsOK())
                result = LxImageWriter::Write(*frame, LxString(options.names.Name(index)), &file, &why);
            if (!result.IsOK()) {
                report.failure = result;
                break;
            }
            if (!frame->IsComplete())
                std::cerr << "lxgenicam: frame " << index << " (block " << frame->frameId
                          << ") is incomplete, " << MissingText(*frame) << ": written to " << file.str()
                          << " with those bytes 0\n";
            if (!why.IsEmpty())
                std::cerr << "lxgenicam: frame " << index << " written as " << file.str()
                          << ", described beside it: " << why.str() << '\n';
            report.files.push_back(file.str());
        }
    }
    const LxResult stopped = acquisition.Stop();
    const LxAcquisitionStatistics statistics = acquisition.GetStatistics();
    const LxResult closed = acquisition.Close();
    if (report.failure.IsOK())
        report.failure = !stopped.IsOK() ? stopped : closed;
    report.interrupted = StopSignals::Stopped();
    if (report.interrupted && report.failure.IsOK())
        report.failure = LxResult(LxGevStreamResultCode::ABORTED,
                                  LxString(std::string("stopped by ") + strsignal(g_stopSignal)));
    int status = 0;
    if (!report.failure.IsOK() && !report.interrupted)
        status = Failure(report.failure);
    if (JsonOutput())
        PrintSummaryJson(statistics, report);
    else
        PrintSummary(statistics, report);
    return report.interrupted ? StopSignals::ExitCode() : status;
}

}  // namespace LxTool
