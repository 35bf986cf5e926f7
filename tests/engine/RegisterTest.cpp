// Registers through the port: addresses, lengths, byte order, sign, bit fields, floats, strings.
#include <cstring>
#include <limits>
#include <vector>

#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Device;
using LxTest::GetBytes;
using LxTest::PutBytes;
using LxTest::Raised;
using LxTest::Reg;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

const char* const kAddressNodes = R"(
<Integer Name="Base"><Value>0x1000</Value></Integer>
<Integer Name="Sel"><Value>3</Value></Integer>
<Integer Name="Sel2"><Value>2</Value></Integer>
<Integer Name="Stride"><Value>8</Value></Integer>
)";

struct AddressCase {
    const char* elements;
    int64_t address;
};

TEST(RegisterAddress, AddressPAddressAndIndexTermsAreSummed) {
    const AddressCase cases[] = {
        {"<Address>0x100</Address>", 0x100},
        {"<Address>0x100</Address><Address>0x20</Address>", 0x120},
        {"<Address>0x100</Address><pAddress>Base</pAddress>", 0x1100},
        {"<pAddress>Base</pAddress><pIndex Offset=\"4\">Sel</pIndex>", 0x100C},
        {"<Address>0x100</Address><pIndex pOffset=\"Stride\">Sel</pIndex>", 0x118},
        {"<Address>0x100</Address><pIndex Offset=\"4\">Sel</pIndex><pIndex Offset=\"0x40\">Sel2</pIndex>",
         0x100 + 12 + 0x80},
        {"<Address>0x10</Address><pAddress>Base</pAddress><pIndex Offset=\"4\">Sel</pIndex>", 0x101C},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.elements);
        Device dev(std::string(kAddressNodes) + "<IntReg Name=\"R\">" + c.elements +
                   "<Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>");
        dev.port.Put32(c.address, 0xCAFE);
        EXPECT_EQ(dev.Get<IRegister>("R").GetAddress(), c.address);
        EXPECT_EQ(dev.Get<IInteger>("R").GetValue(), 0xCAFE);
        dev.Get<IInteger>("R").SetValue(0x1234);
        EXPECT_EQ(dev.port.Get32(c.address), 0x1234u);
    }
}

TEST(RegisterAddress, ChangingTheIndexMovesTheRegister) {
    Device dev(std::string(kAddressNodes) +
               "<IntReg Name=\"R\"><Address>0x200</Address><pIndex Offset=\"4\">Sel</pIndex>"
               "<Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>");
    dev.port.Put32(0x20C, 11);
    dev.port.Put32(0x210, 22);
    auto& reg = dev.Get<IInteger>("R");
    EXPECT_EQ(reg.GetValue(), 11);
    dev.Get<IInteger>("Sel").SetValue(4);
    EXPECT_EQ(reg.GetValue(), 22);
}

// A transfer whose end (its address plus its length) is beyond the address space never reaches
// the port.
TEST(RegisterAddress, RangesEndingBeyondTheAddressSpaceAreRefused) {
    struct RangeCase {
        const char* elements;
        int length;
        bool reachesThePort;
    };
    const RangeCase cases[] = {
        {"<Address>0x7FFFFFFFFFFFFFFF</Address>", 8, false},
        {"<Address>0x7FFFFFFFFFFFFFF9</Address>", 8, false},
        {"<Address>0x7FFFFFFFFFFFFFF8</Address>", 8, false},
        {"<Address>0x7FFFFFFFFFFFFFF7</Address>", 8, true},  // ends at the last address
        {"<Address>0x8000000000000000</Address>", 1, false},
        {"<Address>0xFFFFFFFFFFFFFFF0</Address><Address>0x20</Address>", 4, false},
        {"<Address>0x7FFFFFFFFFFFFFF0</Address><pAddress>Base</pAddress>", 4, false},
        {"<pAddress>Huge</pAddress><pAddress>Huge</pAddress><pAddress>Huge</pAddress>", 4, false},
        {"<Address>0x10</Address><pIndex Offset=\"0x4000000000000000\">Sel</pIndex>", 4, false},
        {"<Address>0x10</Address><pIndex Offset=\"-0x100\">Sel</pIndex>", 4, false},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.elements);
        Device dev(std::string(kAddressNodes) +
                   "<Integer Name=\"Huge\"><Value>0x7000000000000000</Value></Integer>" +
                   "<Register Name=\"R\">" + c.elements + "<Length>" + std::to_string(c.length) +
                   "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></Register>");
        auto& reg = dev.Get<IRegister>("R");
        uint8_t bytes[8] = {};
        if (c.reachesThePort) {
            // The test memory is small: the port itself refuses.
            EXPECT_THAT(Raised<GenICam::RuntimeException>([&] { reg.Get(bytes, c.length); }),
                        HasSubstr("test memory"));
            EXPECT_EQ(dev.port.reads, 1);
            continue;
        }
        EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { reg.Get(bytes, c.length); }),
                    HasSubstr("'R'"));
        EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { reg.Set(bytes, c.length); }),
                    HasSubstr("'R'"));
        EXPECT_EQ(dev.port.reads + dev.port.writes, 0);
    }
}

