// Caching, invalidation, change callbacks and polling.
#include <algorithm>
#include <thread>

#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Device;
using LxTest::Recorder;
using LxTest::Reg;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct CacheCase {
    const char* mode;
    int readsAfterTwoReads;
    int readsAfterWriteAndRead;
};

TEST(Cache, CachingModesDecideWhichReadsReachThePort) {
    const CacheCase cases[] = {{"WriteThrough", 1, 1}, {"WriteAround", 1, 2}, {"NoCache", 2, 3}};
    for (const CacheCase& c : cases) {
        SCOPED_TRACE(c.mode);
        Device dev(Reg("IntReg", "R", 0, 4, std::string("<Cachable>") + c.mode + "</Cachable>") +
                   "<Integer Name=\"W\"><pValue>R</pValue></Integer>");
        dev.port.Put32(0, 10);
        auto& reg = dev.Get<IInteger>("R");
        EXPECT_EQ(reg.GetValue(), 10);
        EXPECT_EQ(reg.GetValue(), 10);
        EXPECT_EQ(dev.port.reads, c.readsAfterTwoReads);
        EXPECT_EQ(dev.Get<IValue>("R").IsValueCacheValid(), std::string(c.mode) != "NoCache");

        reg.SetValue(20);
        EXPECT_EQ(dev.port.writes, 1);
        EXPECT_EQ(reg.GetValue(), 20);
        EXPECT_EQ(dev.port.reads, c.readsAfterWriteAndRead);

        // A node reading through the register caches no more than the register does.
        int reads = dev.port.reads;
        EXPECT_EQ(dev.Get<IInteger>("W").GetValue(), 20);
        EXPECT_EQ(dev.Get<IInteger>("W").GetValue(), 20);
        EXPECT_EQ(dev.port.reads - reads, std::string(c.mode) == "NoCache" ? 2 : 0);
    }
}

// Registers longer than 64 KB are not kept: many of them would hold all their bytes at once.
TEST(Cache, LongRegistersAreReadEveryTime) {
    constexpr int64_t kLimit = 64 * 1024;
    struct LengthCase {
        int64_t length;
        bool kept;
    };
    const LengthCase cases[] = {{8, true}, {kLimit, true}, {kLimit + 1, false}, {4 * kLimit, false}};
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.length);
        Device dev(Reg("Register", "Blob", 0, c.length));
        dev.port.memory.resize(static_cast<size_t>(c.length));
        dev.port.memory.back() = 0x5A;
        auto& blob = dev.Get<IRegister>("Blob");
        std::vector<uint8_t> bytes(static_cast<size_t>(c.length));
        for (int read = 0; read < 2; ++read) {
            blob.Get(bytes.data(), c.length);
            EXPECT_EQ(bytes.back(), 0x5A);
        }
        EXPECT_EQ(dev.port.reads, c.kept ? 1 : 2);
        EXPECT_EQ(dev.Get<IValue>("Blob").IsValueCacheValid(), c.kept);
        // A write is kept as the register's value only when the register is.
        blob.Set(bytes.data(), c.length);
        blob.Get(bytes.data(), c.length);
        EXPECT_EQ(dev.port.reads, c.kept ? 1 : 3);
    }
}

// Nodes over an uncached register: each read of the node is one read of the device.
const char* const kOverUncached = R"(
<IntReg Name="Raw"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable></IntReg>
<FloatReg Name="RawF"><Address>8</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable></FloatReg>
<Integer Name="W"><pValue>Raw</pValue></Integer>
<Float Name="F"><pValue>RawF</pValue></Float>
<Boolean Name="B"><pValue>Raw</pValue></Boolean>
<Enumeration Name="E"><EnumEntry Name="Zero"><Value>0</Value></EnumEntry><pValue>Raw</pValue></Enumeration>
<IntSwissKnife Name="K"><pVariable Name="X">Raw</pVariable><Formula>X + 1</Formula></IntSwissKnife>
<IntConverter Name="IC"><FormulaTo>FROM*2</FormulaTo><FormulaFrom>TO/2</FormulaFrom><pValue>Raw</pValue></IntConverter>
<Converter Name="C"><FormulaTo>FROM*2</FormulaTo><FormulaFrom>TO/2</FormulaFrom><pValue>Raw</pValue></Converter>
<Converter Name="CF"><FormulaTo>FROM*2</FormulaTo><FormulaFrom>TO/2</FormulaFrom><pValue>RawF</pValue></Converter>
)";

