#pragma once

// Helpers shared by the parameter model's tests: log capture, event sinks and descriptions.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LxGenParameters.h"
#include "QoUtilsLib/Logger.h"

namespace testing_support {

// Captures every log line written while it lives, at every level from threshold up.
class LogCapture {
public:
    explicit LogCapture(int threshold = QoUtilsLib::LOG_DEBUG)
        : m_oldThreshold(QoUtilsLib::Logger::GetThreshold()) {
        QoUtilsLib::Logger::SetThreshold(threshold);
        QoUtilsLib::Logger::SetSink([this](const QoUtilsLib::LogRecord& record) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.push_back(record);
        });
    }
    ~LogCapture() {
        QoUtilsLib::Logger::SetSink(QoUtilsLib::Logger::Sink());
        QoUtilsLib::Logger::SetThreshold(m_oldThreshold);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<QoUtilsLib::LogRecord> Records() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    // The first line with exactly that message, or null.
    const QoUtilsLib::LogRecord* Find(const std::string& message) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& record : m_records) {
            if (record.message == message)
                return &record;
        }
        return nullptr;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records.size();
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.clear();
    }

private:
    int m_oldThreshold;
    mutable std::mutex m_mutex;
    std::vector<QoUtilsLib::LogRecord> m_records;
};

// A sink that records the parameters it was told about and may act on each call.
class RecordingSink : public LxGenEventSink {
public:
    void OnParameterChanged(LxGenParameter* parameter) override {
        calls.push_back(parameter);
        if (order)
            order->push_back(this);
        if (action)
            action(parameter);
    }
    std::vector<LxGenParameter*> calls;
    std::vector<RecordingSink*>* order = nullptr;
    std::function<void(LxGenParameter*)> action;
};

// A description of the features in body, with the port Device they read through.
inline std::string Description(const std::string& body) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Model" VendorName="Vendor" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0" ToolTip="test device"
    ProductGuid="11111111-2222-3333-4444-555555555555" VersionGuid="11111111-2222-3333-4444-555555555556"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
)" + body + R"(
  <Port Name="Device"/>
</RegisterDescription>
)";
}

inline std::string Text(const LxString& text) {
    return text.str();
}

}  // namespace testing_support
