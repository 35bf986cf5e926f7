#pragma once

// Devices, streams and log capture shared by the persistence tests.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"
#include "LxGenPersistence.h"
#include "LxResultCodes.h"
#include "QoUtilsLib/Logger.h"
#include "TestPorts.h"

namespace LxGenICamLib {
// Records in test failure messages.
inline void PrintTo(const PersistenceRecord& record, std::ostream* out) {
    *out << '{' << ::testing::PrintToString(record.name) << ", " << ::testing::PrintToString(record.value)
         << '}';
}
}  // namespace LxGenICamLib

namespace LxTest {

// Register addresses of the streaming commands in the descriptions below.
constexpr int64_t kStreamingStartAddress = 0xF000;
constexpr int64_t kStreamingEndAddress = 0xF004;

// A complete description around a body of nodes, which holds the category Root.
inline std::string Describe(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<RegisterDescription ModelName=\"Persist\" VendorName=\"Lx\" StandardNameSpace=\"None\" "
           "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" "
           "MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\" "
           "ProductGuid=\"7a0e2c2e-0000-4000-8000-000000000011\" "
           "VersionGuid=\"7a0e2c2e-0000-4000-8000-000000000012\" "
           "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n"
           "<Port Name=\"Device\"/>\n" +
           body + "\n</RegisterDescription>\n";
}

// A streamable 4-byte integer register; extra elements go before the address.
inline std::string IntReg(const std::string& name, int64_t address, const char* access = "RW",
                          const std::string& extra = "", bool streamable = true) {
    return "<IntReg Name=\"" + name + "\">" + extra + (streamable ? "<Streamable>Yes</Streamable>" : "") +
           "<Address>" + std::to_string(address) + "</Address><Length>4</Length><AccessMode>" + access +
           "</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>"
           "</IntReg>\n";
}

inline std::string Category(const std::string& name, const std::vector<std::string>& features) {
    std::string xml = "<Category Name=\"" + name + "\">";
    for (const std::string& feature : features)
        xml += "<pFeature>" + feature + "</pFeature>";
    return xml + "</Category>\n";
}

// The two commands that frame a save and a load, writing 1 to their registers.
inline std::string StreamingCommands() {
    return IntReg("StreamingStartReg", kStreamingStartAddress, "RW", "", false) +
           IntReg("StreamingEndReg", kStreamingEndAddress, "RW", "", false) +
           "<Command Name=\"DeviceRegistersStreamingStart\"><pValue>StreamingStartReg</pValue>"
           "<CommandValue>1</CommandValue></Command>\n"
           "<Command Name=\"DeviceRegistersStreamingEnd\"><pValue>StreamingEndReg</pValue>"
           "<CommandValue>1</CommandValue></Command>\n";
}

// What happened, in order: stream calls and notable port writes.
using Journal = std::vector<std::string>;

// A memory port whose reads and writes can be watched and refused.
class WatchedPort : public MemoryPort {
public:
    WatchedPort() : MemoryPort(0x10000) {}
    void Read(void* buffer, int64_t address, int64_t length) override {
        if (onRead)
            onRead(address, length);
        MemoryPort::Read(buffer, address, length);
    }
    void Write(const void* buffer, int64_t address, int64_t length) override {
        if (onWrite)
            onWrite(address, buffer, length);
        MemoryPort::Write(buffer, address, length);
    }
    // Called before every read and every write; may throw to refuse it.
    std::function<void(int64_t address, int64_t length)> onRead;
    std::function<void(int64_t address, const void* buffer, int64_t length)> onWrite;
};

// A node map from a description body over a watched memory port; the streaming command writes
// go into the journal.
class Device {
public:
    explicit Device(const std::string& body) {
        ref._LoadXMLFromString(Describe(body));
        if (!ref._Connect(&port))
            throw std::runtime_error("the description has no port to connect");
        port.onWrite = [this](int64_t address, const void*, int64_t) {
            if (address == kStreamingStartAddress)
                journal.push_back("StreamingStart");
            else if (address == kStreamingEndAddress)
                journal.push_back("StreamingEnd");
        };
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    GenApi::INodeMap* Map() { return ref._Ptr; }
    GenApi::IValue& Value(const char* name) {
        auto* value = dynamic_cast<GenApi::IValue*>(ref._GetNode(name));
        if (!value)
            throw std::runtime_error(std::string("no value '") + name + "'");
        return *value;
    }
    std::string Get(const char* name) { return Value(name).ToString().c_str(); }
    void Set(const char* name, const std::string& value) { Value(name).FromString(value); }

    GenApi::CNodeMapRef ref;
    WatchedPort port;
    Journal journal;
};

// Records every call into a journal; Open, Close and Write answer with the codes given.
class JournalOutputStream : public LxGenICamLib::IOutputStream {
public:
    explicit JournalOutputStream(Journal& journal) : m_journal(journal) {}
    QoUtilsLib::Result Open() override {
        m_journal.push_back("Open");
        return QoUtilsLib::Result(openCode);
    }
    QoUtilsLib::Result Close() override {
        m_journal.push_back("Close");
        return QoUtilsLib::Result(closeCode);
    }
    QoUtilsLib::Result Write(const std::string& name, const std::string& value) override {
        m_journal.push_back("Write " + name);
        records.push_back({name, value});
        return QoUtilsLib::Result(writeCode);
    }
    void Abandon(const std::string&) override { m_journal.push_back("Abandon"); }