TEST(RegisterAddress, PortNodeRefusesARangeEndingBeyondTheAddressSpace) {
    Device dev("");
    uint8_t bytes[8] = {};
    auto& port = dev.Get<IPort>("Device");
    EXPECT_THAT(Raised<GenICam::InvalidArgumentException>([&] { port.Read(bytes, INT64_MAX - 3, 8); }),
                HasSubstr("'Device'"));
    EXPECT_THAT(Raised<GenICam::InvalidArgumentException>([&] { port.Write(bytes, INT64_MAX, 2); }),
                HasSubstr("'Device'"));
    EXPECT_EQ(dev.port.reads + dev.port.writes, 0);
}

// Whatever a caller's port throws, callers of the node map see one of its own exceptions, with
// the port's text, so that code catching GenICam exceptions is never bypassed.
TEST(RegisterPort, ExceptionsOfAPortBecomeTheNodeMapsOwn) {
    struct ThrowingPort : LxTest::MemoryPort {
        void Read(void*, int64_t, int64_t) override { throw std::runtime_error("cable pulled"); }
        void Write(const void*, int64_t, int64_t) override { throw 7; }
    };
    ThrowingPort port;
    GenApi::CNodeMapRef ref;
    ref._LoadXMLFromString(
        LxTest::Describe(LxTest::Reg("IntReg", "Value", 0, 4, "<Cachable>NoCache</Cachable>")));
    ASSERT_TRUE(ref._Connect(&port));
    auto* value = dynamic_cast<IInteger*>(ref._GetNode("Value"));
    ASSERT_NE(value, nullptr);
    EXPECT_THAT(
        Raised<GenICam::RuntimeException>([&] { value->GetValue(); }),
        HasSubstr("cable pulled : RuntimeException thrown in node 'Device' while calling 'Device.Read()'"));
    EXPECT_THAT(Raised<GenICam::RuntimeException>([&] { value->SetValue(1); }),
                HasSubstr("The port failed with an unknown exception"));
}

TEST(RegisterLength, PLengthFollowsItsNode) {
    Device dev(R"(
<Integer Name="Len"><Value>6</Value></Integer>
<Register Name="Blob"><Address>0x40</Address><pLength>Len</pLength><AccessMode>RW</AccessMode><pPort>Device</pPort></Register>
<StringReg Name="Text"><Address>0x80</Address><pLength>Len</pLength><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>)");
    auto& blob = dev.Get<IRegister>("Blob");
    EXPECT_EQ(blob.GetLength(), 6);
    std::memcpy(dev.port.memory.data() + 0x80, "abcdefgh", 8);
    EXPECT_EQ(dev.Get<IString>("Text").GetValue(), "abcdef");
    dev.Get<IInteger>("Len").SetValue(3);
    EXPECT_EQ(blob.GetLength(), 3);
    EXPECT_EQ(dev.Get<IString>("Text").GetValue(), "abc");
    EXPECT_EQ(dev.Get<IString>("Text").GetMaxLength(), 3);
}

struct IntRegCase {
    int length;
    bool bigEndian;
    bool isSigned;
    uint64_t raw;  // the register's bytes as a number
    int64_t value;
    int64_t min;
    int64_t max;
};

