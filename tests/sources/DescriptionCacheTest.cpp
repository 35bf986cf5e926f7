// The description cache of NodeMapFactory::CreateURL: which descriptions are kept, that a damaged
// entry is fetched again and never loaded, where the folder is, and that no location text leads
// outside it. Every case points the cache into a folder of its own (HOME too).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "DescriptionCache.h"
#include "GenApi/GenApi.h"
#include "HttpTestServer.h"
#include "NodeMapFactory.h"
#include "SourcesTestSupport.h"
#include "TempFolder.h"

namespace {
using LxGenICamLib::DescriptionCache;
using LxGenICamLib::DescriptionCacheSettings;
using Use = DescriptionCacheSettings::Use;

constexpr int64_t kXmlAddress = 0x10000;

std::vector<std::string> Names(const std::string& folder) {
    return LxTest::FolderEntries(folder);
}

mode_t Permissions(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class DescriptionCacheTest : public ::testing::Test {
protected:
    // The location of the description in device memory, with the query given.
    std::string Location(const std::string& query = "") const {
        char text[64];
        std::snprintf(text, sizeof text, "local:Camera.xml;%llX;%zX", static_cast<long long>(kXmlAddress),
                      xml.size());
        return text + query;
    }
    std::string HashQuery(const std::string& hash) const { return "?SchemaVersion=1.1.0&SHA1=" + hash; }

    // Builds the node map through a factory with the cache settings; how many reads reached the
    // device for it (0: it came from the cache).
    size_t Open(const DescriptionCacheSettings& settings, const std::string& location,
                const std::string& manifestHash = "", const std::string* memory = nullptr) {
        SourcesTest::MemoryPort port(kXmlAddress, memory ? *memory : xml);
        LxGenICamLib::NodeMapFactory factory;
        factory.SetDescriptionCache(settings);
        std::unique_ptr<GenApi::CNodeMapRef> nodeMap(factory.CreateURL(location, &port, true, manifestHash));
        EXPECT_NE(nodeMap, nullptr) << location;
        if (nodeMap) {
            EXPECT_NE(nodeMap->_GetNode("Width"), nullptr);
        }
        return port.Reads().size();
    }
    DescriptionCacheSettings In(Use use) const {
        DescriptionCacheSettings settings;
        settings.use = use;
        settings.folder = Folder();
        return settings;
    }
    std::string Folder() const { return home.File("cache"); }
    std::string Entry(const std::string& key) const { return Folder() + "/" + key; }

    SourcesTest::TempDir home;
    SourcesTest::ScopedEnv homeEnv{"HOME", home.Path().c_str()};
    SourcesTest::ScopedEnv xdg{"XDG_CACHE_HOME", nullptr};
    SourcesTest::ScopedEnv useEnv{"LXGENICAM_XML_CACHE", nullptr};
    SourcesTest::ScopedEnv folderEnv{"LXGENICAM_XML_CACHE_DIR", nullptr};
    const std::string xml = SourcesTest::ReadFile(LX_SOURCE_DIR "/tests/sources/data/Camera.xml");
    const std::string hash = DescriptionCache::Sha1(xml.data(), xml.size());
};

// Which descriptions are kept: opened twice, the second time from the cache or from the device.
struct KeepCase {
    const char* name;
    Use use;
    const char* environment;  // LXGENICAM_XML_CACHE
    enum { None, Right, Wrong } locationHash;
    bool manifestHash;
    const char* entryPrefix;  // of the one entry kept; null for none
};

void PrintTo(const KeepCase& c, std::ostream* out) {
    *out << c.name;
}

const KeepCase kKeepCases[] = {
    {"a hash in the location is fetched once", Use::Hashed, nullptr, KeepCase::Right, false, "sha1-"},
    {"a hash of the manifest is fetched once", Use::Hashed, nullptr, KeepCase::None, true, "sha1-"},
    {"without a hash nothing is kept", Use::Hashed, nullptr, KeepCase::None, false, nullptr},
    {"without a hash, kept when asked", Use::All, nullptr, KeepCase::None, false, "url-"},
    {"a hash the description does not have keeps nothing", Use::All, nullptr, KeepCase::Wrong, false,
     nullptr},
    {"switched off", Use::Off, nullptr, KeepCase::Right, false, nullptr},
    {"switched off by the environment", Use::Environment, "off", KeepCase::Right, false, nullptr},
    {"all kept by the environment", Use::Environment, "all", KeepCase::None, false, "url-"},
    {"hashed ones kept by default", Use::Environment, nullptr, KeepCase::Right, false, "sha1-"},
};

class DescriptionCacheKeeps : public DescriptionCacheTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(DescriptionCacheKeeps, WhatItShould) {
    const KeepCase& c = GetParam();
    SourcesTest::ScopedEnv environment("LXGENICAM_XML_CACHE", c.environment);
    const std::string query = c.locationHash == KeepCase::Right   ? HashQuery(hash)
                              : c.locationHash == KeepCase::Wrong ? HashQuery(std::string(40, 'e'))
                                                                  : "";
    const std::string manifest = c.manifestHash ? hash : "";
    EXPECT_GT(Open(In(c.use), Location(query), manifest), 0u);
    const std::vector<std::string> entries = Names(Folder());
    if (!c.entryPrefix) {
        EXPECT_TRUE(entries.empty());
        EXPECT_GT(Open(In(c.use), Location(query), manifest), 0u);
        return;
    }
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(std::regex_match(entries[0], std::regex(std::string(c.entryPrefix) + "[0-9a-f]{40}")))
        << entries[0];
    EXPECT_EQ(Open(In(c.use), Location(query), manifest), 0u);
    // Private to its owner, in a folder of the owner's alone.
    EXPECT_EQ(Permissions(Entry(entries[0])), 0600u);
    EXPECT_EQ(Permissions(Folder()), 0700u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DescriptionCacheKeeps, ::testing::ValuesIn(kKeepCases),
                         LxTest::NamedAfterCase());

// The same location with another length is another description.
TEST_F(DescriptionCacheTest, ALocationKeyHoldsTheLength) {
    EXPECT_GT(Open(In(Use::All), Location()), 0u);
    EXPECT_EQ(Open(In(Use::All), Location()), 0u);
    // The same text but for its length: a description longer by some white space.
    const std::string longer = xml + "    ";
    char text[64];
    std::snprintf(text, sizeof text, "local:Camera.xml;%llX;%zX", static_cast<long long>(kXmlAddress),
                  longer.size());
    EXPECT_GT(Open(In(Use::All), text, "", &longer), 0u);
    EXPECT_EQ(Names(Folder()).size(), 2u);
}

// An entry that is damaged in any way is fetched again, never loaded, and replaced by a whole one.
struct DamageCase {
    const char* name;
    void (*damage)(const std::string& path);
    bool replaced = true;  // a whole entry takes its place
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

std::string Contents(const std::string& path) {
    return SourcesTest::ReadFile(path);
}

const DamageCase kDamageCases[] = {
    {"a byte of the description changed",
     [](const std::string& path) {
         std::string bytes = Contents(path);
         bytes[bytes.size() / 2] ^= 0x20;
         SourcesTest::WriteFile(path, bytes);
     }},
    {"cut short",
     [](const std::string& path) {
         const std::string bytes = Contents(path);
         SourcesTest::WriteFile(path, bytes.substr(0, bytes.size() - 10));
     }},
    {"longer than its header says",
     [](const std::string& path) { SourcesTest::WriteFile(path, Contents(path) + "<!-- more -->"); }},
    {"empty", [](const std::string& path) { SourcesTest::WriteFile(path, ""); }},
    {"its header damaged",
     [](const std::string& path) {
         std::string bytes = Contents(path);
         bytes[3] = 'X';
         SourcesTest::WriteFile(path, bytes);
     }},
    {"a hash in its header that is not the key's",
     [](const std::string& path) {
         // A whole entry of other bytes, header and all, under this key.
         const std::string other = "<other/>";
         SourcesTest::WriteFile(path, "LxGenICam description 1\n" + std::to_string(other.size()) + "\n" +
                                          DescriptionCache::Sha1(other.data(), other.size()) + "\n" + other);
     }},
    {"a folder in its place",
     [](const std::string& path) {
         ::unlink(path.c_str());
         ::mkdir(path.c_str(), 0700);
     },
     false},
    // Neither read nor written through: the file it points to stays as it is.
    {"a symbolic link in its place",
     [](const std::string& path) {
         const std::string elsewhere = path + ".elsewhere";
         SourcesTest::WriteFile(elsewhere, Contents(path));
         ::unlink(path.c_str());
         if (::symlink(elsewhere.c_str(), path.c_str()) != 0)
             std::perror("symlink");
     }},
};

class DescriptionCacheDamage : public DescriptionCacheTest,
                               public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DescriptionCacheDamage, IsFetchedAgain) {
    const std::string location = Location(HashQuery(hash));
    EXPECT_GT(Open(In(Use::Hashed), location), 0u);
    const std::string entry = Entry("sha1-" + hash);
    const std::string whole = Contents(entry);
    GetParam().damage(entry);
    const std::string elsewhere = Contents(entry + ".elsewhere");
    EXPECT_GT(Open(In(Use::Hashed), location), 0u);
    EXPECT_EQ(Contents(entry + ".elsewhere"), elsewhere);
    if (GetParam().replaced) {
        EXPECT_EQ(Permissions(entry), 0600u);
        EXPECT_EQ(Contents(entry), whole);
        EXPECT_EQ(Open(In(Use::Hashed), location), 0u);
    } else {
        EXPECT_GT(Open(In(Use::Hashed), location), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DescriptionCacheDamage, ::testing::ValuesIn(kDamageCases),
                         LxTest::NamedAfterCase());

// Where the cache is: the settings' folder, else the environment's, else the user's cache folder.
struct FolderCase {
    const char* name;
    const char* settingsFolder;  // under the test's home
    const char* moved;           // LXGENICAM_XML_CACHE_DIR, under the test's home
    const char* xdg;             // XDG_CACHE_HOME, under the test's home ("relative" for a relative one)
    const char* expected;        // the folder the entry is in, under the test's home
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

const FolderCase kFolderCases[] = {
    {"the settings' folder", "mine", "moved", "xdg", "mine"},
    {"moved by the environment", nullptr, "moved", "xdg", "moved"},
    {"under XDG_CACHE_HOME", nullptr, nullptr, "xdg", "xdg/lxgenicam"},
    {"under HOME", nullptr, nullptr, nullptr, ".cache/lxgenicam"},
    {"a relative XDG_CACHE_HOME is ignored", nullptr, nullptr, "relative", ".cache/lxgenicam"},
};

class DescriptionCacheFolder : public DescriptionCacheTest,
                               public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DescriptionCacheFolder, IsWhereItShouldBe) {
    const FolderCase& c = GetParam();
    const auto under = [this](const char* name) { return name ? home.File(name) : std::string(); };
    const std::string moved = under(c.moved);
    const std::string xdgFolder = c.xdg && std::string(c.xdg) == "relative" ? "relative/cache" : under(c.xdg);
    SourcesTest::ScopedEnv movedEnv("LXGENICAM_XML_CACHE_DIR", c.moved ? moved.c_str() : nullptr);
    SourcesTest::ScopedEnv xdgEnv("XDG_CACHE_HOME", c.xdg ? xdgFolder.c_str() : nullptr);
    DescriptionCacheSettings settings;
    settings.use = Use::Hashed;
    settings.folder = under(c.settingsFolder);
    EXPECT_GT(Open(settings, Location(HashQuery(hash))), 0u);
    EXPECT_EQ(Names(home.File(c.expected)), std::vector<std::string>{"sha1-" + hash});
    EXPECT_EQ(Open(settings, Location(HashQuery(hash))), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DescriptionCacheFolder, ::testing::ValuesIn(kFolderCases),
                         LxTest::NamedAfterCase());

// A folder that others may write to, or that is someone else's, is not used at all.
TEST_F(DescriptionCacheTest, AFolderOthersMayWriteToIsNotUsed) {
    const struct {
        const char* name;
        void (*spoil)(const std::string& folder);
    } cases[] = {
        {"writable by all", [](const std::string& folder) { ::chmod(folder.c_str(), 0777); }},
        {"writable by the group", [](const std::string& folder) { ::chmod(folder.c_str(), 0770); }},
        {"someone else's",
         [](const std::string& folder) {
             if (::geteuid() == 0 && ::chown(folder.c_str(), 1, 1) != 0)
                 std::perror("chown");
         }},
    };
    const std::string location = Location(HashQuery(hash));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "someone else's" && ::geteuid() != 0)
            continue;  // only root gives a folder away
        ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
        c.spoil(Folder());
        EXPECT_GT(Open(In(Use::Hashed), location), 0u);
        EXPECT_TRUE(Names(Folder()).empty());
        EXPECT_GT(Open(In(Use::Hashed), location), 0u);
        ::rmdir(Folder().c_str());
    }
}

// However the location reads, the cache writes nothing but its entries, and those in its folder.
TEST_F(DescriptionCacheTest, AHostileLocationStaysInTheFolder) {
    const std::string hostile[] = {
        "local:../../../../tmp/evil.xml;10000;" + Location().substr(Location().rfind(';') + 1),
        Location("?SHA1=../../../../../../../../../../../../../tmp/evil"),
        Location("?SHA1=" + std::string(20, '.') + std::string(20, '/')),
        Location("?SHA1=" + hash + "/../../evil"),
        "local:/etc/passwd\n" + Location().substr(6),
    };
    for (const std::string& location : hostile) {
        SCOPED_TRACE(location);
        SourcesTest::MemoryPort port(kXmlAddress, xml);
        LxGenICamLib::NodeMapFactory factory;
        factory.SetDescriptionCache(In(Use::All));
        delete factory.CreateURL(location, &port, true);
    }
    for (const std::string& name : Names(Folder()))
        EXPECT_TRUE(std::regex_match(name, std::regex("(url|sha1)-[0-9a-f]{40}"))) << name;
    // Beside the cache, only what the engine's anchor makes in a home of its own.
    std::vector<std::string> beside = Names(home.Path());
    beside.erase(std::remove(beside.begin(), beside.end(), ".local"), beside.end());
    EXPECT_EQ(beside, std::vector<std::string>{"cache"});
}

TEST(DescriptionCacheLocationHash, IsTheSha1Parameter) {
    const std::string hash = "0123456789abcdef0123456789abcdef01234567";
    const struct {
        const char* location;
        std::string expected;
    } cases[] = {
        {"local:a.zip;1000;200?SHA1=0123456789abcdef0123456789abcdef01234567", hash},
        {"local:a.zip;1000;200?SchemaVersion=1.0.0&SHA1=0123456789ABCDEF0123456789ABCDEF01234567", hash},
        {"http://host/a.xml?sha1= 0123456789abcdef0123456789abcdef01234567 &x=1", hash},
        {"local:a.zip;1000;200?SHA1=0123456789abcdef0123456789abcdef0123456", ""},
        {"local:a.zip;1000;200?SHA1=0123456789abcdef0123456789abcdef012345678", ""},
        {"local:a.zip;1000;200?SHA1=0123456789abcdef0123456789abcdef0123456g", ""},
        {"local:a.zip;1000;200;SHA1=0123456789abcdef0123456789abcdef01234567", ""},
        {"local:a.zip;1000;200?SchemaVersion=1.0.0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescriptionCache::LocationHash(c.location), c.expected) << c.location;
}

// An HTTP server's description with a hash is fetched once too.
TEST_F(DescriptionCacheTest, AServersDescriptionWithAHashIsFetchedOnce) {
    SourcesTest::ScopedEnv noProxy{"no_proxy", "*"};
    SourcesTest::HttpTestServer server;
    SourcesTest::HttpTestServer::Reply reply;
    reply.body = xml;
    server.Set("/Camera.xml", reply);
    const std::string location = server.Url("/Camera.xml") + HashQuery(hash);
    for (int i = 0; i < 2; ++i) {
        SourcesTest::MemoryPort port(kXmlAddress, xml);
        LxGenICamLib::NodeMapFactory factory;
        factory.SetDescriptionCache(In(Use::Hashed));
        std::unique_ptr<GenApi::CNodeMapRef> nodeMap(factory.CreateURL(location, &port, true));
        EXPECT_NE(nodeMap, nullptr);
    }
    EXPECT_EQ(server.Requests().size(), 1u);
    server.Stop();
}

}  // namespace
