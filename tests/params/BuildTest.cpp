// Building parameter arrays from a scripted node map: walk order, paths, kinds, factory mode,
// lookups, Clear, and the lifetime of the callbacks Build registers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FakeNodeMap.h"
#include "GenParameterInternal.h"
#include "LxGenParameters.h"
#include "TestSupport.h"

using fake::AsFeature;
using fake::FakeNodeMap;
using LxGenICamLib::GenParameterArrayManager;
using testing_support::LogCapture;
using testing_support::RecordingSink;
using testing_support::Text;

namespace {

std::vector<std::string> ParameterNames(const LxGenParameterArray& array) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        names.push_back(Text(array.Get(i)->GetName()));
    return names;
}

std::vector<std::string> CategoryNames(const LxGenParameterArray& array) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < array.GetCategoryCount(); ++i)
        names.push_back(Text(array.GetCategory(i)->GetName()));
    return names;
}

std::string PathOf(LxGenParameterArray& array, const char* name) {
    LxGenParameter* parameter = array.Get(name);
    if (!parameter)
        return "<absent>";
    LxString path("<unset>");
    EXPECT_TRUE(parameter->GetCategory(path).IsOK());
    return Text(path);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        if (old)
            m_old = std::make_unique<std::string>(old);
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    std::unique_ptr<std::string> m_old;
};

// Root { A, Sub1 { B, Sub2 { C } }, D, Sub3 { E } }
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& root = map.AddRoot();
        auto& sub1 = map.Add<fake::CategoryNode>("Sub1");
        auto& sub2 = map.Add<fake::CategoryNode>("Sub2");
        auto& sub3 = map.Add<fake::CategoryNode>("Sub3");
        auto& d = map.Add<fake::EnumNode>("D");
        map.AddEntry(d, "On", 1);
        root.features = {AsFeature(map.Add<fake::IntegerNode>("A")), AsFeature(sub1), AsFeature(d),
                         AsFeature(sub3)};
        sub1.features = {AsFeature(map.Add<fake::FloatNode>("B")), AsFeature(sub2)};
        sub2.features = {AsFeature(map.Add<fake::BooleanNode>("C"))};
        sub3.features = {AsFeature(map.Add<fake::StringNode>("E"))};
    }
    FakeNodeMap map;
    LxGenParameterArray array;
};

TEST_F(TreeTest, ParametersComeInDepthFirstOrderWithTheirCategoryPaths) {
    GenParameterArrayManager::Build(&array, &map, nullptr);
    EXPECT_EQ(ParameterNames(array), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(PathOf(array, "A"), "Root");
    EXPECT_EQ(PathOf(array, "B"), "Root\\Sub1");
    EXPECT_EQ(PathOf(array, "C"), "Root\\Sub1\\Sub2");
    EXPECT_EQ(PathOf(array, "D"), "Root");
    EXPECT_EQ(PathOf(array, "E"), "Root\\Sub3");
    EXPECT_EQ(array.GetNodeMap(), &map);
}

TEST_F(TreeTest, CategoriesArePostOrderWithRootLast) {
    GenParameterArrayManager::Build(&array, &map, nullptr);
    EXPECT_EQ(CategoryNames(array), (std::vector<std::string>{"Sub2", "Sub1", "Sub3", "Root"}));
    LxGenCategory* sub1 = array.GetCategory("Sub1");
    ASSERT_NE(sub1, nullptr);
    EXPECT_EQ(sub1->GetNode(), static_cast<GenApi::INode*>(map.GetNode("Sub1")));
    EXPECT_EQ(array.GetCategory("sub1"), nullptr);
    EXPECT_EQ(array.GetCategory(array.GetCategoryCount()), nullptr);
}

TEST_F(TreeTest, LookupsByNameAndIndexAgree) {
    GenParameterArrayManager::Build(&array, &map, nullptr);
    for (uint32_t i = 0; i < array.GetCount(); ++i) {
        LxGenParameter* parameter = array[i];
        EXPECT_EQ(array[parameter->GetName()], parameter);
        EXPECT_EQ(array.Get(parameter->GetName()), parameter);
    }
    EXPECT_EQ(array.Get(array.GetCount()), nullptr);
    EXPECT_EQ(array.Get("a"), nullptr);  // names are case-sensitive
    EXPECT_EQ(array.Get(""), nullptr);
}

TEST_F(TreeTest, EveryParameterNodeHoldsOneCallbackAndCategoriesNone) {
    GenParameterArrayManager::Build(&array, &map, nullptr);
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        EXPECT_EQ(dynamic_cast<fake::FakeCore*>(map.GetNode(name))->callbacks.size(), 1u) << name;
    }
    for (const char* name : {"Root", "Sub1", "Sub2", "Sub3", "D_On"}) {
        EXPECT_TRUE(dynamic_cast<fake::FakeCore*>(map.GetNode(name))->callbacks.empty()) << name;
    }
}

