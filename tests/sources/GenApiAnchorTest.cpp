// The anchor's preparation of the process: installation folder, environment, loading.
#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "GenApiAnchor.h"
#include "SourcesTestSupport.h"

using SourcesTest::LogCapture;
using SourcesTest::ScopedEnv;

namespace {

class AnchorProbe : public LxGenICamLib::GenApiAnchor {
public:
    using GenApiAnchor::CreateLogger;
    using GenApiAnchor::FindGenApi;
    using GenApiAnchor::Load;
    using GenApiAnchor::Release;
    using GenApiAnchor::SetCache;
    using GenApiAnchor::SetEnv;
    using GenApiAnchor::SetLog;
    using GenApiAnchor::SetPath;
    using GenApiAnchor::SetVersion;
    static bool Initialized() { return sInitialized; }
    // Where the anchor looks for a GenICam folder; the build tree has one beside the library.
    std::string moduleFolder;
    std::string ModuleFolder() const override {
        return moduleFolder.empty() ? GenApiAnchor::ModuleFolder() : moduleFolder;
    }
    static char* GCBaseName() { return sGCBaseFileName; }
    static char* GenApiName() { return sGenApiFileName; }
};

bool IsDirectory(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "<unset>";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string ModuleFolder() {
    Dl_info info;
    EXPECT_NE(::dladdr(reinterpret_cast<const void*>(&LxGenICamLib::GenApiAnchor::Init), &info), 0);
    std::string path = info.dli_fname;
    return path.substr(0, path.find_last_of('/'));
}

const char* const kUnableLines[] = {
    "Unable to locate GenApi.", "Ensure that the GenICam folder is in the same folder as LxGenICamLib.dll",
    "or set SOFTWARE\\Vantrel Technologies Inc\\GenAPI\\Location to point to the place where the appropriate "
    "GenAPI version is located."};

// Each test gets its own folders, machine settings, data folders and a saved environment.
class AnchorTest : public ::testing::Test {
protected:
    AnchorTest()
        : settings("LXGENICAM_MACHINE_SETTINGS", root.File("machine.reg").c_str()),
          xdg("XDG_DATA_HOME", root.File("data").c_str()),
          home("HOME", root.File("home").c_str()),
          path("PATH", std::getenv("PATH")),
          logConfig("GENICAM_LOG_CONFIG_v3_4", nullptr),
          cache("GENICAM_CACHE_v3_4", nullptr),
          major("GENICAM_MAJOR", nullptr),
          minor("GENICAM_MINOR", nullptr),
          subminor("GENICAM_SUBMINOR", nullptr) {
        location = root.File("GenICam_v3_4");
        ::mkdir(location.c_str(), 0700);
        probe.CreateLogger();
    }

    void SetLocation(const std::string& value) {
        SourcesTest::WriteFile(root.File("machine.reg"),
                               "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel Technologies Inc\\GenAPI]\r\n"
                               "\"Location\"=" +
                                   value + "\r\n");
    }
    std::string Entry() const { return location + "/bin/Linux64_x64"; }

    SourcesTest::TempDir root;
    ScopedEnv settings, xdg, home, path, logConfig, cache, major, minor, subminor;
    std::string location;
    AnchorProbe probe;
    LogCapture log;
};

TEST_F(AnchorTest, FileNamesOfTheEngineLibraries) {
    EXPECT_STREQ(AnchorProbe::GCBaseName(), "libGCBase_gcc_v3_4.so");
    EXPECT_STREQ(AnchorProbe::GenApiName(), "libGenApi_gcc_v3_4.so");
    EXPECT_EQ(LxGenICamLib::GenApiAnchor::LibraryFileName("CLProtocol"), "libCLProtocol_gcc_v3_4.so");
}

TEST_F(AnchorTest, MachineSettingGivesTheFolderAsItIs) {
    SetLocation("\"" + location + "\"");
    EXPECT_EQ(probe.FindGenApi().str(), location);
    EXPECT_TRUE(log.Has("GetModuleFileName returned " + ModuleFolder()));
    EXPECT_TRUE(log.Has("Retrieved GenApi location from Registry: " + location));
    EXPECT_TRUE(log.Messages(QoUtilsLib::LOG_ERROR).empty());
}

struct IgnoredCase {
    const char* name;
    const char* value;  // as written in the export; relative names live in the test's root
};

std::ostream& operator<<(std::ostream& out, const IgnoredCase& c) {
    return out << c.name;
}

class IgnoredSettingTest : public AnchorTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredSettingTest, FolderBesideTheModuleIsTriedInstead) {
    probe.moduleFolder = root.Path();  // a folder without GenICam
    const std::string before = SourcesTest::CurrentDirectory();
    ASSERT_EQ(::chdir(root.Path().c_str()), 0);
    ::mkdir("ab", 0700);
    SetLocation(GetParam().value);
    EXPECT_TRUE(probe.FindGenApi().empty());
    EXPECT_FALSE(log.Has("Retrieved GenApi location from Registry: ab"));
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_ERROR),
              std::vector<std::string>(std::begin(kUnableLines), std::end(kUnableLines)));
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, IgnoredSettingTest,
                         ::testing::Values(IgnoredCase{"TwoCharacters", "\"ab\""},
                                           IgnoredCase{"OneCharacter", "\"a\""},
                                           IgnoredCase{"Dword", "dword:00000010"},
                                           IgnoredCase{"ExpandableString", "hex(2):61,00,62,00,63,00,00,00"}),
                         [](const ::testing::TestParamInfo<IgnoredCase>& info) { return info.param.name; });