TEST(Cache, EachReadOfANodeOverAnUncachedRegisterReadsTheDeviceOnce) {
    Device dev(kOverUncached);
    for (const char* name : {"Raw", "RawF", "W", "F", "B", "E", "K", "IC"}) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 2; ++i) {
            int before = dev.port.reads;
            dev.Get<IValue>(name).ToString();
            EXPECT_EQ(dev.port.reads - before, 1);
        }
    }
}

TEST(Cache, ConverterReadsItsUncachedRegisterOnce) {
    Device dev(kOverUncached);
    for (const char* name : {"C", "CF"}) {
        SCOPED_TRACE(name);
        int before = dev.port.reads;
        dev.Get<IFloat>(name).GetValue();
        EXPECT_EQ(dev.port.reads - before, 1);
    }
}

TEST(Cache, IgnoreCacheReadsTheDevice) {
    Device dev(Reg("IntReg", "R", 0, 4) + Reg("StringReg", "S", 8, 4) + Reg("FloatReg", "F", 16, 4));
    auto& reg = dev.Get<IInteger>("R");
    EXPECT_EQ(reg.GetValue(), 0);
    dev.port.Put32(0, 7);
    EXPECT_EQ(reg.GetValue(), 0);
    EXPECT_EQ(reg.GetValue(false, true), 7);
    EXPECT_EQ(reg.GetValue(), 7);  // the fresh value is cached
    EXPECT_EQ(dev.port.reads, 2);

    EXPECT_EQ(dev.Get<IString>("S").GetValue(), "");
    dev.port.memory[8] = 'a';
    EXPECT_EQ(dev.Get<IString>("S").GetValue(false, true), "a");
    EXPECT_EQ(dev.Get<IValue>("F").ToString(), "0");
    dev.port.Put32(16, 0x3FC00000);  // 1.5f
    EXPECT_EQ(dev.Get<IValue>("F").ToString(false, true), "1.5");
}

TEST(Cache, InvalidationDropsTheNodeAndItsDependents) {
    const char* body = R"(
<IntReg Name="R"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="W"><pValue>R</pValue></Integer>
<IntSwissKnife Name="K"><pVariable Name="X">W</pVariable><Formula>X*2</Formula></IntSwissKnife>
<IntReg Name="Other"><Address>8</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>)";
    enum How { ByNode, ByNodeMap };
    for (How how : {ByNode, ByNodeMap}) {
        SCOPED_TRACE(how == ByNode ? "InvalidateNode" : "InvalidateNodes");
        Device dev(body);
        dev.port.Put32(0, 10);
        dev.port.Put32(8, 1);
        EXPECT_EQ(dev.Get<IInteger>("K").GetValue(), 20);
        EXPECT_EQ(dev.Get<IInteger>("Other").GetValue(), 1);
        dev.port.Put32(0, 30);
        dev.port.Put32(8, 2);
        EXPECT_EQ(dev.Get<IInteger>("K").GetValue(), 20);
        if (how == ByNode)
            dev.Node("R").InvalidateNode();
        else
            dev.ref._InvalidateNodes();
        EXPECT_EQ(dev.Get<IInteger>("K").GetValue(), 60);
        EXPECT_EQ(dev.Get<IInteger>("W").GetValue(), 30);
        EXPECT_EQ(dev.Get<IInteger>("Other").GetValue(), how == ByNode ? 1 : 2);
    }
}

TEST(Cache, InvalidatorDropsTheCacheWhenItsNodeChanges) {
    Device dev(R"(
<IntReg Name="Status"><pInvalidator>Trigger</pInvalidator><Address>0</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>
<IntReg Name="Trigger"><Address>8</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>)");
    auto& status = dev.Get<IInteger>("Status");
    EXPECT_EQ(status.GetValue(), 0);
    dev.port.Put32(0, 1);
    EXPECT_EQ(status.GetValue(), 0);
    dev.Get<IInteger>("Trigger").SetValue(1);
    EXPECT_EQ(status.GetValue(), 1);
    int reads = dev.port.reads;
    // The invalidation goes one way only.
    dev.port.Put32(8, 5);
    dev.Node("Status").InvalidateNode();
    EXPECT_EQ(dev.Get<IInteger>("Trigger").GetValue(), 1);
    EXPECT_EQ(dev.port.reads, reads + 0);
}

