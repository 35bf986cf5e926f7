// The record streams: settings files (text form, unreadable lines, hostile files, replacing the
// target safely) and memory streams.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "PersistenceTestSupport.h"
#include "QoUtilsLib/FileReplacement.h"
#include "TempFolder.h"

using LxGenICamLib::FileInputStream;
using LxGenICamLib::FileOutputStream;
using LxGenICamLib::MemoryInputStream;
using LxGenICamLib::MemoryOutputStream;
using LxGenICamLib::PersistenceRecord;
using Records = std::vector<PersistenceRecord>;
using Strings = std::vector<std::string>;

namespace {

using TempDir = LxTest::TempFolder;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Message(const QoUtilsLib::Result& result) {
    return result.GetMessage() ? result.GetMessage() : "";
}

QoUtilsLib::Result WriteRecords(FileOutputStream& stream, const Records& records) {
    QoUtilsLib::Result opened = stream.Open();
    if (!opened.IsOK())
        return opened;
    for (const PersistenceRecord& record : records)
        stream.Write(record.name, record.value);
    return stream.Close();
}

// Every record of the file, and the result of Close.
Records ReadRecords(FileInputStream& stream, QoUtilsLib::Result* closed = nullptr) {
    Records records;
    EXPECT_TRUE(stream.Open().IsOK());
    PersistenceRecord record;
    while (stream.Read(record.name, record.value).IsOK())
        records.push_back(record);
    QoUtilsLib::Result result = stream.Close();
    if (closed)
        *closed = result;
    return records;
}

TEST(SettingsFile, EveryValueSurvivesAsOneLineOfUtf8Text) {
    struct Row {
        std::string name, value;
        std::string line;  // as written, without its line feed
    };
    const Row rows[] = {
        // First, where a reader would take the character for a byte order mark.
        {"\xEF\xBB\xBFMarked", "\xEF\xBB\xBF", "\\xEF\\xBB\\xBFMarked\t\\xEF\\xBB\\xBF"},
        {"Width", "640", "Width\t640"},
        {"Gain[GainSelector:All]", "-1.5e-07", "Gain[GainSelector:All]\t-1.5e-07"},
        {"Empty", "", "Empty\t"},
        {"Tab", "a\tb", "Tab\ta\\tb"},
        {"Breaks", "one\ntwo\r\n", "Breaks\tone\\ntwo\\r\\n"},
        {"Backslashes", "C:\\dir\\t\\", "Backslashes\tC:\\\\dir\\\\t\\\\"},
        {"LooksEscaped", "\\x41\\n", "LooksEscaped\t\\\\x41\\\\n"},
        {"Na\tme", "v", "Na\\tme\tv"},
        {"Utf8",
         "gr\xC3\xBC\xC3\x9F"
         "e \xE2\x9C\x93 \xF0\x9F\x98\x80",
         "Utf8\tgr\xC3\xBC\xC3\x9F"
         "e \xE2\x9C\x93 \xF0\x9F\x98\x80"},
        {"Nul", std::string("a\0b", 3), "Nul\ta\\x00b"},
        {"Controls", "\x01\x1F\x7F", "Controls\t\\x01\\x1F\\x7F"},
        {"NotUtf8", "\xFF\xC3", "NotUtf8\t\\xFF\\xC3"},
        {"Overlong", "\xC0\xAF", "Overlong\t\\xC0\\xAF"},
        {"Surrogate", "\xED\xA0\x80", "Surrogate\t\\xED\\xA0\\x80"},
        {"BeyondUnicode", "\xF4\x90\x80\x80", "BeyondUnicode\t\\xF4\\x90\\x80\\x80"},
        {"CutCharacter", "ok\xE2\x9C", "CutCharacter\tok\\xE2\\x9C"},
    };
    TempDir dir;
    const std::string path = dir.Path("settings.txt");
    Records records;
    std::string expected;
    for (const Row& row : rows) {
        records.push_back({row.name, row.value});
        expected += row.line + "\n";
    }
    FileOutputStream output(path);
    ASSERT_TRUE(WriteRecords(output, records).IsOK());
    EXPECT_EQ(ReadFile(path), expected);
    FileInputStream input(path);
    QoUtilsLib::Result closed;
    EXPECT_EQ(ReadRecords(input, &closed), records);
    EXPECT_TRUE(closed.IsOK()) << Message(closed);
}

// The thread sanitizer shadows every byte the process touches, so resident sizes say nothing of
// what the code under test holds there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kResidentSizeMeansSomething = false;
#else
constexpr bool kResidentSizeMeansSomething = true;
#endif

long PeakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Hostile files among them: reading answers each with the records it could read and a problem
// for each line it could not, and holds no more than the line limit in memory.
TEST(SettingsFile, LinesThatCannotBeReadAreSkippedAndReportedByNumber) {
    struct Row {
        const char* what;
        std::string text;
        Records records;
        Strings problems;
        int megabytes = 0;  // of '7' after the text, then the rest
        std::string rest = "";
    };
    const Records ab = {{"A", "1"}, {"B", "2"}};
    const Row rows[] = {
        {"plain", "A\t1\nB\t2\n", ab, {}},
        {"empty file", "", {}, {}},
        {"carriage returns before line feeds", "A\t1\r\nB\t2\r\n", ab, {}},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "A\t1\nB\t2\n",
         ab,
         {}},
        {"empty lines and no last line feed", "\nA\t1\n\n\r\nB\t2", ab, {}},
        {"tabs in the value", "A\t1\tmore\n", {{"A", "1\tmore"}}, {}},
        {"escapes in the name", "N\\tame\\\\\tv\n", {{"N\tame\\", "v"}}, {}},
        {"no tab", "A\t1\nno tab here\nB\t2\n", ab, {"line 2: no tab between name and value"}},
        {"a NUL byte", std::string("A\t1\nB\t2\0x\nB\t2\n", 14), ab, {"line 2: the line holds a NUL byte"}},
        {"cut inside an escape", "A\t1\nB\t2\nC\tvalue\\", ab, {"line 3: the line ends inside an escape"}},
        {"cut inside a hexadecimal escape",
         "A\t\\x4\nB\t2\n",
         {{"B", "2"}},
         {"line 1: the line ends inside an escape"}},
        {"not hexadecimal",
         "A\t1\nB\t\\xZZ\n",
         {{"A", "1"}},
         {"line 2: \\x is not followed by two hexadecimal digits"}},
        {"unknown escape",
         "A\t\\q\nB\t2\nC\t\\\x01\n",
         {{"B", "2"}},
         {"line 1: unknown escape \\q", "line 3: unknown escape \\x01"}},
        {"a cut escape in the name",
         "A\\\t1\nB\t2\n",
         {{"B", "2"}},
         {"line 1: the line ends inside an escape"}},
        {"a line of a hundred megabytes",
         "A\t1\nHuge\t",
         ab,
         {"line 2: longer than 16777216 bytes"},
         100,
         "\nB\t2\n"},
    };
    const std::string megabyte(1 << 20, '7');
    TempDir dir;
    const std::string path = dir.Path("settings.txt");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        {
            std::ofstream out(path, std::ios::binary);
            out << row.text;
            for (int i = 0; i < row.megabytes; ++i)
                out << megabyte;
            out << row.rest;
        }
        const long peakBefore = PeakResidentKilobytes();
        FileInputStream input(path);
        QoUtilsLib::Result closed;
        EXPECT_EQ(ReadRecords(input, &closed), row.records);
        if (kResidentSizeMeansSomething) {
            EXPECT_LT(PeakResidentKilobytes() - peakBefore, 64 * 1024) << "more than the line limit was held";
        }
        EXPECT_EQ(input.GetProblems(), row.problems);
        if (row.problems.empty()) {
            EXPECT_TRUE(closed.IsOK()) << Message(closed);
            continue;
        }
        EXPECT_EQ(closed.GetCode(), LxResultCode::CANNOT_OPEN_FILE);
        std::string expected = "Settings file '" + path + "' " + row.problems.front();
        if (row.problems.size() > 1)
            expected += " (and " + std::to_string(row.problems.size() - 1) + " more unreadable lines)";
        EXPECT_EQ(Message(closed), expected);
    }
}

