// A save over a port with stacked reads: the features read together, those under the same
// selectors together at each combination, and the same records as read one at a time.
#include <string>
#include <vector>

#include "PersistenceTestSupport.h"

using LxGenICamLib::PersistenceRecord;
using LxTest::Category;
using LxTest::Describe;
using LxTest::IntReg;

namespace {

constexpr int kPlain = 30;

// Thirty features of their own; Gain and Black under GainSelector, of three entries.
std::string Body() {
    std::vector<std::string> features{"GainSelector", "Gain", "Black"};
    std::string nodes;
    for (int i = 0; i < kPlain; ++i) {
        const std::string name = "P" + std::to_string(i);
        features.push_back(name);
        nodes += IntReg(name, 0x100 + 8 * i);
    }
    return Category("Root", features) + nodes + IntReg("GainSelectorReg", 0x10, "RW", "", false) +
           "<Enumeration Name=\"GainSelector\"><Streamable>Yes</Streamable><pSelected>Gain</pSelected>"
           "<pSelected>Black</pSelected><EnumEntry Name=\"All\"><Value>0</Value></EnumEntry>"
           "<EnumEntry Name=\"Red\"><Value>1</Value></EnumEntry><EnumEntry Name=\"Blue\"><Value>2</Value>"
           "</EnumEntry><pValue>GainSelectorReg</pValue></Enumeration>\n" +
           IntReg("Gain", 0x400, "RW", "<pIndex Offset=\"16\">GainSelectorReg</pIndex>") +
           IntReg("Black", 0x404, "RW", "<pIndex Offset=\"16\">GainSelectorReg</pIndex>");
}

template <class Port>
std::vector<PersistenceRecord> Save(Port& port) {
    for (int i = 0; i < kPlain; ++i)
        port.Put32(0x100 + 8 * i, 1000 + i);
    for (int i = 0; i < 3; ++i) {
        port.Put32(0x400 + 16 * i, 10 + i);
        port.Put32(0x404 + 16 * i, 20 + i);
    }
    port.Put32(0x10, 2);
    GenApi::CNodeMapRef ref;
    ref._LoadXMLFromString(Describe(Body()));
    ref._Connect(&port);
    std::list<std::string> errors;
    const std::vector<PersistenceRecord> records = LxTest::SaveRecords(ref._Ptr, 0, &errors);
    EXPECT_TRUE(errors.empty());
    return records;
}

TEST(SaveBatch, ReadsTogetherWhatItSavesAndWritesWhatItSavedBefore) {
    LxTest::StackedMemoryPort stacked;
    const std::vector<PersistenceRecord> batched = Save(stacked);
    LxTest::MemoryPort plain;
    EXPECT_EQ(batched, Save(plain));
    ASSERT_EQ(batched.size(), static_cast<size_t>(kPlain + 7));
    EXPECT_EQ(batched.front().name, "Gain[GainSelector:All]");
    EXPECT_EQ(batched.back().name, "GainSelector");
    EXPECT_EQ(batched.back().value, "Blue");
    // One stacked read for what is not selected, one for each of the three combinations; the
    // selector written three times and put back once.
    EXPECT_EQ(stacked.stackedReads, 4);
    EXPECT_EQ(stacked.singleReads, 0);
    std::vector<std::string> writes;
    for (const std::string& transfer : stacked.transfers)
        if (transfer[0] == 'W')
            writes.push_back(transfer);
    EXPECT_EQ(writes, std::vector<std::string>(4, "W 0x10 4"));
    EXPECT_GT(plain.reads, kPlain + 6);
}

}  // namespace
