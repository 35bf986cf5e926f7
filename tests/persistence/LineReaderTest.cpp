// Reading settings and scripts line by line: bounds on a line and on the whole, and which sources
// are read at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PersistenceTestSupport.h"
#include "QoUtilsLib/LineReader.h"
#include "TempFolder.h"

using QoUtilsLib::LineReader;
using Status = QoUtilsLib::LineReader::Status;

namespace {

// A file of its own, removed at the end.
class TempFile {
public:
    explicit TempFile(const std::string& content = "") {
        char pattern[] = "/tmp/lx-lines-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            throw std::runtime_error("no temporary file");
        ::close(fd);
        path = pattern;
        std::ofstream(path, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

// Standard input replaced by another file while it lives.
class StandardInputFrom {
public:
    explicit StandardInputFrom(int fd) : m_saved(::dup(STDIN_FILENO)) { ::dup2(fd, STDIN_FILENO); }
    ~StandardInputFrom() {
        ::dup2(m_saved, STDIN_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

struct Step {
    Status status;
    std::string line;
    uint64_t number;
};

std::vector<Step> ReadAll(LineReader& reader) {
    std::vector<Step> steps;
    std::string line;
    for (;;) {
        const Status status = reader.Next(line);
        steps.push_back({status, line, reader.LineNumber()});
        if (status == Status::End || status == Status::Failed)
            return steps;
    }
}

bool operator==(const Step& a, const Step& b) {
    return a.status == b.status && a.line == b.line && a.number == b.number;
}

void PrintTo(const Step& step, std::ostream* out) {
    const char* names[] = {"Line", "TooLong", "End", "Failed"};
    *out << names[static_cast<int>(step.status)] << " " << ::testing::PrintToString(step.line) << " #"
         << step.number;
}

TEST(LineReader, LinesWithinTheBounds) {
    struct Row {
        const char* what;
        std::string content;
        size_t maxLine;
        uint64_t maxSize;
        std::vector<Step> steps;
        std::string error;
    };
    const Row rows[] = {
        {"lines",
         "a\nbc\n",
         10,
         100,
         {{Status::Line, "a", 1}, {Status::Line, "bc", 2}, {Status::End, "", 2}},
         ""},
        {"no last line feed",
         "a\nbc",
         10,
         100,
         {{Status::Line, "a", 1}, {Status::Line, "bc", 2}, {Status::End, "", 2}},
         ""},
        {"empty", "", 10, 100, {{Status::End, "", 0}}, ""},
        {"a line at the limit", "abcd\n", 4, 100, {{Status::Line, "abcd", 1}, {Status::End, "", 1}}, ""},
        {"a line over the limit is passed over",
         "abcde\nf\n",
         4,
         100,
         {{Status::TooLong, "", 1}, {Status::Line, "f", 2}, {Status::End, "", 2}},
         ""},
        {"a file at the size limit", "abcd\n", 10, 5, {{Status::Line, "abcd", 1}, {Status::End, "", 1}}, ""},
        {"a file over the size limit", "ab\ncd\nef\n", 10, 5, {{Status::Failed, "", 0}}, "more than 5 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempFile file(row.content);
        LineReader reader(row.maxLine, row.maxSize);
        ASSERT_TRUE(reader.Open(file.path)) << reader.Error();
        EXPECT_EQ(ReadAll(reader), row.steps);
        EXPECT_EQ(reader.Error(), row.error);
    }
}

TEST(LineReader, OnlyRegularFilesAndStandardInputAreRead) {
    LxTest::TempFolder folder;
    const std::string fifo = folder.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        std::string path;
        const char* error;
    };
    // A FIFO without a writer would keep the open waiting, /dev/zero the reads going.
    const Row rows[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {folder.Folder(), "Is a directory"},
        {folder.Path("missing"), "No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        LineReader reader;
        EXPECT_FALSE(reader.Open(row.path));
        EXPECT_EQ(reader.Error(), row.error);
        EXPECT_FALSE(reader.IsOpen());
    }

    // The file standard input already is may be named.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "x\n", 2), 2);
    ::close(ends[1]);
    StandardInputFrom input(ends[0]);
    ::close(ends[0]);
    LineReader reader;
    ASSERT_TRUE(reader.Open("/dev/stdin")) << reader.Error();
    EXPECT_EQ(ReadAll(reader), (std::vector<Step>{{Status::Line, "x", 1}, {Status::End, "", 1}}));
}

TEST(LineReader, StandardInputWithoutEndIsCutShort) {
    const int zero = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    StandardInputFrom input(zero);
    ::close(zero);
    LineReader reader(1024, 1 << 20);
    reader.OpenStandardInput();
    EXPECT_EQ(ReadAll(reader), (std::vector<Step>{{Status::Failed, "", 0}}));
    EXPECT_EQ(reader.Error(), "more than 1048576 bytes");
}

TEST(LineReader, LinesOfAPipeComeAsTheyAreWritten) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    StandardInputFrom input(ends[0]);
    ::close(ends[0]);
    ASSERT_EQ(::write(ends[1], "first\nsec", 9), 9);
    // The writer stays, and ends only after a while: a reader that waited for more than the
    // line would take that long.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        ::close(ends[1]);
    });
    LineReader reader;
    reader.OpenStandardInput();
    const auto start = std::chrono::steady_clock::now();
    std::string line;
    EXPECT_EQ(reader.Next(line), Status::Line);
    EXPECT_EQ(line, "first");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    writer.join();
    EXPECT_EQ(reader.Next(line), Status::Line);
    EXPECT_EQ(line, "sec");
}

}  // namespace