TEST(SettingsFile, OnlyTheFirstProblemsAreListedButAllCounted) {
    TempDir dir;
    const std::string path = dir.Path("garbage.txt");
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += "garbage\n";
    WriteFile(path, text + "A\t1\n");
    FileInputStream input(path);
    QoUtilsLib::Result closed;
    EXPECT_EQ(ReadRecords(input, &closed), (Records{{"A", "1"}}));
    EXPECT_EQ(input.GetProblems().size(), FileInputStream::kMaxProblems);
    EXPECT_NE(Message(closed).find("(and 249 more unreadable lines)"), std::string::npos) << Message(closed);
}

// Sources that would never end, or keep the open waiting, are refused; a file beyond the size
// limit is cut short with a failure.
TEST(SettingsFile, SourcesWithoutEndAreRefusedOrCutShort) {
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        FileInputStream input(path);
        const QoUtilsLib::Result opened = input.Open();
        EXPECT_EQ(opened.GetCode(), LxResultCode::CANNOT_OPEN_FILE);
        EXPECT_EQ(Message(opened), "Cannot open settings file '" + path + "': not a regular file");
    }

    const std::string path = dir.Path("settings.txt");
    WriteFile(path, "A\t1\nB\t2\n");
    FileInputStream limited(path, 100, 7);
    QoUtilsLib::Result closed;
    EXPECT_EQ(ReadRecords(limited, &closed), Records{});
    EXPECT_EQ(closed.GetCode(), LxResultCode::CANNOT_OPEN_FILE);
    EXPECT_EQ(Message(closed), "Cannot read settings file '" + path + "' after line 0: more than 7 bytes");
}