TEST_F(TreeTest, ClearEmptiesTheArrayButKeepsTheNodeMap) {
    GenParameterArrayManager::Build(&array, &map, nullptr);
    GenParameterArrayManager::Clear(&array);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetCategoryCount(), 0u);
    EXPECT_EQ(array.Get("A"), nullptr);
    EXPECT_EQ(array.GetCategory("Root"), nullptr);
    EXPECT_EQ(array.GetNodeMap(), &map);
    // And it can be filled again.
    GenParameterArrayManager::Build(&array, &map, nullptr);
    EXPECT_EQ(array.GetCount(), 5u);
    EXPECT_EQ(array.GetCategoryCount(), 4u);
}

// Building again without Clear keeps every name already wrapped, categories as well as parameters,
// and adds what is new.
TEST_F(TreeTest, BuildingAgainWithoutClearAddsOnlyNewNames) {
    GenParameterArrayManager::Build(&array, &map, nullptr);
    LxGenCategory* firstRoot = array.GetCategory("Root");
    LxGenParameter* firstA = array.Get("A");
    for (bool grown : {false, true}) {
        SCOPED_TRACE(grown ? "with a new category" : "the same tree");
        if (grown) {
            auto& extra = map.Add<fake::CategoryNode>("Extra");
            extra.features = {AsFeature(map.Add<fake::IntegerNode>("New")),
                              AsFeature(*dynamic_cast<fake::FakeCore*>(map.GetNode("A")))};
            dynamic_cast<fake::CategoryNode*>(map.GetNode("Root"))->features.push_back(AsFeature(extra));
        }
        GenParameterArrayManager::Build(&array, &map, nullptr);
        std::vector<std::string> parameters{"A", "B", "C", "D", "E"};
        std::vector<std::string> categories{"Sub2", "Sub1", "Sub3", "Root"};
        if (grown) {
            parameters.push_back("New");
            categories.push_back("Extra");
        }
        EXPECT_EQ(ParameterNames(array), parameters);
        EXPECT_EQ(CategoryNames(array), categories);
        EXPECT_EQ(array.Get("A"), firstA);
        EXPECT_EQ(array.GetCategory("Root"), firstRoot);
        EXPECT_EQ(PathOf(array, "A"), "Root");
        EXPECT_EQ(dynamic_cast<fake::FakeCore*>(map.GetNode("A"))->callbacks.size(), 1u);
    }
    EXPECT_EQ(PathOf(array, "New"), "Root\\Extra");
}