TEST(IntReg, ByteOrderSignAndLengthOfOneToEightBytes) {
    const IntRegCase cases[] = {
        {1, false, false, 0xFE, 0xFE, 0, 0xFF},
        {1, false, true, 0xFE, -2, -128, 127},
        {2, false, false, 0x8001, 0x8001, 0, 0xFFFF},
        {2, true, true, 0x8001, -32767, -32768, 32767},
        {3, true, false, 0x123456, 0x123456, 0, 0xFFFFFF},
        {3, false, true, 0xFFFFFF, -1, -(1 << 23), (1 << 23) - 1},
        {4, false, false, 0xDEADBEEF, 0xDEADBEEF, 0, 0xFFFFFFFF},
        {4, true, true, 0xDEADBEEF, -559038737, INT32_MIN, INT32_MAX},
        {5, true, false, 0x0102030405, 0x0102030405, 0, 0xFFFFFFFFFF},
        {6, false, true, 0x800000000000, -(int64_t(1) << 47), -(int64_t(1) << 47), (int64_t(1) << 47) - 1},
        {7, true, true, 0x7FFFFFFFFFFFFF, 0x7FFFFFFFFFFFFF, -(int64_t(1) << 55), (int64_t(1) << 55) - 1},
        {8, false, true, 0xFFFFFFFFFFFFFFFE, -2, INT64_MIN, INT64_MAX},
        {8, true, false, 0x0123456789ABCDEF, 0x0123456789ABCDEF, 0, INT64_MAX},
    };
    for (const IntRegCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, " << (c.bigEndian ? "big" : "little")
                                        << " endian, " << (c.isSigned ? "signed" : "unsigned"));
        std::string extra = std::string("<Sign>") + (c.isSigned ? "Signed" : "Unsigned") +
                            "</Sign><Endianess>" + (c.bigEndian ? "BigEndian" : "LittleEndian") +
                            "</Endianess>";
        Device dev(Reg("IntReg", "R", 0x100, c.length, extra));
        PutBytes(dev.port, 0x100, c.raw, c.length, c.bigEndian);
        dev.port.memory[0x100 + c.length] = 0x5A;  // the byte after the register is not part of it
        auto& reg = dev.Get<IInteger>("R");
        EXPECT_EQ(reg.GetValue(), c.value);
        EXPECT_EQ(reg.GetMin(), c.min);
        EXPECT_EQ(reg.GetMax(), c.max);

        PutBytes(dev.port, 0x100, 0, c.length, c.bigEndian);
        reg.SetValue(c.value);
        EXPECT_EQ(GetBytes(dev.port, 0x100, c.length, c.bigEndian), c.raw);
        EXPECT_EQ(dev.port.memory[0x100 + c.length], 0x5A);
    }
}

struct MaskCase {
    const char* bits;
    bool bigEndian;
    int length;
    unsigned shift;  // position of the field's lowest bit, counted from the least significant bit
    unsigned width;
};

// Little endian registers count bits from the least significant one; big endian registers
// count from the most significant bit of the whole register.
TEST(MaskedIntReg, BitFieldsInBothNumberingConventions) {
    const MaskCase cases[] = {
        {"<Bit>0</Bit>", false, 4, 0, 1},
        {"<Bit>31</Bit>", false, 4, 31, 1},
        {"<Bit>0</Bit>", true, 4, 31, 1},
        {"<Bit>31</Bit>", true, 4, 0, 1},
        {"<Bit>3</Bit>", true, 2, 12, 1},
        {"<LSB>8</LSB><MSB>15</MSB>", false, 4, 8, 8},
        {"<LSB>23</LSB><MSB>16</MSB>", true, 4, 8, 8},
        {"<LSB>31</LSB><MSB>24</MSB>", true, 4, 0, 8},
        {"<LSB>7</LSB><MSB>0</MSB>", true, 4, 24, 8},
        {"<LSB>4</LSB><MSB>11</MSB>", false, 2, 4, 8},
        {"<LSB>32</LSB><MSB>47</MSB>", false, 8, 32, 16},
        {"<LSB>63</LSB><MSB>56</MSB>", true, 8, 0, 8},
        {"<LSB>0</LSB><MSB>63</MSB>", false, 8, 0, 64},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bits << (c.bigEndian ? " big" : " little") << " endian, " << c.length << " bytes");
        Device dev(Reg("MaskedIntReg", "F", 0x20, c.length,
                       std::string(c.bits) + "<Endianess>" + (c.bigEndian ? "BigEndian" : "LittleEndian") +
                           "</Endianess>"));
        uint64_t all = c.length == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * c.length)) - 1;
        uint64_t fieldMask = c.width == 64 ? ~uint64_t(0) : (uint64_t(1) << c.width) - 1;
        uint64_t raw = 0xA5C3965AF00F3CC3ull & all;
        PutBytes(dev.port, 0x20, raw, c.length, c.bigEndian);
        auto& field = dev.Get<IInteger>("F");
        EXPECT_EQ(static_cast<uint64_t>(field.GetValue()), (raw >> c.shift) & fieldMask);
        if (c.width < 63) {
            EXPECT_EQ(static_cast<uint64_t>(field.GetMax()), fieldMask);
        }

        // Read-modify-write: the bits outside the field stay as the device holds them.
        uint64_t newField = (~(raw >> c.shift)) & fieldMask;
        field.SetValue(static_cast<int64_t>(newField), c.width < 63);
        uint64_t expected = (raw & ~(fieldMask << c.shift)) | (newField << c.shift);
        EXPECT_EQ(GetBytes(dev.port, 0x20, c.length, c.bigEndian), expected & all);
    }
}