TEST(SettingsFile, OpeningAndCallOrderFailuresAreClear) {
    TempDir dir;
    const std::string missing = dir.Path("missing/settings.txt");
    FileInputStream absent(missing);
    QoUtilsLib::Result result = absent.Open();
    EXPECT_EQ(result.GetCode(), LxResultCode::CANNOT_OPEN_FILE);
    EXPECT_NE(Message(result).find(missing), std::string::npos);
    EXPECT_EQ(FileInputStream(dir.Folder()).Open().GetCode(), LxResultCode::CANNOT_OPEN_FILE);
    EXPECT_EQ(FileOutputStream(missing).Open().GetCode(), LxResultCode::CANNOT_OPEN_FILE);
    EXPECT_EQ(FileOutputStream(dir.Folder()).Open().GetCode(), LxResultCode::CANNOT_OPEN_FILE);
    EXPECT_EQ(FileOutputStream("").Open().GetCode(), LxResultCode::CANNOT_OPEN_FILE);

    const std::string path = dir.Path("settings.txt");
    FileOutputStream output(path);
    EXPECT_EQ(output.Write("A", "1").GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(output.Close().GetCode(), LxResultCode::STATE_ERROR);
    ASSERT_TRUE(output.Open().IsOK());
    EXPECT_EQ(output.Open().GetCode(), LxResultCode::STATE_ERROR);
    ASSERT_TRUE(output.Close().IsOK());

    FileInputStream input(path);
    std::string name, value;
    EXPECT_EQ(input.Read(name, value).GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(input.Close().GetCode(), LxResultCode::STATE_ERROR);
    ASSERT_TRUE(input.Open().IsOK());
    EXPECT_EQ(input.Open().GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(input.Read(name, value).GetCode(), LxResultCode::NOT_FOUND);
    EXPECT_TRUE(input.Close().IsOK());
}

TEST(SettingsFile, TheTargetIsReplacedWholeOrNotAtAll) {
    struct Row {
        const char* what;
        std::function<QoUtilsLib::Result(FileOutputStream&)> save;
        bool replaced;
    };
    const Row rows[] = {
        {"a complete save",
         [](FileOutputStream& s) {
             return WriteRecords(s, {{"A", "new"}});
         },
         true},
        {"a write the disk refuses",
         [](FileOutputStream& s) {
             // Files may grow to 64 KiB only; the second record does not fit.
             rlimit old{}, limit{};
             ::getrlimit(RLIMIT_FSIZE, &old);
             limit = old;
             limit.rlim_cur = 64 * 1024;
             ::setrlimit(RLIMIT_FSIZE, &limit);
             auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
             QoUtilsLib::Result result = WriteRecords(s, {{"A", "new"}, {"Big", std::string(1 << 20, 'b')}});
             ::signal(SIGXFSZ, oldHandler);
             ::setrlimit(RLIMIT_FSIZE, &old);
             return result;
         },
         false},
        {"no Close",
         [](FileOutputStream& s) {
             EXPECT_TRUE(s.Open().IsOK());
             s.Write("A", "new");
             return QoUtilsLib::Result(LxResultCode::GENERIC_ERROR);
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string path = dir.Path("settings.txt");
        WriteFile(path, "A\told\n");
        ::chmod(path.c_str(), 0640);
        QoUtilsLib::Result result;
        {
            FileOutputStream stream(path);
            result = row.save(stream);
        }
        EXPECT_EQ(result.IsOK(), row.replaced) << Message(result);
        EXPECT_EQ(ReadFile(path), row.replaced ? "A\tnew\n" : "A\told\n");
        EXPECT_EQ(dir.Entries(), Strings{"settings.txt"}) << "a temporary file was left behind";
        struct stat status {};
        ::stat(path.c_str(), &status);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        if (!row.replaced && std::string(row.what) != "no Close") {
            EXPECT_EQ(result.GetCode(), LxResultCode::GENERIC_ERROR);
            EXPECT_NE(Message(result).find(path), std::string::npos) << Message(result);
        }
    }
}

// Killed while it writes, a save leaves no file behind: until Close the new file has no name.
TEST(SettingsFile, WhileBeingWrittenTheNewFileHasNoName) {
    TempDir dir;
    QoUtilsLib::FileReplacement probe(dir.Path("probe"));
    ASSERT_TRUE(probe.Open()) << probe.Error();
    const bool unnamed = probe.IsUnnamed();
    probe.Discard();
    if (!unnamed)
        GTEST_SKIP() << "the file system of " << dir.Folder() << " has no files without a name";
    for (bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "replacing a file" : "a new file");
        const std::string path = dir.Path("settings.txt");
        ::unlink(path.c_str());
        if (earlier)
            WriteFile(path, "A\told\n");
        const Strings before = dir.Entries();
        FileOutputStream stream(path);
        ASSERT_TRUE(stream.Open().IsOK());
        ASSERT_TRUE(stream.Write("A", "new").IsOK());
        EXPECT_EQ(dir.Entries(), before);
        ASSERT_TRUE(stream.Close().IsOK());
        EXPECT_EQ(dir.Entries(), Strings{"settings.txt"});
        EXPECT_EQ(ReadFile(path), "A\tnew\n");
    }
}

// Renaming over a FIFO or a device would put a regular file in its place.
TEST(SettingsFile, FifosAndDevicesAreWrittenThroughAsTheyAre) {
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        FileOutputStream unread(fifo);
        const QoUtilsLib::Result opened = unread.Open();
        EXPECT_EQ(opened.GetCode(), LxResultCode::CANNOT_OPEN_FILE);
        EXPECT_EQ(Message(opened), "Cannot create settings file '" + fifo + "': no process reads the FIFO");
    }
    std::string read;
    std::thread reader([&] { read = ReadFile(fifo); });
    // The reader has the FIFO open once a writer can open it without waiting.
    int writer = -1;
    for (int attempt = 0; attempt < 1000 && writer < 0; ++attempt) {
        writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    FileOutputStream throughFifo(fifo);
    EXPECT_TRUE(WriteRecords(throughFifo, {{"A", "1"}}).IsOK());
    if (writer >= 0)
        ::close(writer);
    reader.join();
    EXPECT_EQ(read, "A\t1\n");
    EXPECT_EQ(LxTest::FileType(fifo), S_IFIFO);

    const std::string device = dir.NullDevice();
    if (device.empty())
        GTEST_SKIP() << "no device nodes can be made here";
    FileOutputStream throughDevice(device);
    EXPECT_TRUE(WriteRecords(throughDevice, {{"A", "1"}}).IsOK());
    EXPECT_EQ(LxTest::FileType(device), S_IFCHR);
    EXPECT_EQ(dir.Entries(), (Strings{"fifo", "null"}));
}

TEST(SettingsFile, ALinkedTargetIsReplacedWhereTheLinkPoints) {
    TempDir dir;
    const std::string real = dir.Path("real.txt"), link = dir.Path("link.txt");
    WriteFile(real, "A\told\n");
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
    FileOutputStream stream(link);
    ASSERT_TRUE(WriteRecords(stream, {{"A", "new"}}).IsOK());
    struct stat status {};
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadFile(real), "A\tnew\n");
    EXPECT_EQ(dir.Entries(), (Strings{"link.txt", "real.txt"}));
}

TEST(MemoryStreams, RecordsComeBackInOrderBetweenOpenAndClose) {
    MemoryOutputStream output;
    EXPECT_EQ(output.Write("A", "1").GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(output.Close().GetCode(), LxResultCode::STATE_ERROR);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(output.Open().IsOK());
        EXPECT_EQ(output.Open().GetCode(), LxResultCode::STATE_ERROR);
        output.Write("A", "1");
        output.Write("B[S:x]", std::string("\0\n", 2));
        ASSERT_TRUE(output.Close().IsOK());
        EXPECT_EQ(output.GetRecords().size(), 2u) << "Open starts a new set";
    }
    const Records records = output.TakeRecords();
    EXPECT_TRUE(output.GetRecords().empty());

    MemoryInputStream input(records);
    std::string name, value;
    EXPECT_EQ(input.Read(name, value).GetCode(), LxResultCode::STATE_ERROR);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(input.Open().IsOK());
        Records read;
        while (input.Read(name, value).IsOK())
            read.push_back({name, value});
        EXPECT_EQ(read, records) << "Open starts at the first record again";
        EXPECT_EQ(input.Read(name, value).GetCode(), LxResultCode::NOT_FOUND);
        ASSERT_TRUE(input.Close().IsOK());
    }
}

TEST(SettingsFile, ADeviceRestoredFromAFileIsTheDeviceSaved) {
    const std::string body =
        LxTest::Category("Root", {"Width", "Text", "Mode"}) + LxTest::IntReg("Width", 0x00) +
        "<StringReg Name=\"Text\"><Streamable>Yes</Streamable><Address>0x40</Address><Length>16</Length>"
        "<AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>\n" +
        "<Enumeration Name=\"Mode\"><Streamable>Yes</Streamable><EnumEntry Name=\"Off\"><Value>0</Value>"
        "</EnumEntry><EnumEntry "
        "Name=\"On\"><Value>1</Value></EnumEntry><pValue>ModeReg</pValue></Enumeration>\n" +
        LxTest::IntReg("ModeReg", 0x04, "RW", "", false);
    LxTest::Device saved(body);
    saved.Set("Width", "1920");
    saved.Set("Text", "tab\there\\");
    saved.Set("Mode", "On");
    TempDir dir;
    const std::string path = dir.Path("camera.settings");
    FileOutputStream output(path);
    ASSERT_TRUE(LxGenICamLib::Persistence(saved.Map()).Save(&output, 0).IsOK());

    // A line spoilt by hand: the load restores the rest and says what it skipped.
    std::string text = ReadFile(path);
    WriteFile(path, "Spoilt\n" + text);
    LxTest::Device restored(body);
    FileInputStream input(path);
    QoUtilsLib::Result result = LxGenICamLib::Persistence(restored.Map()).Load(&input);
    EXPECT_EQ(result.GetCode(), LxResultCode::CANNOT_OPEN_FILE);
    EXPECT_NE(Message(result).find("line 1: no tab"), std::string::npos) << Message(result);
    EXPECT_EQ(restored.port.memory, saved.port.memory);
}

}  // namespace
