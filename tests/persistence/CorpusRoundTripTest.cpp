// Every real description: save, restore into a fresh device, save again; the two saves agree
// record for record.
#include <cstdio>

#include "Corpus.h"
#include "PatternMemoryPort.h"
#include "PersistenceTestSupport.h"

using LxGenICamLib::MemoryInputStream;
using LxGenICamLib::MemoryOutputStream;
using LxGenICamLib::Persistence;
using LxGenICamLib::PersistenceRecord;

namespace {

struct Saved {
    std::vector<PersistenceRecord> records;
    std::list<std::string> errors;
};

Saved Save(GenApi::INodeMap* map) {
    Saved saved;
    Persistence persistence(map);
    persistence.SetErrorList(&saved.errors);
    MemoryOutputStream stream;
    EXPECT_TRUE(persistence.Save(&stream, 0).IsOK());
    saved.records = stream.TakeRecords();
    return saved;
}

size_t Load(GenApi::INodeMap* map, const std::vector<PersistenceRecord>& records) {
    std::list<std::string> errors;
    Persistence persistence(map);
    persistence.SetErrorList(&errors);
    MemoryInputStream stream(records);
    EXPECT_TRUE(persistence.Load(&stream).IsOK());
    return errors.size();
}

// Over memory that reads 0, and over memory full of a pattern, where integer selectors span up
// to 65536 values. Pattern memory makes features share registers and fills float registers with
// more digits than their value texts show, so a first save does not describe such a device
// exactly; the device restores its own first save before the save that is compared.
TEST(CorpusRoundTrip, ARestoredDeviceSavesWhatWasSaved) {
    const std::vector<std::string> files = LxTest::CorpusFiles();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << LX_CORPUS_DIR;
    for (uint32_t seed : {0u, 1u}) {
        for (const std::string& file : files) {
            SCOPED_TRACE(file + (seed ? " over pattern memory" : " over zeroed memory"));
            GenApi::CNodeMapRef original, fresh;
            original._LoadXMLFromFile(file.c_str());
            fresh._LoadXMLFromFile(file.c_str());
            LxTest::PatternMemoryPort originalPort(seed), freshPort(seed);
            original._Connect(&originalPort);
            fresh._Connect(&freshPort);

            Load(original._Ptr, Save(original._Ptr).records);
            const Saved first = Save(original._Ptr);
            const size_t restoreErrors = Load(fresh._Ptr, first.records);
            const Saved second = Save(fresh._Ptr);

            std::printf("%s (seed %u): %zu records, %zu save errors, %zu restore errors\n", file.c_str(),
                        seed, first.records.size(), first.errors.size(), restoreErrors);
            ASSERT_EQ(second.records.size(), first.records.size());
            for (size_t i = 0; i < first.records.size(); ++i)
                ASSERT_EQ(second.records[i], first.records[i]) << "record " << i;
            EXPECT_EQ(second.errors, first.errors);
        }
    }
}

}  // namespace