TEST(Build, FeatureListedTwiceIsWrappedOnceWithThePathMetFirst) {
    FakeNodeMap map;
    auto& root = map.AddRoot();
    auto& first = map.Add<fake::CategoryNode>("First");
    auto& second = map.Add<fake::CategoryNode>("Second");
    auto& shared = map.Add<fake::IntegerNode>("Shared");
    root.features = {AsFeature(first), AsFeature(second), AsFeature(shared)};
    first.features = {AsFeature(shared)};
    second.features = {AsFeature(shared), AsFeature(first)};  // First is reached twice
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, &map, nullptr);
    EXPECT_EQ(ParameterNames(array), std::vector<std::string>{"Shared"});
    EXPECT_EQ(PathOf(array, "Shared"), "Root\\First");
    EXPECT_EQ(CategoryNames(array), (std::vector<std::string>{"First", "Second", "Root"}));
    EXPECT_EQ(first.CountCalls("GetFeatures"), 1u);
}

// Category graphs that are wide or deep: every category is walked once, however many parents
// list it; the walk does not nest on the thread's stack; nesting beyond the limit is refused.
TEST(Build, CategoryGraphsAreWalkedOnceAndDepthIsLimited) {
    const unsigned limit = GenParameterArrayManager::kMaxCategoryDepth;
    enum Shape { Diamond, Chain, Loop };
    struct Case {
        const char* what;
        Shape shape;
        unsigned levels;  // of categories, "Root" being the first
        bool refused;
    } cases[] = {
        {"diamond of 2^16 paths", Diamond, 17, false},
        {"chain at the limit", Chain, limit, false},
        {"chain one level beyond", Chain, limit + 1, true},
        {"chain of 50000", Chain, 50000, true},
        {"chain whose end lists Root and itself", Loop, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Level by level: A<n> (and B<n> in a diamond), each listed by every category of the level
        // above and listing the feature F<n>; Leaf at the bottom.
        FakeNodeMap map;
        std::vector<fake::CategoryNode*> categories{&map.AddRoot()};
        std::vector<fake::CategoryNode*> level{categories[0]};
        std::string deepestPath = "Root";
        for (unsigned depth = 2; depth <= c.levels; ++depth) {
            const std::string suffix = std::to_string(depth);
            std::vector<fake::CategoryNode*> next{&map.Add<fake::CategoryNode>("A" + suffix)};
            if (c.shape == Diamond)
                next.push_back(&map.Add<fake::CategoryNode>("B" + suffix));
            auto& feature = map.Add<fake::IntegerNode>("F" + suffix);
            for (fake::CategoryNode* parent : level) {
                for (fake::CategoryNode* child : next)
                    parent->features.push_back(AsFeature(*child));
            }
            for (fake::CategoryNode* child : next)
                child->features.push_back(AsFeature(feature));
            deepestPath += "\\A" + suffix;
            categories.insert(categories.end(), next.begin(), next.end());
            level = next;
        }
        auto& bottom = *level[0];
        bottom.features.push_back(AsFeature(map.Add<fake::IntegerNode>("Leaf")));
        if (c.shape == Loop)
            bottom.features.insert(bottom.features.begin(), {AsFeature(*categories[0]), AsFeature(bottom)});

        LogCapture log(QoUtilsLib::LOG_ERROR);
        LxGenParameterArray array;
        if (c.refused) {
            const std::string message = "Category A" + std::to_string(limit + 1) + " is nested deeper than " +
                                        std::to_string(limit) +
                                        " levels of categories; the parameter array refuses the description";
            std::string thrown;
            try {
                GenParameterArrayManager::Build(&array, &map, nullptr);
            } catch (const GenICam::RuntimeException& exception) {
                thrown = exception.GetDescription();
            }
            EXPECT_EQ(thrown, message + " : RuntimeException thrown");
            const auto records = log.Records();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].level, QoUtilsLib::LOG_ERROR);
            EXPECT_EQ(records[0].message, message);
            EXPECT_EQ(array.Get("Leaf"), nullptr);
            EXPECT_EQ(categories[limit]->CountCalls("GetFeatures"), 0u);  // not even asked
        } else {
            ASSERT_NO_THROW(GenParameterArrayManager::Build(&array, &map, nullptr));
            EXPECT_EQ(log.Count(), 0u);
            EXPECT_EQ(array.GetCategoryCount(), categories.size());
            EXPECT_EQ(array.GetCount(), c.levels);  // a feature on each level below Root, and Leaf
            EXPECT_EQ(PathOf(array, "Leaf"), deepestPath);
            EXPECT_EQ(array.GetCategory(array.GetCategoryCount() - 1), array.GetCategory("Root"));
        }
        size_t walkedMoreThanOnce = 0;
        for (fake::CategoryNode* category : categories)
            walkedMoreThanOnce += category->CountCalls("GetFeatures") > 1;
        EXPECT_EQ(walkedMoreThanOnce, 0u);
    }
}