TEST(MaskedIntReg, SignedFieldExtendsItsTopBit) {
    Device dev(Reg("MaskedIntReg", "F", 0, 4, "<LSB>4</LSB><MSB>7</MSB><Sign>Signed</Sign>"));
    dev.port.Put32(0, 0xF0);
    auto& field = dev.Get<IInteger>("F");
    EXPECT_EQ(field.GetValue(), -1);
    EXPECT_EQ(field.GetMin(), -8);
    EXPECT_EQ(field.GetMax(), 7);
    field.SetValue(-8);
    EXPECT_EQ(dev.port.Get32(0), 0x80u);
}

TEST(MaskedIntReg, WriteReadsTheRegisterAgainBeforeModifying) {
    // Another party changed bits of the register after the field was read and cached.
    Device dev(Reg("MaskedIntReg", "F", 0, 4, "<Bit>0</Bit>"));
    auto& field = dev.Get<IInteger>("F");
    EXPECT_EQ(field.GetValue(), 0);
    dev.port.Put32(0, 0x100);
    dev.Get<INode>("F").InvalidateNode();
    field.SetValue(1);
    EXPECT_EQ(dev.port.Get32(0), 0x101u);
}

TEST(MaskedIntReg, BitsBeyondAConstantLengthAreALoadError) {
    const char* const cases[] = {
        "<Length>16</Length><Bit>3</Bit>",
        "<Length>4</Length><LSB>32</LSB><MSB>40</MSB>",
        "<Length>4</Length><Bit>40</Bit><Endianess>BigEndian</Endianess>",
    };
    for (const char* elements : cases) {
        SCOPED_TRACE(elements);
        std::string text = LxTest::LoadError(LxTest::Describe(
            std::string("<MaskedIntReg Name=\"M\"><Address>0</Address><AccessMode>RW</AccessMode>"
                        "<pPort>Device</pPort>") +
            elements + "</MaskedIntReg>"));
        EXPECT_THAT(text, HasSubstr("Node 'M', element <"));
    }
}

TEST(MaskedIntReg, BitRangeErrorsNameTheOperationCalled) {
    Device dev(R"(<Integer Name="Len"><Value>2</Value></Integer>
<MaskedIntReg Name="M"><Address>0</Address><pLength>Len</pLength><AccessMode>RW</AccessMode><pPort>Device</pPort><Bit>20</Bit></MaskedIntReg>)");
    auto& field = dev.Get<IInteger>("M");
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { field.SetValue(1, false); }),
                HasSubstr("'M.SetValue()'"));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { field.GetMax(); }), HasSubstr("'M.GetMax()'"));
}

