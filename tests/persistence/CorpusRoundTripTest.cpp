// Every real description: save, restore into a fresh device, save again; the two saves agree
// record for record, and the two settings files byte for byte.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Corpus.h"
#include "PatternMemoryPort.h"
#include "PersistenceTestSupport.h"
#include "TempFolder.h"

using LxGenICamLib::FileInputStream;
using LxGenICamLib::FileOutputStream;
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

// The description of a case twice, each over memory of the case's pattern: the device saved and
// a fresh one to restore.
class CorpusRoundTrip : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Case& c = GetParam();
        if (c.file.empty())
            GTEST_SKIP() << "no corpus at " << LX_CORPUS_DIR;
        originalPort = LxTest::PatternMemoryPort(c.seed);
        freshPort = LxTest::PatternMemoryPort(c.seed);
        original._LoadXMLFromFile(c.file.c_str());
        fresh._LoadXMLFromFile(c.file.c_str());
        original._Connect(&originalPort);
        fresh._Connect(&freshPort);
    }

    LxTest::PatternMemoryPort originalPort, freshPort;
    GenApi::CNodeMapRef original, fresh;
};

// Over memory that reads 0, and over memory full of a pattern, where integer selectors span up
// to 65536 values. Pattern memory makes features share registers and fills float registers with
// more digits than their value texts show, so a first save does not describe such a device
// exactly; the device restores its own first save before the save that is compared.
TEST_P(CorpusRoundTrip, ARestoredDeviceSavesWhatWasSaved) {
    if (GetParam().seed != 0)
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

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of a saved record as the device holds it, floats with every digit: read under the
// record's selectors.
std::string HeldValue(GenApi::INodeMap* map, const PersistenceRecord& record) {
    const std::string& name = record.name;
    for (size_t open = name.find('['); open != std::string::npos; open = name.find('[', open + 1)) {
        const size_t colon = name.find(':', open), close = name.find(']', open);
        auto* selector = dynamic_cast<GenApi::IValue*>(map->GetNode(name.substr(open + 1, colon - open - 1)));
        if (selector)
            selector->FromString(name.substr(colon + 1, close - colon - 1));
    }
    auto* number = dynamic_cast<GenApi::IFloat*>(map->GetNode(name.substr(0, name.find('['))));
    if (!number)
        return record.value;
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, number->GetValue()).ptr);
}

// Writes every saved value back, floats with every digit: a device whose registers hold what
// writes of its own features leave there, as a camera's do. Memory full of a pattern holds values
// that some features do not write back as they read them (off the steps a converter rounds to,
// bits of a register that other features also write).
void Settle(GenApi::INodeMap* map) {
    std::vector<PersistenceRecord> records = Save(map).records;
    for (PersistenceRecord& record : records) {
        try {
            record.value = HeldValue(map, record);
        } catch (const GenICam::GenericException&) {
        }
    }
    Load(map, records);
}

// Saved to a file, loaded into a fresh memory device of the same description and saved again, a
// device gives the same file byte for byte: no value changes on its way through the file.
TEST_P(CorpusRoundTrip, AFreshDeviceLoadedFromTheFileSavesTheSameFile) {
    const Case& c = GetParam();
    if (c.seed != 0)
        Settle(original._Ptr);
    LxTest::TempFolder folder;
    const std::string first = folder.Path("first.txt"), second = folder.Path("second.txt");

    FileOutputStream firstFile(first);
    Persistence(original._Ptr).Save(&firstFile, 0);
    FileInputStream input(first);
    Persistence(fresh._Ptr).Load(&input);
    FileOutputStream secondFile(second);
    Persistence(fresh._Ptr).Save(&secondFile, 0);

    const std::string firstText = FileText(first), secondText = FileText(second);
    if (firstText != secondText) {
        // The first line that differs says which value changed.
        size_t at = 0;
        while (at < firstText.size() && at < secondText.size() && firstText[at] == secondText[at])
            ++at;
        const size_t line =
            firstText.rfind('\n', at) == std::string::npos ? 0 : firstText.rfind('\n', at) + 1;
        FAIL() << "first:  " << firstText.substr(line, firstText.find('\n', line) - line)
               << "\nsecond: " << secondText.substr(line, secondText.find('\n', line) - line);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
