#include "GenFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"
#include "GenApiAnchor.h"
#include "LxGenParameterArray.h"
#include "LxResultCodes.h"
#include "QoUtilsLib/FileReplacement.h"
#include "QoUtilsLib/Logger.h"
#include "QoUtilsLib/Thread.h"

namespace LxGenICamLib {

namespace {

const char* const kSource = "Libraries/LxGenICam/GenFile";
const char* const kChannel = "LxGenICamLib";
// What the engine answers for a feature the node map should have but has not.
const char* const kNullFeature = "NULL pointer dereferenced";
// Bytes moved per call of the adapter by ReadTo and WriteFrom.
const int64_t kCopyChunk = 4000;

// The parameters a transfer changes over and over, whose change reports it holds back.
const char* const kFileFeatures[] = {
    "FileAccessOffset",      "FileAccessLength",
    "FileAccessBuffer",      "FileOperationStatus",
    "FileOperationExecute",  "FileOperationResult",
    "FileOperationSelector", "FileOpenMode",
    "FileSelector",          "FileSize",
};

template <class T>
T* Feature(GenApi::INodeMap* nodeMap, const char* name) {
    return nodeMap ? dynamic_cast<T*>(nodeMap->GetNode(name)) : nullptr;
}

// Opens a local file for reading; null for what cannot be read as a file's bytes (a folder).
std::FILE* OpenForReading(const char* path, int64_t& length) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    length = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
    return file;
}

void LogStatic(int level, int line, const char* function, const char* message) {
    QoUtilsLib::Logger logger(kChannel, 0);
    if (logger.IsPriorityEnabled(level))
        logger.Log(level, kSource, line, function, "GenApi exception: %s", message);
}

}  // namespace

GenFile::GenFile() {
    GenApiAnchor::Init();
    m_logger = QoUtilsLib::Logger::Create(kChannel, nullptr, 0);
    m_adapter = new GenApi::FileProtocolAdapter();
}

GenFile::~GenFile() {
    if (m_opened) {
        Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGenICamLib::GenFile::~GenFile",
            "GenICam file still opened in destructor, closing");
        Close();
    }
    delete m_adapter;
    QoUtilsLib::Logger::Free(m_logger);
}

void GenFile::Log(int level, int line, const char* function, const char* format, ...) const {
    if (!m_logger || !m_logger->IsPriorityEnabled(level))
        return;
    va_list args;
    va_start(args, format);
    const std::string message = QoUtilsLib::FormatV(format, args);
    va_end(args);
    m_logger->Log(level, kSource, line, function, "%s", message.c_str());
}

QoUtilsLib::Result GenFile::Fail(int32_t code, int line, const char* function, const char* message) const {
    if (!m_logger)
        return QoUtilsLib::Result(code);
    return m_logger->LogResult(code, kSource, line, function, "%s", message);
}

QoUtilsLib::Result GenFile::Failure(const char* description, int line, const char* function) {
    m_lastError = description;
    return Fail(LxResultCode::GENAPI_EXCEPTION, line, function,
                QoUtilsLib::Format("GenApi exception: %s", description).c_str());
}

QoUtilsLib::Result GenFile::CopyFailure(const char* description, int line, const char* function) {
    m_lastError = description;
    Log(QoUtilsLib::LOG_ERROR, line, function, "GenApi exception: %s", description);
    return QoUtilsLib::Result(LxResultCode::GENAPI_EXCEPTION, "%s", description);
}

template <class Body>
QoUtilsLib::Result GenFile::Guarded(int line, const char* function, Body&& body) {
    try {
        return body();
    } catch (const GenICam::GenericException& exception) {
        return Failure(exception.GetDescription(), line, function);
    }
}