TEST(StructReg, EntriesShareTheRegisterAndKeepEachOthersBits) {
    Device dev(R"(
<StructReg Comment="Control">
  <Address>0x30</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Endianess>BigEndian</Endianess>
  <StructEntry Name="Enable"><Bit>31</Bit></StructEntry>
  <StructEntry Name="Mode"><LSB>23</LSB><MSB>16</MSB></StructEntry>
  <StructEntry Name="Status"><LSB>7</LSB><MSB>0</MSB><AccessMode>RO</AccessMode></StructEntry>
</StructReg>)");
    dev.port.Put32(0x30, 0xAB00CD00, true);
    auto& enable = dev.Get<IInteger>("Enable");
    auto& mode = dev.Get<IInteger>("Mode");
    auto& status = dev.Get<IInteger>("Status");
    EXPECT_EQ(enable.GetValue(), 0);
    EXPECT_EQ(mode.GetValue(), 0xCD);
    EXPECT_EQ(status.GetValue(), 0xAB);
    EXPECT_EQ(dev.Node("Status").GetAccessMode(), RO);
    EXPECT_EQ(dev.Node("Mode").GetAccessMode(), RW);

    enable.SetValue(1);
    EXPECT_EQ(dev.port.Get32(0x30, true), 0xAB00CD01u);
    mode.SetValue(0x42);
    EXPECT_EQ(dev.port.Get32(0x30, true), 0xAB004201u);
    // Each entry sees the others' writes, not a value cached before them.
    EXPECT_EQ(enable.GetValue(), 1);
    EXPECT_EQ(mode.GetValue(), 0x42);
    EXPECT_EQ(status.GetValue(), 0xAB);
}

TEST(StructReg, EntriesOfAWriteOnlyRegisterKeepEachOthersBits) {
    // The register cannot be read back: the bits last written by the other entries must stay.
    Device dev(R"(
<StructReg Comment="Control">
  <Address>0x30</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
  <StructEntry Name="A"><Bit>0</Bit></StructEntry>
  <StructEntry Name="B"><LSB>8</LSB><MSB>15</MSB></StructEntry>
</StructReg>)");
    dev.Get<IInteger>("A").SetValue(1);
    EXPECT_EQ(dev.port.Get32(0x30), 0x1u);
    dev.Get<IInteger>("B").SetValue(0x42);
    EXPECT_EQ(dev.port.Get32(0x30), 0x4201u);
    dev.Get<IInteger>("A").SetValue(0);
    EXPECT_EQ(dev.port.Get32(0x30), 0x4200u);
}

// Bit fields of one 8-byte register: the first on bit 0, the last on bit 63, the others on the
// bits between, taken again when there are more fields than bits.
std::string FieldsAtOneAddress(int count) {
    std::string body;
    for (int k = 0; k < count; ++k) {
        const int bit = k == count - 1 ? 63 : k % 63;
        body += "<MaskedIntReg Name=\"B" + std::to_string(k) +
                "\"><Address>0x40</Address><Length>8</Length><AccessMode>RW</AccessMode>"
                "<pPort>Device</pPort><Bit>" +
                std::to_string(bit) + "</Bit></MaskedIntReg>\n";
    }
    return body + "<Integer Name=\"View\"><pValue>B" + std::to_string(count - 1) + "</pValue></Integer>\n";
}

struct ChangeCounter {
    void OnChange(INode*) { ++changes; }
    int changes = 0;
};

TEST(MaskedIntReg, EveryFieldAtOneAddressSeesTheOthersWrites) {
    for (int count : {2, 64, 65, 300}) {
        SCOPED_TRACE(testing::Message() << count << " fields");
        Device dev(FieldsAtOneAddress(count));
        const std::string first = "B0", last = "B" + std::to_string(count - 1);
        for (int k = 0; k < count; ++k)
            EXPECT_EQ(dev.Get<IInteger>(("B" + std::to_string(k)).c_str()).GetValue(), 0);
        auto& view = dev.Get<IInteger>("View");
        EXPECT_EQ(view.GetValue(), 0);
        ChangeCounter viewChanges;
        Register(&dev.Node("View"), viewChanges, &ChangeCounter::OnChange);

        dev.Get<IInteger>(first.c_str()).SetValue(1);
        EXPECT_EQ(viewChanges.changes, 1);
        // The last field writes back what the register holds now, not what it cached before.
        dev.Get<IInteger>(last.c_str()).SetValue(1);
        EXPECT_EQ(GetBytes(dev.port, 0x40, 8, false), 0x8000000000000001ull);
        EXPECT_EQ(dev.Get<IInteger>(first.c_str()).GetValue(), 1);
        EXPECT_EQ(view.GetValue(), 1);
    }
}

struct FloatCase {
    int length;
    bool bigEndian;
    double value;
};

