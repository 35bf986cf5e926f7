#include "MemoryInputStream.h"

#include <utility>

#include "LxResultCodes.h"

namespace LxGenICamLib {

MemoryInputStream::MemoryInputStream(std::vector<PersistenceRecord> records)
    : m_records(std::move(records)) {}

void MemoryInputStream::SetRecords(std::vector<PersistenceRecord> records) {
    m_records = std::move(records);
    m_next = 0;
}

QoUtilsLib::Result MemoryInputStream::Open() {
    if (m_open)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "The memory stream is already open");
    m_next = 0;
    m_open = true;
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result MemoryInputStream::Close() {
    if (!m_open)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "The memory stream is not open");
    m_open = false;
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result MemoryInputStream::Read(std::string& name, std::string& value) {
    if (!m_open)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "The memory stream is not open");
    if (m_next >= m_records.size())
        return QoUtilsLib::Result(LxResultCode::NOT_FOUND);
    const PersistenceRecord& record = m_records[m_next++];
    name = record.name;
    value = record.value;
    return QoUtilsLib::Result(LxResultCode::OK);
}

}  // namespace LxGenICamLib