QoUtilsLib::Result GenFile::Open(LxGenParameterArray* array, GenApi::INodeMap* nodeMap, const LxString& name,
                                 bool read) {
    static const char* const kFunction = "LxGenICamLib::GenFile::Open";
    if (m_opened)
        return Fail(LxResultCode::STATE_ERROR, __LINE__, kFunction,
                    "File already opened. Close before opening again");
    Log(QoUtilsLib::LOG_INFORMATION, __LINE__, kFunction, "Opening GenICam file: %s", name.GetAscii());
    return Guarded(__LINE__, kFunction, [&]() -> QoUtilsLib::Result {
        if (!m_adapter->attach(nodeMap))
            return Fail(LxResultCode::NOT_SUPPORTED, __LINE__, kFunction,
                        "Files not supported by this node map");
        auto* selector = Feature<GenApi::IEnumeration>(nodeMap, "FileSelector");
        if (!selector)
            return Failure(kNullFeature, __LINE__, kFunction);
        if (!selector->GetEntryByName(GenICam::gcstring(name.GetAscii())))
            return Fail(LxResultCode::NOT_FOUND, __LINE__, kFunction, "File not found");
        if (!m_adapter->openFile(name.GetAscii(), read ? std::ios_base::in : std::ios_base::out))
            return Fail(LxResultCode::GENERIC_ERROR, __LINE__, kFunction, "Open file operation failed");
        m_array = array;
        m_opened = true;
        m_fileName = name;
        m_position = 0;
        m_nodeMap = nodeMap;
        m_mode = read ? kModeRead : kModeWrite;
        return QoUtilsLib::Result();
    });
}

QoUtilsLib::Result GenFile::Close() {
    static const char* const kFunction = "LxGenICamLib::GenFile::Close";
    if (!m_opened)
        return Fail(LxResultCode::STATE_ERROR, __LINE__, kFunction, "File not opened. Cannot close");
    Log(QoUtilsLib::LOG_INFORMATION, __LINE__, kFunction, "Closing GenICam file");
    return Guarded(__LINE__, kFunction, [&]() -> QoUtilsLib::Result {
        if (!m_adapter->closeFile(m_fileName.GetAscii()))
            return Fail(LxResultCode::GENERIC_ERROR, __LINE__, kFunction, "Close file operation failed");
        m_opened = false;
        m_fileName = LxString();
        m_nodeMap = nullptr;
        m_position = 0;
        m_mode = kModeNone;
        m_array = nullptr;
        return QoUtilsLib::Result();
    });
}

QoUtilsLib::Result GenFile::Read(void* buffer, int64_t length, int64_t& count) {
    static const char* const kFunction = "LxGenICamLib::GenFile::Read";
    count = 0;
    if (!m_opened || m_mode != kModeRead)
        return Fail(LxResultCode::STATE_ERROR, __LINE__, kFunction,
                    "File either not opened or opened as write-only. Cannot read");
    if (length < 0 || (!buffer && length > 0))
        return Fail(LxResultCode::INVALID_PARAMETER, __LINE__, kFunction, "Buffer NULL or length negative");
    const int64_t start = QoUtilsLib::Thread::GetTickCount();
    Log(QoUtilsLib::LOG_INFORMATION, __LINE__, kFunction, "Reading %lld bytes from GenICam file",
        static_cast<long long>(length));
    QoUtilsLib::Result result = Guarded(__LINE__, kFunction, [&]() -> QoUtilsLib::Result {
        return Transfer(static_cast<char*>(buffer), length, count, false, kFunction);
    });
    if (result.IsOK())
        Log(QoUtilsLib::LOG_INFORMATION, __LINE__, kFunction, "Read %lld bytes from GenICam file (%lld ms)",
            static_cast<long long>(length),
            static_cast<long long>(QoUtilsLib::Thread::GetTickCount() - start));
    return result;
}

QoUtilsLib::Result GenFile::Write(const void* buffer, int64_t length, int64_t& count) {
    static const char* const kFunction = "LxGenICamLib::GenFile::Write";
    count = 0;
    if (!m_opened || m_mode != kModeWrite)
        return Fail(LxResultCode::STATE_ERROR, __LINE__, kFunction,
                    "File either not opened or opened as read-only. Cannot write");
    if (length < 0 || (!buffer && length > 0))
        return Fail(LxResultCode::INVALID_PARAMETER, __LINE__, kFunction, "Buffer NULL or length negative");
    const int64_t start = QoUtilsLib::Thread::GetTickCount();
    Log(QoUtilsLib::LOG_INFORMATION, __LINE__, kFunction, "Writing %lld bytes to GenICam file",
        static_cast<long long>(length));
    QoUtilsLib::Result result = Guarded(__LINE__, kFunction, [&]() -> QoUtilsLib::Result {
        return Transfer(static_cast<char*>(const_cast<void*>(buffer)), length, count, true, kFunction);
    });
    if (result.IsOK())
        Log(QoUtilsLib::LOG_INFORMATION, __LINE__, kFunction, "Wrote %lld bytes to GenICam file (%lld ms)",
            static_cast<long long>(length),
            static_cast<long long>(QoUtilsLib::Thread::GetTickCount() - start));
    return result;
}

