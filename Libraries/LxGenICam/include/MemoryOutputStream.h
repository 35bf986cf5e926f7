#pragma once

#include <string>
#include <vector>

#include "LxExport.h"
#include "IOutputStream.h"
#include "PersistenceRecord.h"

namespace LxGenICamLib {

// Keeps the records of a save in memory, in the order they were written. Open starts a new set;
// Write between Open and Close only (else STATE_ERROR).
class LX_EXPORT MemoryOutputStream : public IOutputStream {
public:
    MemoryOutputStream() = default;
    ~MemoryOutputStream() override = default;

    QoUtilsLib::Result Open() override;
    QoUtilsLib::Result Close() override;
    QoUtilsLib::Result Write(const std::string& name, const std::string& value) override;

    const std::vector<PersistenceRecord>& GetRecords() const { return m_records; }
    // Hands the records over, leaving the stream empty.
    std::vector<PersistenceRecord> TakeRecords();

private:
    std::vector<PersistenceRecord> m_records;
    bool m_open = false;
};

}  // namespace LxGenICamLib