TEST(Build, CategoriesThatContainEachOtherDoNotLoopForever) {
    FakeNodeMap map;
    auto& root = map.AddRoot();
    auto& inner = map.Add<fake::CategoryNode>("Inner");
    root.features = {AsFeature(inner)};
    inner.features = {AsFeature(map.Add<fake::IntegerNode>("X")), AsFeature(root), AsFeature(inner)};
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, &map, nullptr);
    EXPECT_EQ(ParameterNames(array), std::vector<std::string>{"X"});
    EXPECT_EQ(CategoryNames(array), (std::vector<std::string>{"Inner", "Root"}));
}

TEST(Build, NodesThatAreNotImplementedAreLeftOut) {
    FakeNodeMap map;
    auto& root = map.AddRoot();
    auto& absent = map.Add<fake::IntegerNode>("NotImplemented");
    absent.accessMode = GenApi::NI;
    auto& broken = map.Add<fake::IntegerNode>("AccessFails");
    broken.failing = {"GetAccessMode"};
    auto& unavailable = map.Add<fake::IntegerNode>("NotAvailable");
    unavailable.accessMode = GenApi::NA;
    root.features = {AsFeature(absent), AsFeature(broken), AsFeature(unavailable)};
    LogCapture log;
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, &map, nullptr);
    EXPECT_EQ(ParameterNames(array), std::vector<std::string>{"NotAvailable"});
    // Only the feature whose check failed is worth a line: NI is an answer, a failure is not.
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, QoUtilsLib::LOG_WARNING);
    EXPECT_EQ(records[0].function, "LxGenICamLib::GenParameterArrayManager::Build");
    EXPECT_EQ(records[0].message, "Feature AccessFails left out, its access mode cannot be read: " +
                                      broken.FailureText("GetAccessMode"));
}

