// Every node of every real description answers the same read ahead in stacked reads as read one
// register at a time, over the same memory, and the stacked reads read no range more often.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "Corpus.h"
#include "GenApi/GenApi.h"
#include "NodeAnswer.h"
#include "PatternMemoryPort.h"
#include "TestPorts.h"

using namespace GenApi;

namespace {

using StackedPatternPort = LxTest::StackedPort<LxTest::PatternMemoryPort>;

// A pattern port that counts its reads.
class CountingPatternPort : public LxTest::PatternMemoryPort {
public:
    using PatternMemoryPort::PatternMemoryPort;
    void Read(void* buffer, int64_t address, int64_t length) override {
        ++reads;
        PatternMemoryPort::Read(buffer, address, length);
    }
    int reads = 0;
};

// A description and the seed of its memory: zeros leave many features out, a pattern lets most in.
using CorpusCase = std::tuple<std::string, uint32_t>;

class CorpusPrefetch : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusPrefetch, AnswersAsReadOneRegisterAtATime) {
    const std::string& file = std::get<0>(GetParam());
    const uint32_t seed = std::get<1>(GetParam());
    if (file.empty())
        GTEST_SKIP() << "no corpus at " << LX_CORPUS_DIR;
    CNodeMapRef alone, batched;
    alone._LoadXMLFromFile(file.c_str());
    batched._LoadXMLFromFile(file.c_str());
    CountingPatternPort memory(seed);
    StackedPatternPort stacked(seed);
    ASSERT_TRUE(alone._Connect(&memory));
    ASSERT_TRUE(batched._Connect(&stacked));
    node_vector nodes, batchedNodes;
    alone._Ptr->GetNodes(nodes);
    batched._Ptr->GetNodes(batchedNodes);
    ASSERT_EQ(nodes.size(), batchedNodes.size());

    std::vector<std::string> expected;
    for (INode* node : nodes)
        expected.push_back(LxTest::NodeAnswer(node));
    CReadBatch batch(batched._Ptr, batchedNodes);
    const int stackedEntries = static_cast<int>(stacked.stackedEntries);
    size_t differences = 0;
    for (size_t i = 0; i < batchedNodes.size(); ++i) {
        const std::string answer = LxTest::NodeAnswer(batchedNodes[i]);
        if (answer != expected[i] && differences++ < 5)
            ADD_FAILURE() << batchedNodes[i]->GetName() << ": " << answer
                          << "\n  one at a time: " << expected[i];
    }
    EXPECT_EQ(differences, 0u);
    EXPECT_GT(stacked.stackedReads, 0);
    EXPECT_LE(stackedEntries + stacked.singleReads, memory.reads);
    std::printf("%s, seed %u: %d reads alone; %d stacked reads of %d ranges, then %d reads alone\n",
                file.c_str(), seed, memory.reads, stacked.stackedReads, stackedEntries, stacked.singleReads);
}

std::vector<std::string> Files() {
    std::vector<std::string> files = LxTest::CorpusFiles();
    return files.empty() ? std::vector<std::string>{""} : files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPrefetch,
                         ::testing::Combine(::testing::ValuesIn(Files()), ::testing::Values(0u, 3u)),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) {
                             const std::string& file = std::get<0>(info.param);
                             std::string name = file.substr(file.find_last_of('/') + 1);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return (name.empty() ? std::string("no_corpus") : name) + "_seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