TEST_F(AnchorTest, ThreeCharactersAreEnough) {
    const std::string before = SourcesTest::CurrentDirectory();
    ASSERT_EQ(::chdir(root.Path().c_str()), 0);
    ::mkdir("abc", 0700);
    SetLocation("\"abc\"");
    EXPECT_EQ(probe.FindGenApi().str(), "abc");
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST_F(AnchorTest, SettingOfAMissingFolderGivesNothing) {
    SetLocation("\"" + root.File("nowhere") + "\"");
    EXPECT_TRUE(probe.FindGenApi().empty());
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_ERROR).size(), 3u);
}

struct PathCase {
    const char* name;
    const char* before;  // with @ for the entry's folder; null when PATH is absent
    const char* after;   // null when PATH stays absent
    bool found;
};

std::ostream& operator<<(std::ostream& out, const PathCase& c) {
    return out << c.name;
}

class PathTest : public AnchorTest, public ::testing::WithParamInterface<PathCase> {
protected:
    std::string Expand(const char* text) const {
        std::string out;
        for (const char* p = text; *p; ++p)
            out += *p == '@' ? Entry() : std::string(1, *p);
        return out;
    }
};

TEST_P(PathTest, EntryAtTheHeadOnce) {
    const PathCase& c = GetParam();
    if (c.before)
        ::setenv("PATH", Expand(c.before).c_str(), 1);
    else
        ::unsetenv("PATH");
    probe.SetPath(location);
    if (c.after) {
        EXPECT_EQ(Env("PATH"), Expand(c.after));
        EXPECT_EQ(log.Has("GenApi path location found in PATH, removing it"), c.found);
        EXPECT_TRUE(log.Has("Prepending new GenApi location"));
    } else {
        EXPECT_EQ(Env("PATH"), "<unset>");
        EXPECT_TRUE(log.Has("Unable to read PATH environment variable"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathTest,
    ::testing::Values(PathCase{"Absent", nullptr, nullptr, false},
                      PathCase{"Plain", "/usr/bin:/bin", "@:/usr/bin:/bin", false},
                      PathCase{"AlreadyAtHead", "@:/usr/bin", "@:/usr/bin", true},
                      PathCase{"InTheMiddle", "/usr/bin:@:/bin", "@:/usr/bin:/bin", true},
                      PathCase{"LastWithoutSeparator", "/usr/bin:@", "@:/usr/bin:@", false},
                      PathCase{"Empty", "", "@", false}, PathCase{"OnlyTheEntry", "@", "@", true},
                      PathCase{"OnlyTheEntryWithSeparator", "@:", "@", true},
                      // Items are compared whole: another item ending with the folder stays intact.
                      PathCase{"AnotherItemEndingWithIt", "/opt@:/usr/bin", "@:/opt@:/usr/bin", false},
                      PathCase{"AnotherItemEndingWithItThenIt", "/opt@:@:/bin", "@:/opt@:/bin", true}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST_F(AnchorTest, PathComparesCase) {
    std::string upper = Entry();
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ::setenv("PATH", (upper + ":/bin").c_str(), 1);
    probe.SetPath(location);
    EXPECT_EQ(Env("PATH"), Entry() + ":" + upper + ":/bin");
}

TEST_F(AnchorTest, LogConfigurationIsSetOnlyWhenAbsent) {
    probe.SetLog(location);
    EXPECT_EQ(Env("GENICAM_LOG_CONFIG_v3_4"), location + "/log/config/DefaultLogging.properties");
    ::setenv("GENICAM_LOG_CONFIG_v3_4", "/mine.properties", 1);
    probe.SetLog(location);
    EXPECT_EQ(Env("GENICAM_LOG_CONFIG_v3_4"), "/mine.properties");
}

TEST_F(AnchorTest, VersionReplacesEarlierValues) {
    ::setenv("GENICAM_MAJOR", "9", 1);
    probe.SetVersion();
    EXPECT_EQ(Env("GENICAM_MAJOR"), "3");
    EXPECT_EQ(Env("GENICAM_MINOR"), "4");
    EXPECT_EQ(Env("GENICAM_SUBMINOR"), "2");
    EXPECT_TRUE(log.Has("Setting GENICAM_MAJOR,MINOR,SUBMINOR to 3.4.2"));
}

struct CacheCase {
    const char* name;
    const char* xdg;     // relative to the root; "~" for a relative value, null for unset
    const char* home;    // relative to the root, null for unset
    const char* folder;  // expected cache folder relative to the root, null for none
};

std::ostream& operator<<(std::ostream& out, const CacheCase& c) {
    return out << c.name;
}

class CacheTest : public AnchorTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(CacheTest, FolderIsMadeAndTheVariableSet) {
    const CacheCase& c = GetParam();
    ::setenv("GENICAM_CACHE_v3_4", "old", 1);
    if (!c.xdg)
        ::unsetenv("XDG_DATA_HOME");
    else if (std::string(c.xdg) == "~")
        ::setenv("XDG_DATA_HOME", "relative/data", 1);
    else
        ::setenv("XDG_DATA_HOME", root.File(c.xdg).c_str(), 1);
    if (c.home)
        ::setenv("HOME", root.File(c.home).c_str(), 1);
    else
        ::unsetenv("HOME");
    probe.SetCache();
    if (c.folder) {
        EXPECT_TRUE(IsDirectory(root.File(c.folder)));
        EXPECT_EQ(Env("GENICAM_CACHE_v3_4"), root.File(c.folder));
        EXPECT_TRUE(log.Has("Setting GENICAM_CACHE_v3_4 to " + root.File(c.folder)));
        EXPECT_TRUE(log.Messages(QoUtilsLib::LOG_WARNING).empty());
    } else {
        EXPECT_EQ(Env("GENICAM_CACHE_v3_4"), "old");
        EXPECT_EQ(log.Messages(QoUtilsLib::LOG_WARNING).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CacheTest,
    ::testing::Values(CacheCase{"DataHome", "data", "home", "data/Vantrel/GENICAM_CACHE_v3_4"},
                      CacheCase{"NestedDataHome", "a/b/c", nullptr, "a/b/c/Vantrel/GENICAM_CACHE_v3_4"},
                      CacheCase{"Home", nullptr, "home", "home/.local/share/Vantrel/GENICAM_CACHE_v3_4"},
                      CacheCase{"RelativeDataHome", "~", "home",
                                "home/.local/share/Vantrel/GENICAM_CACHE_v3_4"},
                      CacheCase{"Neither", nullptr, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return info.param.name; });

TEST_F(AnchorTest, CacheExistingFolderIsReused) {
    ::mkdir(root.File("data").c_str(), 0700);
    ::mkdir(root.File("data/Vantrel").c_str(), 0700);
    ::mkdir(root.File("data/Vantrel/GENICAM_CACHE_v3_4").c_str(), 0700);
    SourcesTest::WriteFile(root.File("data/Vantrel/GENICAM_CACHE_v3_4/kept"), "x");
    probe.SetCache();
    EXPECT_EQ(SourcesTest::ReadFile(root.File("data/Vantrel/GENICAM_CACHE_v3_4/kept")), "x");
    EXPECT_EQ(Env("GENICAM_CACHE_v3_4"), root.File("data/Vantrel/GENICAM_CACHE_v3_4"));
}

TEST_F(AnchorTest, CacheFoldersThatCannotBeMadeAreReported) {
    ::mkdir(root.File("data").c_str(), 0700);
    SourcesTest::WriteFile(root.File("data/Vantrel"), "a file in the way");
    ::setenv("GENICAM_CACHE_v3_4", "old", 1);
    probe.SetCache();
    const std::string vendor = root.File("data/Vantrel");
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_WARNING),
              (std::vector<std::string>{
                  "Unable to create Vantrel application data folder at " + vendor + ".",
                  "Unable to create GenICam cache folder at " + vendor + "/GENICAM_CACHE_v3_4.",
                  "No GenICam cache folder at " + vendor + "/GENICAM_CACHE_v3_4, cache will not be used."}));
    EXPECT_EQ(Env("GENICAM_CACHE_v3_4"), "old");
}

TEST_F(AnchorTest, TheBuiltTreeHasItsGenICamFolderBesideTheLibrary) {
    EXPECT_EQ(probe.FindGenApi().str(), ModuleFolder() + "/GenICam");
    EXPECT_TRUE(log.Messages(QoUtilsLib::LOG_ERROR).empty());
}

TEST_F(AnchorTest, WithoutAnInstallationFolderTheEnvironmentIsLeftAlone) {
    probe.moduleFolder = root.Path();  // a folder without GenICam
    const std::string before = Env("PATH");
    probe.SetEnv();
    EXPECT_EQ(Env("PATH"), before);
    EXPECT_EQ(Env("GENICAM_MAJOR"), "<unset>");
    EXPECT_EQ(Env("GENICAM_LOG_CONFIG_v3_4"), "<unset>");
    EXPECT_EQ(Env("GENICAM_CACHE_v3_4"), "<unset>");
    EXPECT_FALSE(IsDirectory(root.File("data/Vantrel")));
    EXPECT_TRUE(log.Has("Updating environment before attempting to load GenApi"));
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_ERROR).size(), 3u);
}

TEST_F(AnchorTest, WithAnInstallationFolderEverySettingIsMade) {
    SetLocation("\"" + location + "\"");
    probe.SetEnv();
    EXPECT_EQ(Env("PATH").compare(0, Entry().size() + 1, Entry() + ":"), 0) << Env("PATH");
    EXPECT_EQ(Env("GENICAM_MAJOR"), "3");
    EXPECT_EQ(Env("GENICAM_LOG_CONFIG_v3_4"), location + "/log/config/DefaultLogging.properties");
    EXPECT_EQ(Env("GENICAM_CACHE_v3_4"), root.File("data/Vantrel/GENICAM_CACHE_v3_4"));
}

TEST_F(AnchorTest, FailedLoadIsRepeatedInFullByTheNextLoad) {
    SetLocation("\"" + location + "\"");
    probe.Release();
    std::snprintf(AnchorProbe::GenApiName(), 1024, "%s", "libLxNoSuchEngine_gcc_v3_4.so");
    probe.Load();
    EXPECT_FALSE(AnchorProbe::Initialized());
    EXPECT_TRUE(log.Has("Explicitly delay loading libGCBase_gcc_v3_4.so"));
    EXPECT_TRUE(log.Has("Explicitly delay loading libLxNoSuchEngine_gcc_v3_4.so"));
    EXPECT_EQ(Count(Env("PATH"), Entry() + ":"), 1u);

    AnchorProbe fresh;  // composes the file names again
    EXPECT_STREQ(AnchorProbe::GenApiName(), "libGenApi_gcc_v3_4.so");
    log.Clear();
    probe.Load();
    EXPECT_TRUE(AnchorProbe::Initialized());
    EXPECT_TRUE(log.Has("Updating environment before attempting to load GenApi"));
    EXPECT_TRUE(log.Has("GenApi path location found in PATH, removing it"));
    EXPECT_EQ(Count(Env("PATH"), Entry() + ":"), 1u);
    EXPECT_TRUE(log.Messages(QoUtilsLib::LOG_WARNING).empty());
}

TEST_F(AnchorTest, LibraryThatIsNotTheLinkedEngineIsReported) {
    probe.Release();
    std::snprintf(AnchorProbe::GenApiName(), 1024, "%s", "libLxBase.so");
    probe.Load();
    EXPECT_TRUE(AnchorProbe::Initialized());
    EXPECT_EQ(log.Messages(QoUtilsLib::LOG_WARNING),
              std::vector<std::string>{"Cannot delay load libLxBase.so"});
    probe.Release();
    AnchorProbe fresh;
}

TEST_F(AnchorTest, LoadedStateEndsWithRelease) {
    probe.Load();
    EXPECT_TRUE(AnchorProbe::Initialized());
    log.Clear();
    probe.Load();  // nothing more to do
    EXPECT_TRUE(log.Messages().empty());
    probe.Release();
    EXPECT_FALSE(AnchorProbe::Initialized());
}

TEST_F(AnchorTest, InitFromManyThreadsPreparesOnce) {
    probe.Release();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { LxGenICamLib::GenApiAnchor::Init(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(AnchorProbe::Initialized());
    size_t preparations = 0;
    for (const auto& message : log.Messages())
        if (message == "Updating environment before attempting to load GenApi")
            ++preparations;
    EXPECT_EQ(preparations, 1u);
}

TEST_F(AnchorTest, InitRetriesAfterAFailedLoad) {
    probe.Release();
    std::snprintf(AnchorProbe::GenApiName(), 1024, "%s", "libLxNoSuchEngine_gcc_v3_4.so");
    LxGenICamLib::GenApiAnchor::Init();
    EXPECT_FALSE(AnchorProbe::Initialized());
    { AnchorProbe fresh; }  // composes the names again; its end releases (nothing is loaded)
    LxGenICamLib::GenApiAnchor::Init();
    EXPECT_TRUE(AnchorProbe::Initialized());
}

TEST_F(AnchorTest, EngineLibrariesOpenByFileName) {
    for (const char* base : {"GCBase", "GenApi"}) {
        void* handle =
            LxGenICamLib::GenApiAnchor::OpenLibrary(LxGenICamLib::GenApiAnchor::LibraryFileName(base));
        EXPECT_NE(handle, nullptr) << base;
        if (handle)
            ::dlclose(handle);
    }
    EXPECT_EQ(LxGenICamLib::GenApiAnchor::OpenLibrary("libLxNoSuchEngine_gcc_v3_4.so"), nullptr);
}

}  // namespace