TEST(Build, EnumerationKeepsEntriesThatAreImplemented) {
    FakeNodeMap map;
    auto& root = map.AddRoot();
    auto& mode = map.Add<fake::EnumNode>("Mode");
    map.AddEntry(mode, "Off", 0);
    map.AddEntry(mode, "Hidden", 1).accessMode = GenApi::NI;
    map.AddEntry(mode, "Unavailable", 2).accessMode = GenApi::NA;
    auto& broken = map.AddEntry(mode, "Broken", 3);
    broken.failing = {"GetAccessMode"};
    map.AddEntry(mode, "On", 4);
    root.features = {AsFeature(mode)};
    LogCapture log;
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, &map, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Records()[0].message,
              "Entry " + broken.name +
                  " left out, its access mode cannot be read: " + broken.FailureText("GetAccessMode"));
    LxGenEnum* parameter = array.GetEnum("Mode");
    ASSERT_NE(parameter, nullptr);
    int64_t count = 0;
    ASSERT_TRUE(parameter->GetEntriesCount(count).IsOK());
    std::vector<std::string> names;
    for (int64_t i = 0; i < count; ++i) {
        const LxGenEnumEntry* entry = nullptr;
        ASSERT_TRUE(parameter->GetEntryByIndex(i, &entry).IsOK());
        LxString name;
        entry->GetName(name);
        names.push_back(Text(name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Off", "Unavailable", "On"}));
}

// The kind is the first interface offered, in the order boolean, command, enumeration, float,
// integer, string, register.
TEST(Build, KindFollowsTheFirstInterfaceOffered) {
    FakeNodeMap map;
    auto& root = map.AddRoot();
    root.features = {
        AsFeature(map.Add<fake::Node<fake::EnumPart, fake::IntegerPart>>("EnumInt")),
        AsFeature(map.Add<fake::Node<fake::StringPart, fake::RegisterPart>>("StringReg")),
        AsFeature(map.Add<fake::Node<fake::IntegerPart, fake::BooleanPart>>("IntBool")),
        AsFeature(map.Add<fake::Node<fake::IntegerPart, fake::CommandPart>>("IntCommand")),
        AsFeature(map.Add<fake::Node<fake::IntegerPart, fake::FloatPart>>("IntFloat")),
        AsFeature(map.Add<fake::Node<fake::RegisterPart, fake::IntegerPart>>("IntReg")),
        AsFeature(map.Add<fake::RegisterNode>("Reg")),
        AsFeature(map.Add<fake::PlainNode>("Plain")),
    };
    LogCapture log;
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, &map, nullptr);
    EXPECT_EQ(log.Count(), 0u);  // Build logs nothing, not even for the node of no kind

    struct Case {
        const char* name;
        LxGenType type;
    } cases[] = {
        {"EnumInt", LxGenTypeEnum},       {"StringReg", LxGenTypeString}, {"IntBool", LxGenTypeBoolean},
        {"IntCommand", LxGenTypeCommand}, {"IntFloat", LxGenTypeFloat},   {"IntReg", LxGenTypeInteger},
        {"Reg", LxGenTypeRegister},
    };
    for (const Case& c : cases) {
        LxGenParameter* parameter = array.Get(c.name);
        ASSERT_NE(parameter, nullptr) << c.name;
        LxGenType type = LxGenTypeUndefined;
        EXPECT_TRUE(parameter->GetType(type).IsOK());
        EXPECT_EQ(type, c.type) << c.name;
    }
    EXPECT_NE(array.GetEnum("EnumInt"), nullptr);
    EXPECT_EQ(array.GetInteger("EnumInt"), nullptr);
    EXPECT_NE(array.GetString("StringReg"), nullptr);
    EXPECT_EQ(array.GetRegister("StringReg"), nullptr);
    EXPECT_EQ(array.Get("Plain"), nullptr);
    EXPECT_EQ(array.GetCount(), 7u);
}

TEST(Build, WithoutARootCategoryOnlyTLParamsLockedIsWrapped) {
    for (bool rootIsInteger : {false, true}) {
        FakeNodeMap map;
        if (rootIsInteger)
            map.Add<fake::IntegerNode>("Root");
        map.Add<fake::IntegerNode>("Width");
        map.Add<fake::IntegerNode>("TLParamsLocked");
        LxGenParameterArray array;
        GenParameterArrayManager::Build(&array, &map, nullptr);
        EXPECT_EQ(ParameterNames(array), std::vector<std::string>{"TLParamsLocked"}) << rootIsInteger;
        EXPECT_EQ(array.GetCategoryCount(), 0u);
        EXPECT_EQ(PathOf(array, "TLParamsLocked"), "");
    }
}

TEST(Build, TLParamsLockedOutsideTheTreeComesLastAndInsideKeepsItsPlace) {
    {
        FakeNodeMap map;
        map.AddRoot().features = {AsFeature(map.Add<fake::IntegerNode>("Width"))};
        map.Add<fake::IntegerNode>("TLParamsLocked");
        LxGenParameterArray array;
        GenParameterArrayManager::Build(&array, &map, nullptr);
        EXPECT_EQ(ParameterNames(array), (std::vector<std::string>{"Width", "TLParamsLocked"}));
        EXPECT_EQ(PathOf(array, "TLParamsLocked"), "");
    }
    {
        FakeNodeMap map;
        auto& locked = map.Add<fake::IntegerNode>("TLParamsLocked");
        map.AddRoot().features = {AsFeature(locked), AsFeature(map.Add<fake::IntegerNode>("Width"))};
        LxGenParameterArray array;
        GenParameterArrayManager::Build(&array, &map, nullptr);
        EXPECT_EQ(ParameterNames(array), (std::vector<std::string>{"TLParamsLocked", "Width"}));
        EXPECT_EQ(PathOf(array, "TLParamsLocked"), "Root");
    }
}

// Factory mode: vendor name containing "qel" (any case) and the extension "qelfactory".
class FactoryModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& root = map.AddRoot();
        auto& hidden = map.Add<fake::IntegerNode>("HiddenInTree");
        hidden.accessMode = GenApi::NI;
        root.features = {AsFeature(map.Add<fake::IntegerNode>("Width")), AsFeature(hidden)};
        map.Add<fake::CommandNode>("FactoryReset").accessMode = GenApi::NI;
        map.Add<fake::CategoryNode>("FactoryCategory");
        map.Add<fake::BooleanNode>("IsFactorySettings");
        map.Add<fake::IntegerNode>("NotFactory");
        map.Add<fake::IntegerNode>("IsFactorySettingsToo");
        map.Add<fake::IntegerNode>("TLParamsLocked");
    }
    fake::StringNode& Vendor(const std::string& name) {
        auto& vendor = map.Add<fake::StringNode>("DeviceVendorName");
        vendor.text = name;
        return vendor;
    }
    FakeNodeMap map;
    LxGenParameterArray array;
};