int64_t GenFile::PieceSize() {
    auto* buffer = Feature<GenApi::IRegister>(m_nodeMap, "FileAccessBuffer");
    auto* length = Feature<GenApi::IInteger>(m_nodeMap, "FileAccessLength");
    if (!buffer || !length)
        return 0;
    int64_t size = buffer->GetLength();
    const int64_t maxLength = length->GetMax();
    if (maxLength > 0 && maxLength < size)
        size = maxLength;
    return size;
}

QoUtilsLib::Result GenFile::Transfer(char* buffer, int64_t length, int64_t& done, bool writing,
                                     const char* function) {
    done = 0;
    // One piece of the adapter at a time, so that FileOperationResult tells what the device
    // claims to have moved for exactly that request. The adapter cuts a claim beyond the request
    // down to it; a device that claims more than it was asked for is not to be trusted with the
    // rest (a copy from such a device never ended).
    const int64_t piece = PieceSize();
    auto* result = Feature<GenApi::IInteger>(m_nodeMap, "FileOperationResult");
    while (piece > 0 && done < length) {
        const int64_t ask = std::min(piece, length - done);
        const std::streamsize moved =
            writing ? m_adapter->write(buffer + done, m_position, ask, m_fileName.GetAscii())
                    : m_adapter->read(buffer + done, m_position, ask, m_fileName.GetAscii());
        if (moved == ask && result) {
            const int64_t claimed = result->GetValue(false, false);
            if (claimed > ask)
                return Fail(
                    LxResultCode::GENERIC_ERROR, __LINE__, function,
                    QoUtilsLib::Format("Device fault: FileOperationResult is %lld for a %s of %lld bytes",
                                       static_cast<long long>(claimed), writing ? "write" : "read",
                                       static_cast<long long>(ask))
                        .c_str());
        }
        if (moved > 0) {
            m_position += moved;
            done += moved;
        }
        if (moved < ask)
            break;  // the end of the file, or all the device takes
    }
    return QoUtilsLib::Result();
}

int64_t GenFile::OffsetReach(int64_t piece) {
    auto* offset = Feature<GenApi::IInteger>(m_nodeMap, "FileAccessOffset");
    if (!offset)
        return -1;
    const int64_t max = offset->GetMax();
    return max > INT64_MAX - piece ? INT64_MAX : max + piece;
}

int64_t GenFile::FileSize() {
    auto* size = Feature<GenApi::IInteger>(m_nodeMap, "FileSize");
    if (!size)
        return -1;
    // The size is the selected file's: another file may have been selected since the open.
    if (auto* selector = Feature<GenApi::IEnumeration>(m_nodeMap, "FileSelector"))
        selector->FromString(GenICam::gcstring(m_fileName.GetAscii()), true);
    // A size the device does not tell for this file leaves the copy without one.
    if (!GenApi::IsReadable(size->GetAccessMode()))
        return -1;
    return size->GetValue(false, false);
}

bool GenFile::ReachedEnd() {
    // The adapter gives nothing both at the end of the file and when the device failed the
    // operation: the state of the last operation tells them apart.
    auto* execute = Feature<GenApi::ICommand>(m_nodeMap, "FileOperationExecute");
    auto* status = Feature<GenApi::IEnumeration>(m_nodeMap, "FileOperationStatus");
    if (!execute || !status)
        return true;
    if (!execute->IsDone())
        return false;
    GenApi::IEnumEntry* success = status->GetEntryByName("Success");
    return success && status->GetIntValue(false, true) == success->GetValue();
}

