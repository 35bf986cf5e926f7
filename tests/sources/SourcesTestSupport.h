#pragma once

// Helpers shared by the node map source tests: captured log lines, temporary folders, a port
// over memory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GCBase/GCException.h"
#include "GenApi/IPort.h"
#include "QoUtilsLib/Logger.h"

namespace SourcesTest {

// Records every line logged while it lives, at every priority.
class LogCapture {
public:
    LogCapture() {
        QoUtilsLib::Logger::SetThreshold(QoUtilsLib::LOG_DEBUG);
        QoUtilsLib::Logger::SetSink([this](const QoUtilsLib::LogRecord& record) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.push_back(record);
        });
    }
    ~LogCapture() {
        QoUtilsLib::Logger::SetSink(nullptr);
        QoUtilsLib::Logger::ReloadConfiguration();
    }
    std::vector<QoUtilsLib::LogRecord> Records() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    // Messages of the given priority (all priorities with 0).
    std::vector<std::string> Messages(int level = 0) const {
        std::vector<std::string> messages;
        for (const auto& record : Records())
            if (level == 0 || record.level == level)
                messages.push_back(record.message);
        return messages;
    }
    bool Has(const std::string& message) const {
        for (const auto& record : Records())
            if (record.message == message)
                return true;
        return false;
    }
    // The record of that message, if it was logged.
    std::optional<QoUtilsLib::LogRecord> Find(const std::string& message) const {
        for (const auto& record : Records())
            if (record.message == message)
                return record;
        return std::nullopt;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<QoUtilsLib::LogRecord> m_records;
};

// A fresh folder under the temporary directory, removed with its content.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lxsources.XXXXXX";
        std::vector<char> text(pattern.begin(), pattern.end());
        text.push_back('\0');
        if (::mkdtemp(text.data()))
            m_path = text.data();
    }
    ~TempDir() {
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string CurrentDirectory() {
    char* text = ::getcwd(nullptr, 0);
    std::string directory = text ? text : "";
    std::free(text);
    return directory;
}

// Sets or removes an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        if (old)
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A device port over a block of memory starting at a base address; records every read.
class MemoryPort : public GenApi::IPort {
public:
    struct Access {
        int64_t address;
        int64_t length;
    };
    // What Read throws: GenICam exceptions, a standard exception, or something else entirely.
    enum Failure { None, Runtime, Access_, Timeout, Standard, Other };

    MemoryPort(int64_t base, std::string memory) : m_base(base), m_memory(std::move(memory)) {}
    virtual ~MemoryPort() = default;

    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override {
        m_reads.push_back({address, length});
        if (m_failure == Runtime)
            throw GenICam::RuntimeException("Device read failed");
        if (m_failure == Access_)
            throw GenICam::AccessException("Port not readable");
        if (m_failure == Timeout)
            throw GenICam::TimeoutException("Port timed out");
        if (m_failure == Standard)
            throw std::runtime_error("port broke");
        if (m_failure == Other)
            throw 42;
        unsigned char* out = static_cast<unsigned char*>(buffer);
        for (int64_t i = 0; i < length; ++i) {
            const int64_t at = address + i - m_base;
            // Memory beyond the block reads as 0xAB, so zero padding in the buffer is visible.
            out[i] = at >= 0 && at < static_cast<int64_t>(m_memory.size())
                         ? static_cast<unsigned char>(m_memory[at])
                         : 0xAB;
        }
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        const unsigned char* in = static_cast<const unsigned char*>(buffer);
        for (int64_t i = 0; i < length; ++i) {
            const int64_t at = address + i - m_base;
            if (at >= 0 && at < static_cast<int64_t>(m_memory.size()))
                m_memory[at] = static_cast<char>(in[i]);
        }
    }

    void Fail(Failure failure) { m_failure = failure; }
    const std::vector<Access>& Reads() const { return m_reads; }

private:
    int64_t m_base;
    std::string m_memory;
    Failure m_failure = None;
    std::vector<Access> m_reads;
};

}  // namespace SourcesTest