    int32_t openCode = 0, closeCode = 0, writeCode = 0;
    std::vector<LxGenICamLib::PersistenceRecord> records;

private:
    Journal& m_journal;
};

// Hands out the records given, journaling every call; Read fails with readCode after
// failAfter records.
class JournalInputStream : public LxGenICamLib::IInputStream {
public:
    JournalInputStream(Journal& journal, std::vector<LxGenICamLib::PersistenceRecord> records)
        : m_journal(journal), m_records(std::move(records)) {}
    QoUtilsLib::Result Open() override {
        m_journal.push_back("Open");
        return QoUtilsLib::Result(openCode);
    }
    QoUtilsLib::Result Close() override {
        m_journal.push_back("Close");
        return QoUtilsLib::Result(closeCode);
    }
    QoUtilsLib::Result Read(std::string& name, std::string& value) override {
        m_journal.push_back("Read");
        if (m_next >= m_records.size() || m_next >= failAfter)
            return QoUtilsLib::Result(m_next >= failAfter ? readCode : LxResultCode::NOT_FOUND);
        name = m_records[m_next].name;
        value = m_records[m_next].value;
        ++m_next;
        return QoUtilsLib::Result(LxResultCode::OK);
    }

    int32_t openCode = 0, closeCode = 0, readCode = LxResultCode::GENERIC_ERROR;
    size_t failAfter = static_cast<size_t>(-1);

private:
    Journal& m_journal;
    std::vector<LxGenICamLib::PersistenceRecord> m_records;
    size_t m_next = 0;
};

// Persistence with its record-name parsers open to the tests.
class OpenPersistence : public LxGenICamLib::Persistence {
public:
    using Persistence::GetFeatureName;
    using Persistence::GetSelectors;
    using Persistence::Persistence;
};

// Captures the log lines of the persistence channel, every priority, while it lives.
class LogCapture {
public:
    LogCapture() : m_oldThreshold(QoUtilsLib::Logger::GetThreshold()) {
        QoUtilsLib::Logger::SetThreshold(QoUtilsLib::LOG_DEBUG);
        QoUtilsLib::Logger::SetSink([this](const QoUtilsLib::LogRecord& record) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (record.channel == "GenICamPersistence")
                m_records.push_back(record);
        });
    }
    ~LogCapture() {
        QoUtilsLib::Logger::SetSink(QoUtilsLib::Logger::Sink());
        QoUtilsLib::Logger::SetThreshold(m_oldThreshold);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines with exactly that message.
    std::vector<QoUtilsLib::LogRecord> Find(const std::string& message) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<QoUtilsLib::LogRecord> found;
        for (const auto& record : m_records)
            if (record.message == message)
                found.push_back(record);
        return found;
    }

private:
    int m_oldThreshold;
    mutable std::mutex m_mutex;
    std::vector<QoUtilsLib::LogRecord> m_records;
};

inline std::vector<std::string> Names(const std::vector<LxGenICamLib::PersistenceRecord>& records) {
    std::vector<std::string> names;
    for (const auto& record : records)
        names.push_back(record.name);
    return names;
}

// Saves the device with the mode into memory; the records, and the errors into errors when given.
inline std::vector<LxGenICamLib::PersistenceRecord> SaveRecords(GenApi::INodeMap* map, int mode = 0,
                                                                std::list<std::string>* errors = nullptr) {
    LxGenICamLib::Persistence persistence(map);
    persistence.SetErrorList(errors);
    LxGenICamLib::MemoryOutputStream stream;
    QoUtilsLib::Result result = persistence.Save(&stream, mode);
    EXPECT_EQ(result.GetCode(), 0) << (result.GetMessage() ? result.GetMessage() : "");
    return stream.GetRecords();
}

}  // namespace LxTest