QoUtilsLib::Result GenFile::ReadTo(const LxString& path) {
    static const char* const kFunction = "LxGenICamLib::GenFile::ReadTo";
    const int64_t start = QoUtilsLib::Thread::GetTickCount();
    if (!m_opened || m_mode != kModeRead)
        return Fail(LxResultCode::STATE_ERROR, __LINE__, kFunction,
                    "File either not opened or opened as write-only. Cannot read");
    // The copy replaces the local file only once it is complete: a copy that fails, or a process
    // killed in the middle, leaves the earlier file as it was.
    QoUtilsLib::FileReplacement local(path.GetAscii());
    if (!local.Open())
        return Fail(LxResultCode::CANNOT_OPEN_FILE, __LINE__, kFunction, "Could not open local file");
    QoUtilsLib::Result result;
    try {
        const int64_t fileSize = FileSize();
        if (fileSize >= 0) {
            m_progressTotal = fileSize;
            m_progressDone = 0;
        } else {
            m_progressDone = 50;
            m_progressTotal = 100;
        }
        const int64_t reach = OffsetReach(PieceSize());
        if (fileSize >= 0 && reach >= 0 && fileSize > reach)
            result = Fail(LxResultCode::GENERIC_ERROR, __LINE__, kFunction,
                          QoUtilsLib::Format("Device fault: FileSize is %lld, beyond the %lld bytes that its "
                                             "offsets reach",
                                             static_cast<long long>(fileSize), static_cast<long long>(reach))
                              .c_str());
        std::vector<char> chunk(static_cast<size_t>(kCopyChunk));
        // With a size, the copy ends there; without one, at the first read that gives nothing.
        while (result.IsOK() && (fileSize < 0 || m_position < fileSize)) {
            const int64_t ask = fileSize < 0 ? kCopyChunk : std::min(kCopyChunk, fileSize - m_position);
            int64_t got = 0;
            result = Transfer(chunk.data(), ask, got, false, kFunction);
            if (!result.IsOK())
                break;
            if (got == 0) {
                if (!ReachedEnd())
                    result =
                        Fail(LxResultCode::GENERIC_ERROR, __LINE__, kFunction, "Read file operation failed");
                else if (fileSize >= 0)
                    result = Fail(LxResultCode::GENERIC_ERROR, __LINE__, kFunction,
                                  QoUtilsLib::Format("The device ended the file after %lld of its %lld bytes",
                                                     static_cast<long long>(m_position),
                                                     static_cast<long long>(fileSize))
                                      .c_str());
                break;
            }
            if (fileSize >= 0)
                m_progressDone += got;
            if (!local.Write(chunk.data(), static_cast<size_t>(got)))
                break;
        }
    } catch (const GenICam::GenericException& exception) {
        result = CopyFailure(exception.GetDescription(), __LINE__, kFunction);
    }
    if (!result.IsOK())
        local.Discard();
    else if (!local.Commit())
        result = Fail(LxResultCode::GENERIC_ERROR, __LINE__, kFunction, "Could not write local file");
    Log(QoUtilsLib::LOG_INFORMATION, __LINE__, kFunction, "Read local file from GenICamfile (%lld ms)",
        static_cast<long long>(QoUtilsLib::Thread::GetTickCount() - start));
    return result;
}

QoUtilsLib::Result GenFile::WriteFrom(const LxString& path) {
    static const char* const kFunction = "LxGenICamLib::GenFile::WriteFrom";
    const int64_t start = QoUtilsLib::Thread::GetTickCount();
    Log(QoUtilsLib::LOG_INFORMATION, __LINE__, kFunction, "Writing %s local file to GenICamfile",
        path.GetAscii());
    if (!m_opened || m_mode != kModeWrite)
        return Fail(LxResultCode::STATE_ERROR, __LINE__, kFunction,
                    "File either not opened or opened as read-only. Cannot write");
    int64_t length = 0;
    std::FILE* local = OpenForReading(path.GetAscii(), length);
    if (!local)
        return Fail(LxResultCode::GENERIC_ERROR, __LINE__, kFunction, "Could not open local file");
    m_progressTotal = length;
    m_progressDone = 0;
    QoUtilsLib::Result result;
    try {
        std::vector<char> chunk(static_cast<size_t>(kCopyChunk));
        for (;;) {
            size_t got = std::fread(chunk.data(), 1, chunk.size(), local);
            if (got == 0) {
                if (std::ferror(local))
                    result =
                        Fail(LxResultCode::GENERIC_ERROR, __LINE__, kFunction, "Could not read local file");
                break;
            }
            int64_t put = 0;
            result = Transfer(chunk.data(), static_cast<int64_t>(got), put, true, kFunction);
            m_progressDone += put;
            if (!result.IsOK())
                break;
            if (put < static_cast<int64_t>(got)) {
                result =
                    Fail(LxResultCode::WRITE_INCOMPLETE, __LINE__, kFunction, "Could not write all bytes.");
                break;
            }
        }
    } catch (const GenICam::GenericException& exception) {
        result = CopyFailure(exception.GetDescription(), __LINE__, kFunction);
    }
    std::fclose(local);
    Log(QoUtilsLib::LOG_INFORMATION, __LINE__, kFunction, "Wrote local file to GenICamfile (%lld ms)",
        static_cast<long long>(QoUtilsLib::Thread::GetTickCount() - start));
    return result;
}