TEST_F(FactoryModeTest, WrapsFactoryNodesAndNodesThatAreNotImplemented) {
    ScopedEnv env("LXGENICAM_EXTENSIONS", "other, qelfactory");
    Vendor("The QeL Company");
    GenParameterArrayManager::Build(&array, &map, nullptr);
    EXPECT_EQ(ParameterNames(array), (std::vector<std::string>{"Width", "HiddenInTree", "FactoryReset",
                                                               "IsFactorySettings", "TLParamsLocked"}));
    EXPECT_EQ(PathOf(array, "FactoryReset"), "");
    EXPECT_EQ(PathOf(array, "HiddenInTree"), "Root");
    // The vendor name is read as text without verification, cache allowed.
    const fake::Call* read =
        dynamic_cast<fake::FakeCore*>(map.GetNode("DeviceVendorName"))->LastCall("ToString");
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->verify);
    EXPECT_FALSE(read->ignoreCache);
}

TEST_F(FactoryModeTest, NeedsBothTheVendorAndTheExtension) {
    struct Case {
        const char* vendor;  // null: no vendor node
        const char* extensions;
        bool vendorFails;
        bool factory;
    } cases[] = {
        {"QEL", "qelfactory", false, true},    {"aqelb", "qelfactory", false, true},
        {"QeL Vision", nullptr, false, false}, {"QeL Vision", "qelfactoryx", false, false},
        {"Acme", "qelfactory", false, false},  {nullptr, "qelfactory", false, false},
        {"qel", "qelfactory", true, false},
    };
    for (const Case& c : cases) {
        FakeNodeMap local;
        local.AddRoot();
        local.Add<fake::CommandNode>("FactoryReset");
        if (c.vendor) {
            auto& vendor = local.Add<fake::StringNode>("DeviceVendorName");
            vendor.text = c.vendor;
            if (c.vendorFails)
                vendor.failing = {"ToString"};
        }
        ScopedEnv env("LXGENICAM_EXTENSIONS", c.extensions);
        LxGenParameterArray local_array;
        GenParameterArrayManager::Build(&local_array, &local, nullptr);
        EXPECT_EQ(local_array.Get("FactoryReset") != nullptr, c.factory)
            << (c.vendor ? c.vendor : "<none>") << " / " << (c.extensions ? c.extensions : "<unset>");
    }
}