TEST(Cache, SelectorWriteDropsTheSelectedFeatures) {
    // The device switches the register behind Gain when the selector changes.
    Device dev(R"(
<Enumeration Name="GainSelector"><pSelected>Gain</pSelected>
  <EnumEntry Name="All"><Value>0</Value></EnumEntry><EnumEntry Name="Red"><Value>1</Value></EnumEntry>
  <pValue>SelReg</pValue></Enumeration>
<IntReg Name="SelReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<IntReg Name="Gain"><Address>4</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>)");
    auto& gain = dev.Get<IInteger>("Gain");
    EXPECT_EQ(gain.GetValue(), 0);
    dev.port.Put32(4, 77);
    dev.Get<IValue>("GainSelector").FromString("Red");
    EXPECT_EQ(gain.GetValue(), 77);
    value_vector selected;
    dynamic_cast<ISelector&>(dev.Node("GainSelector")).GetSelectedFeatures(selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->GetNode()->GetName(), "Gain");
}

const char* const kGraph = R"(
<IntReg Name="R"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="W"><pValue>R</pValue></Integer>
<IntSwissKnife Name="K"><pVariable Name="X">W</pVariable><Formula>X+1</Formula></IntSwissKnife>
<SwissKnife Name="Both"><pVariable Name="X">W</pVariable><pVariable Name="Y">R</pVariable><pVariable Name="Z">K</pVariable><Formula>X+Y+Z</Formula></SwissKnife>
<Integer Name="Other"><Value>0</Value></Integer>
)";

TEST(Callback, WriteNotifiesTheNodeAndEveryDependentOnce) {
    for (ECallbackType type : {cbPostInsideLock, cbPostOutsideLock}) {
        for (const char* written : {"R", "W"}) {
            SCOPED_TRACE(testing::Message() << written << " callback type " << type);
            Device dev(kGraph);
            Recorder recorder;
            for (const char* name : {"R", "W", "K", "Both", "Other"})
                Register(&dev.Node(name), recorder, &Recorder::OnChange, type);
            dev.Get<IInteger>(written).SetValue(5);
            EXPECT_THAT(recorder.Sorted(), ElementsAre("Both", "K", "R", "W"));
            EXPECT_EQ(dev.Get<IFloat>("Both").GetValue(), 16.0);
        }
    }
}

TEST(Callback, OnlyDependentsOfTheWrittenNodeAreNotified) {
    Device dev(kGraph);
    Recorder recorder;
    for (const char* name : {"R", "W", "K", "Both", "Other"})
        Register(&dev.Node(name), recorder, &Recorder::OnChange);
    dev.Get<IInteger>("Other").SetValue(3);
    EXPECT_THAT(recorder.names, ElementsAre("Other"));
}

TEST(Callback, AnEntrysAvailabilityReachesItsEnumeration) {
    Device dev(R"(
<Integer Name="Offered"><Value>0</Value></Integer>
<Enumeration Name="Mode">
  <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
  <EnumEntry Name="Burst"><pIsAvailable>Offered</pIsAvailable><Value>1</Value></EnumEntry>
  <Value>0</Value>
</Enumeration>
<IntSwissKnife Name="Shown"><pVariable Name="M">Mode</pVariable><Formula>M</Formula></IntSwissKnife>)");
    Recorder recorder;
    for (const char* name : {"Mode", "Shown"})
        Register(&dev.Node(name), recorder, &Recorder::OnChange);
    dev.Get<IInteger>("Offered").SetValue(1);
    EXPECT_THAT(recorder.Sorted(), ElementsAre("Mode", "Shown"));
    StringList_t symbolics;
    dev.Get<IEnumeration>("Mode").GetSymbolics(symbolics);
    EXPECT_THAT(symbolics, ElementsAre("Off", "Burst"));
}

