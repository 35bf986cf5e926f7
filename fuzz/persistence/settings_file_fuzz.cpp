// Settings files: whatever the file holds, reading ends, and every record read is written back
// and read again unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileInputStream.h"
#include "FileOutputStream.h"
#include "PersistenceRecord.h"

namespace {

std::vector<LxGenICamLib::PersistenceRecord> ReadAll(LxGenICamLib::FileInputStream& stream) {
    std::vector<LxGenICamLib::PersistenceRecord> records;
    if (!stream.Open().IsOK())
        std::abort();
    LxGenICamLib::PersistenceRecord record;
    while (stream.Read(record.name, record.value).IsOK())
        records.push_back(record);
    stream.Close();
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = "/tmp/lx-settings-fuzz-" + std::to_string(::getpid()) + ".in";
    static const std::string output = "/tmp/lx-settings-fuzz-" + std::to_string(::getpid()) + ".out";
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    // A small line limit on some inputs so that over-long lines are met too.
    LxGenICamLib::FileInputStream reader(input, size > 0 && (data[0] & 1) ? 64 : 1u << 20);
    const auto records = ReadAll(reader);

    LxGenICamLib::FileOutputStream writer(output);
    if (!writer.Open().IsOK())
        std::abort();
    for (const auto& record : records)
        writer.Write(record.name, record.value);
    if (!writer.Close().IsOK())
        std::abort();
    LxGenICamLib::FileInputStream again(output);
    if (ReadAll(again) != records || !again.GetProblems().empty())
        std::abort();
    return 0;
}
