#pragma once

#include <string>
#include <vector>

#include "LxExport.h"
#include "IInputStream.h"
#include "PersistenceRecord.h"

namespace LxGenICamLib {

// Hands out records kept in memory, first to last. Open starts again at the first record; after
// the last one Read answers NOT_FOUND, and outside Open and Close STATE_ERROR.
class LX_EXPORT MemoryInputStream : public IInputStream {
public:
    MemoryInputStream() = default;
    explicit MemoryInputStream(std::vector<PersistenceRecord> records);
    ~MemoryInputStream() override = default;

    QoUtilsLib::Result Open() override;
    QoUtilsLib::Result Close() override;
    QoUtilsLib::Result Read(std::string& name, std::string& value) override;

    void SetRecords(std::vector<PersistenceRecord> records);
    const std::vector<PersistenceRecord>& GetRecords() const { return m_records; }

private:
    std::vector<PersistenceRecord> m_records;
    size_t m_next = 0;
    bool m_open = false;
};

}  // namespace LxGenICamLib