TEST(Build, ExceptionsWhileWalkingReachTheCallerAndKeepWhatWasAdded) {
    FakeNodeMap map;
    auto& root = map.AddRoot();
    auto& broken = map.Add<fake::CategoryNode>("Broken");
    broken.failing = {"GetFeatures"};
    root.features = {AsFeature(map.Add<fake::IntegerNode>("Before")), AsFeature(broken),
                     AsFeature(map.Add<fake::IntegerNode>("After"))};
    LxGenParameterArray array;
    EXPECT_THROW(GenParameterArrayManager::Build(&array, &map, nullptr), GenICam::GenericException);
    EXPECT_EQ(ParameterNames(array), std::vector<std::string>{"Before"});
    EXPECT_EQ(array.GetNodeMap(), &map);
}

TEST(Build, AnEnumerationWhoseEntriesCannotBeListedIsNotAdded) {
    FakeNodeMap map;
    auto& mode = map.Add<fake::EnumNode>("Mode");
    mode.failing = {"GetEntries"};
    map.AddRoot().features = {AsFeature(map.Add<fake::IntegerNode>("Before")), AsFeature(mode)};
    LxGenParameterArray array;
    EXPECT_THROW(GenParameterArrayManager::Build(&array, &map, nullptr), GenICam::GenericException);
    EXPECT_EQ(ParameterNames(array), std::vector<std::string>{"Before"});
    EXPECT_TRUE(mode.callbacks.empty());
}

// The typed getters: a wrong kind gives null and a debug line; an absent name gives null, and
// only GetBoolean says so (warning).
TEST(TypedGetters, WrongKindAndAbsentName) {
    FakeNodeMap map;
    map.AddRoot().features = {AsFeature(map.Add<fake::RegisterNode>("Reg")),
                              AsFeature(map.Add<fake::IntegerNode>("Int"))};
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, &map, nullptr);

    using Getter = std::function<void*(const LxString&)>;
    struct Case {
        const char* kind;
        Getter get;
        const char* present;  // a name of this kind
    } cases[] = {
        {"LxGenBoolean", [&](const LxString& n) -> void* { return array.GetBoolean(n); }, nullptr},
        {"LxGenCommand", [&](const LxString& n) -> void* { return array.GetCommand(n); }, nullptr},
        {"LxGenEnum", [&](const LxString& n) -> void* { return array.GetEnum(n); }, nullptr},
        {"LxGenFloat", [&](const LxString& n) -> void* { return array.GetFloat(n); }, nullptr},
        {"LxGenInteger", [&](const LxString& n) -> void* { return array.GetInteger(n); }, "Int"},
        {"LxGenRegister", [&](const LxString& n) -> void* { return array.GetRegister(n); }, "Reg"},
        {"LxGenString", [&](const LxString& n) -> void* { return array.GetString(n); }, nullptr},
    };
    for (const Case& c : cases) {
        const std::string kind = c.kind;
        const char* wrong = kind == "LxGenInteger" ? "Reg" : "Int";
        {
            LogCapture log;
            EXPECT_EQ(c.get(wrong), nullptr) << kind;
            auto records = log.Records();
            ASSERT_EQ(records.size(), 1u) << kind;
            EXPECT_EQ(records[0].message, std::string("Parameter ") + wrong + " is not a " + kind);
            EXPECT_EQ(records[0].level, QoUtilsLib::LOG_DEBUG);
            EXPECT_EQ(records[0].channel, "LxGenICamLib");
            EXPECT_EQ(records[0].file, "Libraries/LxGenICam/LxGenParameterArray");
            EXPECT_EQ(records[0].function, "LxGenParameterArray::Get" + kind.substr(5));
        }
        {
            LogCapture log;
            EXPECT_EQ(c.get("Missing"), nullptr) << kind;
            auto records = log.Records();
            if (kind == "LxGenBoolean") {
                ASSERT_EQ(records.size(), 1u);
                EXPECT_EQ(records[0].message, "Parameter Missing does not exist");
                EXPECT_EQ(records[0].level, QoUtilsLib::LOG_WARNING);
                EXPECT_EQ(records[0].function, "LxGenParameterArray::GetBoolean");
            } else {
                EXPECT_TRUE(records.empty()) << kind;
            }
        }
        if (c.present) {
            LogCapture log;
            EXPECT_EQ(c.get(c.present), array.Get(c.present));
            EXPECT_EQ(log.Count(), 0u);
        }
    }
}

