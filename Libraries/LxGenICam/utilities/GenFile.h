#pragma once

#include <atomic>
#include <cstdint>

#include "LxString.h"
#include "LxStringList.h"
#include "QoUtilsLib/Result.h"

class LxGenParameterArray;

namespace GenApi {
class FileProtocolAdapter;
struct INodeMap;
}  // namespace GenApi

namespace QoUtilsLib {
class Logger;
}

namespace LxGenICamLib {

// The implementation of LxGenFile: the open file's state over the engine's file protocol adapter.
class GenFile {
public:
    GenFile();
    // Closes a file left open.
    virtual ~GenFile();
    GenFile(const GenFile&) = delete;
    GenFile& operator=(const GenFile&) = delete;

    QoUtilsLib::Result Open(LxGenParameterArray* array, GenApi::INodeMap* nodeMap, const LxString& name,
                            bool read);
    QoUtilsLib::Result Close();
    QoUtilsLib::Result Read(void* buffer, int64_t length, int64_t& count);
    QoUtilsLib::Result Write(const void* buffer, int64_t length, int64_t& count);
    QoUtilsLib::Result ReadTo(const LxString& path);
    QoUtilsLib::Result WriteFrom(const LxString& path);
    QoUtilsLib::Result GetStatus(LxString& status);
    QoUtilsLib::Result GetProgress(int64_t& done, int64_t& total) const;
    LxString GetLastErrorMessage() const { return m_lastError; }
    bool IsOpened() const { return m_opened; }

    // Switches change reports of the file access parameters of the open file's array.
    void SetUpdatesEnabled(bool enabled);

    static void GetFiles(GenApi::INodeMap* nodeMap, LxStringList& files);
    static bool IsSupported(GenApi::INodeMap* nodeMap);
    // Selects the file and tells whether the open mode of that name ("Read", "Write") is available.
    static bool IsAccessModeAvailable(GenApi::INodeMap* nodeMap, const LxString& name, const char* mode);

private:
    static const int32_t kModeWrite = 0;
    static const int32_t kModeRead = 1;
    static const int32_t kModeNone = 999;

    // Logs the message with the code and returns it (the code alone without a logger).
    QoUtilsLib::Result Fail(int32_t code, int line, const char* function, const char* message) const;
    // Keeps the exception's description as last error, logs and returns GENAPI_EXCEPTION.
    QoUtilsLib::Result Failure(const char* description, int line, const char* function);
    // Runs body; an exception of the node map becomes Failure.
    template <class Body>
    QoUtilsLib::Result Guarded(int line, const char* function, Body&& body);
    // After a read that gave nothing: whether the device reached the end of the file rather
    // than failing.
    bool ReachedEnd();
    // Moves up to length bytes at the position, piece by piece, and the position on by done;
    // stops at a piece the device moves only in part. A device that claims more than a piece
    // asked is a fault (GENERIC_ERROR).
    QoUtilsLib::Result Transfer(char* buffer, int64_t length, int64_t& done, bool writing,
                                const char* function);
    // Bytes one operation moves at most: the adapter's piece.
    int64_t PieceSize();
    // Bytes the device's offsets reach with pieces of that size; -1 when it does not say.
    int64_t OffsetReach(int64_t piece);
    // The open file's size when the device tells it and it can be read, else -1.
    int64_t FileSize();
    // Logs and keeps a failure of the node map met while copying; the description is the message.
    QoUtilsLib::Result CopyFailure(const char* description, int line, const char* function);
    void Log(int level, int line, const char* function, const char* format, ...) const QO_PRINTF_FORMAT(5, 6);

    GenApi::FileProtocolAdapter* m_adapter;
    LxString m_lastError;
    bool m_opened = false;
    int32_t m_mode = kModeNone;
    LxString m_fileName;
    LxGenParameterArray* m_array = nullptr;
    GenApi::INodeMap* m_nodeMap = nullptr;
    int64_t m_position = 0;
    QoUtilsLib::Logger* m_logger;
    // Atomic so that another thread may show the progress of a running copy.
    std::atomic<int64_t> m_progressDone{0};
    std::atomic<int64_t> m_progressTotal{100};
};

}  // namespace LxGenICamLib