TEST(FloatReg, SingleAndDoublePrecisionInBothByteOrders) {
    const FloatCase cases[] = {
        {4, false, 1.5}, {4, true, -2.25}, {4, true, 3.0e10}, {8, false, 1.0 / 3.0}, {8, true, -6.02e23},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.length << " bytes " << (c.bigEndian ? "big" : "little") << " " << c.value);
        Device dev(
            Reg("FloatReg", "F", 0x10, c.length,
                std::string("<Endianess>") + (c.bigEndian ? "BigEndian" : "LittleEndian") + "</Endianess>"));
        uint64_t bits;
        if (c.length == 4) {
            float single = static_cast<float>(c.value);
            uint32_t b32;
            std::memcpy(&b32, &single, 4);
            bits = b32;
        } else {
            std::memcpy(&bits, &c.value, 8);
        }
        PutBytes(dev.port, 0x10, bits, c.length, c.bigEndian);
        auto& reg = dev.Get<IFloat>("F");
        double expected = c.length == 4 ? static_cast<double>(static_cast<float>(c.value)) : c.value;
        EXPECT_EQ(reg.GetValue(), expected);

        PutBytes(dev.port, 0x10, 0, c.length, c.bigEndian);
        reg.SetValue(c.value);
        EXPECT_EQ(GetBytes(dev.port, 0x10, c.length, c.bigEndian), bits);
    }
}

TEST(FloatReg, SinglePrecisionRegisterRefusesValuesBeyondFloat) {
    Device dev(Reg("FloatReg", "F", 0, 4));
    auto& reg = dev.Get<IFloat>("F");
    EXPECT_EQ(reg.GetMax(), static_cast<double>(std::numeric_limits<float>::max()));
    EXPECT_EQ(reg.GetMin(), -static_cast<double>(std::numeric_limits<float>::max()));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { reg.SetValue(1e300); }),
                HasSubstr("'F.SetValue()'"));
    EXPECT_EQ(dev.port.writes, 0);
}

TEST(StringReg, ReadsUpToTheFirstZeroAndWritesPadded) {
    Device dev(Reg("StringReg", "S", 0x50, 8));
    auto& text = dev.Get<IString>("S");
    std::memcpy(dev.port.memory.data() + 0x50, "Cam\0junk", 8);
    EXPECT_EQ(text.GetValue(), "Cam");
    std::memcpy(dev.port.memory.data() + 0x50, "ABCDEFGH", 8);
    dev.Node("S").InvalidateNode();
    EXPECT_EQ(text.GetValue(), "ABCDEFGH");  // a full register has no terminator
    EXPECT_EQ(text.GetMaxLength(), 8);

    dev.port.memory[0x58] = 'Z';
    text.SetValue("xy");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dev.port.memory.data() + 0x50), 9),
              std::string("xy\0\0\0\0\0\0Z", 9));
    std::string error = Raised<GenICam::OutOfRangeException>([&] { text.SetValue("123456789"); });
    EXPECT_THAT(error, HasSubstr("'S'"));
    EXPECT_EQ(dev.port.memory[0x50], 'x');
}

// Text as long as the register fills it without a terminator, as devices fill it: what is read
// can be written back. Shorter text is ended by zeros; longer text does not fit.
TEST(StringReg, FromStringTakesTextUpToTheRegistersLength) {
    struct TextCase {
        const char* text;
        bool fits;
    };
    const TextCase cases[] = {{"", true}, {"1234567", true}, {"12345678", true}, {"123456789", false}};
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        Device dev(Reg("StringReg", "S", 0x50, 8));
        std::memset(dev.port.memory.data() + 0x50, 'x', 9);
        auto& value = dev.Get<IValue>("S");
        if (c.fits) {
            value.FromString(c.text);
            EXPECT_EQ(value.ToString(), c.text);
            std::string written(8, '\0');
            written.replace(0, std::strlen(c.text), c.text);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(dev.port.memory.data() + 0x50), 9), written + "x");
        } else {
            EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { value.FromString(c.text); }),
                        AllOf(HasSubstr("'S'"), HasSubstr("9 characters"), HasSubstr("8 bytes")));
            EXPECT_EQ(dev.port.writes, 0);
        }
    }
}