TEST(TypedGetters, DebugLinesAreWrittenOnlyWhenTheLevelIsEnabled) {
    FakeNodeMap map;
    map.AddRoot().features = {AsFeature(map.Add<fake::IntegerNode>("Int"))};
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, &map, nullptr);
    LogCapture log(QoUtilsLib::LOG_WARNING);
    EXPECT_EQ(array.GetFloat("Int"), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

// The callbacks Build registers must never reach a record that is gone, whichever of node map and
// array goes first.
class CallbackLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        map = std::make_unique<FakeNodeMap>();
        width = &map->Add<fake::IntegerNode>("Width");
        map->AddRoot().features = {AsFeature(*width)};
        array = std::make_unique<LxGenParameterArray>();
        GenParameterArrayManager::Build(array.get(), map.get(), nullptr);
        ASSERT_NE(array->Get("Width"), nullptr);
        ASSERT_TRUE(array->Get("Width")->RegisterEventSink(&sink).IsOK());
    }
    std::unique_ptr<FakeNodeMap> map;
    fake::IntegerNode* width = nullptr;
    std::unique_ptr<LxGenParameterArray> array;
    RecordingSink sink;
};

TEST_F(CallbackLifetimeTest, OnlyTheInsideLockTypeNotifies) {
    width->Fire(GenApi::cbPostOutsideLock);
    EXPECT_TRUE(sink.calls.empty());
    width->Fire(GenApi::cbPostInsideLock);
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0], array->Get("Width"));
}

TEST_F(CallbackLifetimeTest, ChangesAfterClearReachNobody) {
    GenParameterArrayManager::Clear(array.get());
    width->Fire();
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(width->callbacks.size(), 1u);  // Clear does not touch the node map
}

TEST_F(CallbackLifetimeTest, ChangesAfterTheArrayIsDestroyedReachNobody) {
    array.reset();
    width->Fire();
    EXPECT_TRUE(sink.calls.empty());
    map.reset();  // destroys the callbacks, whose link outlived the record
}

TEST_F(CallbackLifetimeTest, TheNodeMapMayGoFirst) {
    width = nullptr;
    map.reset();  // the usual order: the node map reference is deleted before the array
    GenParameterArrayManager::Clear(array.get());
    EXPECT_EQ(array->GetCount(), 0u);
    array.reset();
}

TEST_F(CallbackLifetimeTest, RebuildAfterClearRegistersAFreshCallback) {
    GenParameterArrayManager::Clear(array.get());
    GenParameterArrayManager::Build(array.get(), map.get(), nullptr);
    RecordingSink fresh;
    ASSERT_TRUE(array->Get("Width")->RegisterEventSink(&fresh).IsOK());
    width->Fire();
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(fresh.calls.size(), 1u);
    EXPECT_EQ(width->callbacks.size(), 2u);
}

TEST(Build, NullNodeMapLeavesTheArrayEmpty) {
    LxGenParameterArray array;
    fake::FakePort port;
    GenParameterArrayManager::Build(&array, nullptr, &port);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetNodeMap(), nullptr);
    EXPECT_EQ(array.GetAccessMode(), LxGenAccessModeReadWrite);
}

}  // namespace