QoUtilsLib::Result GenFile::GetStatus(LxString& status) {
    static const char* const kFunction = "LxGenICamLib::GenFile::GetStatus";
    if (!m_opened)
        return Fail(LxResultCode::STATE_ERROR, __LINE__, kFunction, "File not opened. Cannot get status");
    return Guarded(__LINE__, kFunction, [&]() -> QoUtilsLib::Result {
        auto* operationStatus = Feature<GenApi::IEnumeration>(m_nodeMap, "FileOperationStatus");
        if (!operationStatus)
            return Failure(kNullFeature, __LINE__, kFunction);
        status = LxString(operationStatus->ToString(false, false).c_str());
        return QoUtilsLib::Result();
    });
}

QoUtilsLib::Result GenFile::GetProgress(int64_t& done, int64_t& total) const {
    done = m_progressDone;
    total = m_progressTotal;
    return QoUtilsLib::Result();
}

void GenFile::SetUpdatesEnabled(bool enabled) {
    if (!m_array)
        return;
    for (const char* name : kFileFeatures) {
        if (LxGenParameter* parameter = m_array->Get(name))
            parameter->SetUpdatesEnabled(enabled);
    }
}

void GenFile::GetFiles(GenApi::INodeMap* nodeMap, LxStringList& files) {
    std::vector<LxString> names;
    try {
        if (auto* selector = Feature<GenApi::IEnumeration>(nodeMap, "FileSelector")) {
            GenApi::NodeList_t entries;
            selector->GetEntries(entries);
            for (GenApi::INode* node : entries) {
                auto* entry = dynamic_cast<GenApi::IEnumEntry*>(node);
                if (entry && GenApi::IsAvailable(entry->GetAccessMode()))
                    names.emplace_back(entry->GetSymbolic().c_str());
            }
        }
    } catch (const GenICam::GenericException& exception) {
        // What was collected before the failure is still handed out.
        LogStatic(QoUtilsLib::LOG_WARNING, __LINE__, "LxGenICamLib::GenFile::GetFiles",
                  exception.GetDescription());
    }
    files.Clear();
    for (const LxString& name : names)
        files.Add(name);
}

bool GenFile::IsSupported(GenApi::INodeMap* nodeMap) {
    try {
        GenApi::FileProtocolAdapter adapter;
        return adapter.attach(nodeMap);
    } catch (const GenICam::GenericException& exception) {
        LogStatic(QoUtilsLib::LOG_ERROR, __LINE__, "LxGenICamLib::GenFile::IsSupported",
                  exception.GetDescription());
        return false;
    }
}

bool GenFile::IsAccessModeAvailable(GenApi::INodeMap* nodeMap, const LxString& name, const char* mode) {
    try {
        auto* selector = Feature<GenApi::IEnumeration>(nodeMap, "FileSelector");
        if (!selector)
            return false;
        selector->FromString(GenICam::gcstring(name.GetAscii()), true);
        auto* openMode = Feature<GenApi::IEnumeration>(nodeMap, "FileOpenMode");
        if (!openMode)
            return false;
        GenApi::IEnumEntry* entry = openMode->GetEntryByName(mode);
        return entry && GenApi::IsAvailable(entry->GetAccessMode());
    } catch (const GenICam::GenericException& exception) {
        LogStatic(QoUtilsLib::LOG_WARNING, __LINE__, "LxGenICamLib::GenFile::IsAccessModeAvailable",
                  exception.GetDescription());
        return false;
    }
}

}  // namespace LxGenICamLib