// Whether another thread can take the node map's lock while the callback runs.
struct LockProbe {
    explicit LockProbe(INodeMap& map) : map(map) {}
    void OnChange(INode*) {
        std::thread other([this] {
            bool taken = map.GetLock().TryLock();
            if (taken)
                map.GetLock().Unlock();
            lockFree.push_back(taken);
        });
        other.join();
    }
    INodeMap& map;
    std::vector<bool> lockFree;
};

TEST(Callback, InsideLockCallbacksRunUnderTheLockOutsideLockOnesAfterIt) {
    Device dev(kGraph);
    LockProbe inside(*dev.ref._Ptr), outside(*dev.ref._Ptr);
    Register(&dev.Node("K"), inside, &LockProbe::OnChange, cbPostInsideLock);
    Register(&dev.Node("K"), outside, &LockProbe::OnChange, cbPostOutsideLock);
    dev.Get<IInteger>("W").SetValue(5);
    EXPECT_THAT(inside.lockFree, ElementsAre(false));
    EXPECT_THAT(outside.lockFree, ElementsAre(true));
}

TEST(Callback, DeregisteredCallbacksStayQuiet) {
    Device dev(kGraph);
    Recorder recorder;
    CallbackHandleType handle = Register(&dev.Node("W"), recorder, &Recorder::OnChange);
    Register(&dev.Node("K"), recorder, &Recorder::OnChange);
    EXPECT_TRUE(Deregister(&dev.Node("W"), handle));
    EXPECT_FALSE(Deregister(&dev.Node("W"), handle));
    EXPECT_FALSE(Deregister(&dev.Node("K"), handle));
    dev.Get<IInteger>("R").SetValue(5);
    EXPECT_THAT(recorder.names, ElementsAre("K"));
}

// Deregisters its own callback the first time it is called.
struct OneShot {
    void OnChange(INode* node) {
        ++calls;
        EXPECT_TRUE(Deregister(node, handle));
    }
    CallbackHandleType handle = 0;
    int calls = 0;
};

TEST(Callback, CallbackMayDeregisterItself) {
    for (ECallbackType type : {cbPostInsideLock, cbPostOutsideLock}) {
        SCOPED_TRACE(type);
        Device dev(kGraph);
        OneShot shot;
        shot.handle = Register(&dev.Node("W"), shot, &OneShot::OnChange, type);
        dev.Get<IInteger>("R").SetValue(1);
        dev.Get<IInteger>("R").SetValue(2);
        EXPECT_EQ(shot.calls, 1);
    }
}

const char* const kPolled = R"(
<Integer Name="Block"><Value>0</Value></Integer>
<IntReg Name="Temp"><PollingTime>100</PollingTime><pBlockPolling>Block</pBlockPolling>
  <Address>0</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>
<Integer Name="Shown"><pValue>Temp</pValue></Integer>
)";

TEST(Poll, PollingTimeInvalidatesAndNotifies) {
    Device dev(kPolled);
    Recorder recorder;
    Register(&dev.Node("Shown"), recorder, &Recorder::OnChange);
    auto& shown = dev.Get<IInteger>("Shown");
    EXPECT_EQ(dev.Node("Temp").GetPollingTime(), 100);
    EXPECT_EQ(shown.GetValue(), 0);
    dev.port.Put32(0, 42);
    dev.ref._Poll(60);
    EXPECT_EQ(shown.GetValue(), 0);
    EXPECT_THAT(recorder.names, IsEmpty());
    dev.ref._Poll(40);
    EXPECT_THAT(recorder.names, ElementsAre("Shown"));
    EXPECT_EQ(shown.GetValue(), 42);
    // The period starts again.
    dev.port.Put32(0, 43);
    dev.ref._Poll(99);
    EXPECT_EQ(shown.GetValue(), 42);
    dev.ref._Poll(1);
    EXPECT_EQ(shown.GetValue(), 43);
}

TEST(Poll, BlockPollingHoldsTheValue) {
    Device dev(kPolled);
    auto& temp = dev.Get<IInteger>("Temp");
    dev.Get<IInteger>("Block").SetValue(1);
    EXPECT_EQ(temp.GetValue(), 0);
    dev.port.Put32(0, 42);
    dev.ref._Poll(500);
    EXPECT_EQ(temp.GetValue(), 0);
    dev.Get<IInteger>("Block").SetValue(0);
    dev.ref._Poll(100);
    EXPECT_EQ(temp.GetValue(), 42);
}

}  // namespace
