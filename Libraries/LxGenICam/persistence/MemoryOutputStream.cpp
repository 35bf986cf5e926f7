#include "MemoryOutputStream.h"

#include "LxResultCodes.h"

namespace LxGenICamLib {

QoUtilsLib::Result MemoryOutputStream::Open() {
    if (m_open)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "The memory stream is already open");
    m_records.clear();
    m_open = true;
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result MemoryOutputStream::Close() {
    if (!m_open)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "The memory stream is not open");
    m_open = false;
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result MemoryOutputStream::Write(const std::string& name, const std::string& value) {
    if (!m_open)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "The memory stream is not open");
    m_records.push_back(PersistenceRecord{name, value});
    return QoUtilsLib::Result(LxResultCode::OK);
}

std::vector<PersistenceRecord> MemoryOutputStream::TakeRecords() {
    std::vector<PersistenceRecord> records;
    records.swap(m_records);
    return records;
}

}  // namespace LxGenICamLib
