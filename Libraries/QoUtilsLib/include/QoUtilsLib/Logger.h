#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace QoUtilsLib {

// Log priorities.
enum LogLevel : int {
    LOG_DEBUG = 10000,
    LOG_INFORMATION = 20000,
    LOG_WARNING = 30000,
    LOG_ERROR = 40000,
};

// One message as handed to a sink.
struct LX_EXPORT LogRecord {
    int level;
    std::string channel;
    std::string file;
    int line;
    std::string function;
    std::string message;
};

// Writes one line per message to standard error, or appends it to the file named by
// LXGENICAM_LOG_FILE. The threshold comes from LXGENICAM_LOG_LEVEL (debug, info, warning,
// error or a number; default warning). Safe to use from several threads at once.
class LX_EXPORT Logger {
public:
    Logger(const char* channel, int configuration = 0);
    ~Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    static Logger* Create(const char* channel, const char* configuration, int flags);
    static void Free(Logger* logger);

    bool IsPriorityEnabled(int level) const;
    void Log(int level, const char* file, int line, const char* function, const char* format, ...) const
        QO_PRINTF_FORMAT(6, 7);
    // Logs the message at error priority and returns a Result with the code and the message
    // (no message for a null format). The Result is made whether or not error priority is enabled.
    Result LogResult(int32_t code, const char* file, int line, const char* function, const char* format,
                     ...) const QO_PRINTF_FORMAT(6, 7);

    const std::string& GetChannel() const { return m_channel; }

    // Reads the threshold and the output file from the environment again.
    static void ReloadConfiguration();
    // The current threshold; messages below it are not written.
    static int GetThreshold();
    // Overrides the threshold until the next ReloadConfiguration.
    static void SetThreshold(int level);
    // Routes every enabled message to the sink instead of the output; an empty sink restores it.
    // The sink is called with the logger's lock held, one message at a time: it must not log.
    using Sink = std::function<void(const LogRecord&)>;
    static void SetSink(Sink sink);
    // The name written for a priority: DEBUG, INFO, WARNING, ERROR or the number.
    static std::string PriorityName(int level);

private:
    void Write(int level, const char* file, int line, const char* function, const std::string& message) const;
    std::string m_channel;
};

}  // namespace QoUtilsLib
