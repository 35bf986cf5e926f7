// Every real description: save, restore into a fresh device, save again; the two saves agree
// record for record.
#include <cctype>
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

struct Case {
    std::string file;  // empty: no corpus
    uint32_t seed;     // of the memory pattern, 0 for zeroed memory
};

std::vector<Case> Cases() {
#ifdef LX_SANITIZED
    // The engine runs many times slower under the sanitizers, and pattern memory gives walks over
    // 65536 selector values that would take minutes there; the normal build runs them.
    const std::vector<uint32_t> seeds = {0u};
#else
    const std::vector<uint32_t> seeds = {0u, 1u};
#endif
    std::vector<Case> cases;
    for (uint32_t seed : seeds)
        for (const std::string& file : LxTest::CorpusFiles())
            cases.push_back({file, seed});
    if (cases.empty())
        cases.push_back({"", 0});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    if (info.param.file.empty())
        return "NoCorpus";
    std::string name = info.param.file.substr(info.param.file.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.seed ? "_PatternMemory" : "_ZeroedMemory");
}

class CorpusRoundTrip : public ::testing::TestWithParam<Case> {};

// Over memory that reads 0, and over memory full of a pattern, where integer selectors span up
// to 65536 values. Pattern memory makes features share registers and fills float registers with
// more digits than their value texts show, so a first save does not describe such a device
// exactly; the device restores its own first save before the save that is compared.
TEST_P(CorpusRoundTrip, ARestoredDeviceSavesWhatWasSaved) {
    const Case& c = GetParam();
    if (c.file.empty())
        GTEST_SKIP() << "no corpus at " << LX_CORPUS_DIR;
    GenApi::CNodeMapRef original, fresh;
    original._LoadXMLFromFile(c.file.c_str());
    fresh._LoadXMLFromFile(c.file.c_str());
    LxTest::PatternMemoryPort originalPort(c.seed), freshPort(c.seed);
    original._Connect(&originalPort);
    fresh._Connect(&freshPort);

    if (c.seed != 0)
        Load(original._Ptr, Save(original._Ptr).records);
    const Saved first = Save(original._Ptr);
    const size_t restoreErrors = Load(fresh._Ptr, first.records);
    const Saved second = Save(fresh._Ptr);

    std::printf("%zu records, %zu save errors, %zu restore errors\n", first.records.size(),
                first.errors.size(), restoreErrors);
    ASSERT_EQ(second.records.size(), first.records.size());
    if (second.records != first.records) {
        for (size_t i = 0; i < first.records.size(); ++i)
            ASSERT_EQ(second.records[i], first.records[i]) << "record " << i;
    }
    EXPECT_EQ(second.errors, first.errors);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