TEST(Register, GetAndSetMoveRawBytes) {
    Device dev(Reg("Register", "Blob", 0x60, 4));
    auto& reg = dev.Get<IRegister>("Blob");
    const uint8_t bytes[4] = {1, 2, 3, 4};
    reg.Set(bytes, 4);
    EXPECT_EQ(dev.port.Get32(0x60), 0x04030201u);
    uint8_t back[4] = {};
    reg.Get(back, 4);
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
    EXPECT_EQ(reg.GetLength(), 4);
    EXPECT_EQ(reg.GetAddress(), 0x60);
    // A shorter write leaves the rest of the register as the device has it.
    const uint8_t head[2] = {9, 8};
    reg.Set(head, 2);
    dev.port.memory[0x62] = 7;
    reg.Get(back, 4);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{9, 8, 7, 4}));

    uint8_t large[5] = {};
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { reg.Get(large, 5); }), HasSubstr("'Blob'"));
    EXPECT_THAT(Raised<GenICam::OutOfRangeException>([&] { reg.Set(large, 5); }), HasSubstr("'Blob'"));
}

// The first bytes of a long register are read alone, unless the whole value is at hand.
TEST(Register, AHeadIsReadAloneWhenTheValueIsNotAtHand) {
    Device dev(Reg("Register", "Table", 0x100, 0x1000) +
               Reg("Register", "Log", 0x2000, 64, "<Cachable>NoCache</Cachable>"));
    dev.port.memory[0x100] = 0x5A;
    auto& table = dev.Get<IRegister>("Table");
    uint8_t head[8] = {};
    table.Get(head, 8);
    EXPECT_EQ(head[0], 0x5A);
    EXPECT_EQ(dev.port.reads, 1);
    EXPECT_FALSE(dev.Get<IValue>("Table").IsValueCacheValid());  // a part is not the value
    std::vector<uint8_t> whole(0x1000);
    table.Get(whole.data(), 0x1000);
    dev.port.memory[0x100] = 0x77;
    table.Get(head, 8);
    EXPECT_EQ(head[0], 0x5A);  // from the cache
    EXPECT_EQ(dev.port.reads, 2);
    table.Get(head, 8, false, true);
    EXPECT_EQ(head[0], 0x77);
    EXPECT_EQ(dev.port.reads, 3);
    // Within a batch, a value read whole serves its head too.
    auto& log = dev.Get<IRegister>("Log");
    CReadBatch batch(dev.ref._Ptr);
    std::vector<uint8_t> all(64);
    log.Get(all.data(), 64);
    log.Get(head, 8);
    EXPECT_EQ(dev.port.reads, 4);
}

TEST(Register, IntRegIsAlsoARegister) {
    Device dev(Reg("IntReg", "R", 0x70, 2, "<Endianess>BigEndian</Endianess>"));
    dev.Get<IInteger>("R").SetValue(0x0102);
    uint8_t bytes[2] = {};
    dev.Get<IRegister>("R").Get(bytes, 2);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
}

TEST(Register, EachRegisterUsesItsOwnPort) {
    Device dev(R"(
<Port Name="Second"/>
<IntReg Name="A"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
<IntReg Name="B"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Second</pPort></IntReg>)");
    LxTest::MemoryPort second;
    ASSERT_TRUE(dev.ref._Connect(&second, "Second"));
    EXPECT_FALSE(dev.ref._Connect(&second, "Third"));
    dev.port.Put32(0, 1);
    second.Put32(0, 2);
    EXPECT_EQ(dev.Get<IInteger>("A").GetValue(), 1);
    EXPECT_EQ(dev.Get<IInteger>("B").GetValue(), 2);
    dev.Get<IInteger>("B").SetValue(3);
    EXPECT_EQ(second.Get32(0), 3u);
    EXPECT_EQ(dev.port.Get32(0), 1u);
    // Registers at the same address of different ports are independent.
    EXPECT_EQ(dev.Get<IInteger>("A").GetValue(), 1);
}

TEST(Register, PortErrorsReachTheCaller) {
    Device dev(Reg("IntReg", "Far", 0x100000, 4));
    auto& far = dev.Get<IInteger>("Far");
    Raised<GenICam::RuntimeException>([&] { far.GetValue(); });
    Raised<GenICam::RuntimeException>([&] { far.SetValue(1); });
    // Nothing wrong was cached by the failed read.
    dev.port.memory.resize(0x100004);
    dev.port.Put32(0x100000, 9);
    EXPECT_EQ(far.GetValue(), 9);
    // Nor does a failed read past the cache leave anything behind.
    dev.port.memory.resize(0x100000);
    Raised<GenICam::RuntimeException>([&] { far.GetValue(false, true); });
    dev.port.memory.resize(0x100004);
    dev.port.Put32(0x100000, 9);
    EXPECT_EQ(far.GetValue(), 9);
}

}  // namespace
