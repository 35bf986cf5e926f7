// Loading descriptions: errors that name the node and element, accepted forms, zipped data.
#include <zip.h>

#include <utility>
#include <vector>

#include "EngineTestSupport.h"

using namespace GenApi;
using LxTest::Describe;
using LxTest::Device;
using LxTest::LoadError;
using LxTest::Raised;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

const char* const kReg = "<Address>0</Address><AccessMode>RW</AccessMode><pPort>Device</pPort>";

struct ErrorCase {
    const char* what;
    std::string body;
    std::vector<const char*> mentions;
};

TEST(LoadError, DescriptionNamesTheNodeAndTheElement) {
    const std::string reg = kReg;
    const ErrorCase cases[] = {
        {"missing reference",
         "<Integer Name=\"W\"><pValue>Nowhere</pValue></Integer>",
         {"'W'", "pValue", "Nowhere"}},
        {"missing variable node",
         "<IntSwissKnife Name=\"K\"><pVariable "
         "Name=\"A\">Gone</pVariable><Formula>A</Formula></IntSwissKnife>",
         {"'K'", "pVariable", "Gone"}},
        {"missing availability node",
         "<Integer Name=\"W\"><pIsAvailable>Gone</pIsAvailable><Value>1</Value></Integer>",
         {"'W'", "pIsAvailable", "Gone"}},
        {"missing feature",
         "<Category Name=\"C\"><pFeature>Gone</pFeature></Category>",
         {"'C'", "pFeature", "Gone"}},
        {"malformed formula",
         "<Integer Name=\"A\"><Value>1</Value></Integer>"
         "<IntSwissKnife Name=\"K\"><pVariable Name=\"A\">A</pVariable><Formula>A + * "
         "2</Formula></IntSwissKnife>",
         {"'K'", "Formula"}},
        {"unknown formula variable",
         "<IntSwissKnife Name=\"K\"><Formula>B + 1</Formula></IntSwissKnife>",
         {"'K'", "Formula", "B"}},
        {"unknown entry in formula",
         "<Enumeration Name=\"M\"><EnumEntry "
         "Name=\"Off\"><Value>0</Value></EnumEntry><Value>0</Value></Enumeration>"
         "<IntSwissKnife Name=\"K\"><pVariable "
         "Name=\"M\">M</pVariable><Formula>M.Entry.On</Formula></IntSwissKnife>",
         {"'K'", "Formula", "M.Entry.On"}},
        {"malformed expression",
         "<SwissKnife Name=\"K\"><Expression Name=\"E\">(1</Expression><Formula>E</Formula></SwissKnife>",
         {"'K'", "Expression"}},
        {"malformed converter formula",
         "<Integer Name=\"V\"><Value>1</Value></Integer>"
         "<Converter Name=\"C\"><FormulaTo>FROM</FormulaTo><FormulaFrom>TO "
         ")</FormulaFrom><pValue>V</pValue></Converter>",
         {"'C'", "FormulaFrom"}},
        {"converter without pValue",
         "<Converter Name=\"C\"><FormulaTo>FROM</FormulaTo><FormulaFrom>TO</FormulaFrom></Converter>",
         {"'C'", "pValue"}},
        {"integer without value", "<Integer Name=\"W\"><Min>0</Min></Integer>", {"'W'", "Value"}},
        {"integer constant not a number",
         "<Integer Name=\"W\"><Value>12x</Value></Integer>",
         {"'W'", "Value", "12x"}},
        {"equal on and off values",
         "<Boolean Name=\"B\"><Value>1</Value><OnValue>1</OnValue><OffValue>1</OffValue></Boolean>",
         {"'B'", "OnValue"}},
        {"unknown access mode",
         "<IntReg Name=\"R\"><Address>0</Address><Length>4</Length><AccessMode>XX</AccessMode>"
         "<pPort>Device</pPort></IntReg>",
         {"'R'", "AccessMode", "XX"}},
        {"unknown endianness",
         "<IntReg Name=\"R\">" + reg + "<Length>4</Length><Endianess>Middle</Endianess></IntReg>",
         {"'R'", "Endianess", "Middle"}},
        {"register without port",
         "<IntReg Name=\"R\"><Address>0</Address><Length>4</Length></IntReg>",
         {"'R'", "pPort"}},
        {"port that is no port",
         "<Integer Name=\"P\"><Value>0</Value></Integer>"
         "<IntReg Name=\"R\"><Address>0</Address><Length>4</Length><pPort>P</pPort></IntReg>",
         {"'R'", "pPort"}},
        {"register without address",
         "<IntReg Name=\"R\"><Length>4</Length><pPort>Device</pPort></IntReg>",
         {"'R'", "Address"}},
        {"malformed index offset",
         "<Integer Name=\"S\"><Value>0</Value></Integer><IntReg Name=\"R\">" + reg +
             "<pIndex Offset=\"x4\">S</pIndex><Length>4</Length></IntReg>",
         {"'R'", "pIndex", "x4"}},
        {"masked register without bits",
         "<MaskedIntReg Name=\"R\">" + reg + "<Length>4</Length></MaskedIntReg>",
         {"'R'", "LSB"}},
        {"negative least significant bit",
         "<MaskedIntReg Name=\"R\">" + reg + "<Length>4</Length><LSB>-1</LSB><MSB>3</MSB></MaskedIntReg>",
         {"'R'", "LSB", "-1"}},
        {"negative most significant bit",
         "<MaskedIntReg Name=\"R\">" + reg + "<Length>4</Length><LSB>2</LSB><MSB>-2</MSB></MaskedIntReg>",
         {"'R'", "MSB", "-2"}},
        {"negative bit of a structure entry",
         "<StructReg Comment=\"S\">" + reg +
             "<Length>4</Length><StructEntry Name=\"R\"><Bit>-5</Bit>"
             "</StructEntry></StructReg>",
         {"'R'", "Bit", "-5"}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = LoadError(Describe(c.body));
        for (const char* mention : c.mentions)
            EXPECT_THAT(text, HasSubstr(mention));
    }
}

TEST(LoadError, AbsurdRegisterLengths) {
    struct LengthCase {
        const char* kind;
        const char* length;
    };
    const LengthCase cases[] = {
        {"Register", "0"},   {"Register", "-4"}, {"Register", "0x7FFFFFFFFFFFFFFF"},
        {"Register", "abc"}, {"StringReg", "0"}, {"StringReg", "1000000000000"},
        {"IntReg", "9"},     {"IntReg", "0"},    {"FloatReg", "3"},
        {"FloatReg", "16"},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " of " << c.length);
        std::string text = LoadError(Describe(std::string("<") + c.kind + " Name=\"R\">" + kReg + "<Length>" +
                                              c.length + "</Length></" + c.kind + ">"));
        EXPECT_THAT(text, AllOf(HasSubstr("'R'"), HasSubstr("Length")));
    }
}

TEST(LoadError, AbsurdComputedLengthFailsOnAccessNotOnLoad) {
    Device dev(std::string("<Integer Name=\"Len\"><Value>4</Value></Integer><Register Name=\"R\">") + kReg +
               "<pLength>Len</pLength></Register>");
    auto& reg = dev.Get<IRegister>("R");
    EXPECT_EQ(reg.GetLength(), 4);
    for (int64_t length : {int64_t(0), int64_t(-1), INT64_MAX}) {
        SCOPED_TRACE(length);
        dev.Get<IInteger>("Len").SetValue(length);
        EXPECT_THAT(Raised<GenICam::GenericException>([&] { reg.GetLength(); }), HasSubstr("'R'"));
        EXPECT_THAT(Raised<GenICam::GenericException>([&] { dev.Get<IValue>("R").ToString(); }),
                    HasSubstr("'R'"));
    }
    EXPECT_EQ(dev.port.reads, 0);
}

TEST(LoadError, CycleAmongValueReferences) {
    const char* const cases[] = {
        "<Integer Name=\"A\"><pValue>B</pValue></Integer><Integer Name=\"B\"><pValue>A</pValue></Integer>",
        "<Integer Name=\"A\"><pValue>A</pValue></Integer>",
        "<Integer Name=\"A\"><pValue>K</pValue></Integer>"
        "<IntSwissKnife Name=\"K\"><pVariable Name=\"X\">A</pVariable><Formula>X + "
        "1</Formula></IntSwissKnife>",
        "<Integer Name=\"A\"><pIndex>B</pIndex><ValueIndexed Index=\"0\">1</ValueIndexed></Integer>"
        "<Integer Name=\"B\"><pValue>A</pValue></Integer>",
    };
    for (const char* body : cases) {
        SCOPED_TRACE(body);
        EXPECT_THAT(LoadError(Describe(body)), HasSubstr("'A'"));
    }
}

TEST(LoadError, CycleNamesTheElement) {
    EXPECT_THAT(LoadError(Describe("<Integer Name=\"A\"><pValue>B</pValue></Integer>"
                                   "<Integer Name=\"B\"><pValue>A</pValue></Integer>")),
                AllOf(HasSubstr("'A'"), HasSubstr("pValue")));
}

TEST(LoadError, AvailabilityLoopsAreNoValueCycle) {
    // Access references may loop: each node's availability reads the other's value only.
    Device dev(R"(
<Integer Name="A"><pIsAvailable>B</pIsAvailable><Value>1</Value></Integer>
<Integer Name="B"><pIsAvailable>A</pIsAvailable><Value>1</Value></Integer>)");
    EXPECT_EQ(dev.Get<IInteger>("A").GetValue(), 1);
}

TEST(LoadError, DeepReferenceChainsEvaluateOrFailCleanly) {
    for (int length : {50, 5000}) {
        SCOPED_TRACE(length);
        std::string body = "<Integer Name=\"N0\"><Value>7</Value></Integer>";
        for (int i = 1; i <= length; ++i)
            body += "<Integer Name=\"N" + std::to_string(i) + "\"><pValue>N" + std::to_string(i - 1) +
                    "</pValue></Integer>";
        Device dev(body);
        auto& top = dev.Get<IInteger>(("N" + std::to_string(length)).c_str());
        if (length < 100) {
            EXPECT_EQ(top.GetValue(), 7);
        } else {
            Raised<GenICam::GenericException>([&] { top.GetValue(); });
            Raised<GenICam::GenericException>([&] { top.SetValue(1); });
        }
    }
}

TEST(LoadError, MalformedXmlNamesTheLine) {
    // The body starts on line 5.
    std::string text = LoadError(Describe("<Integer Name=\"A\">\n<Value>1</Value>\n</Integr>"));
    EXPECT_THAT(text, HasSubstr("line 7"));
    EXPECT_THAT(LoadError("<RegisterDescription>\n<Integer Name=\"A\" <Value>1</Value></Integer>"),
                HasSubstr("line 2"));
}

TEST(LoadError, NamesAndStructure) {
    struct Case {
        const char* what;
        std::string xml;
        const char* mention;
    };
    const Case cases[] = {
        {"missing Name", Describe("<Integer><Value>1</Value></Integer>"), "Integer"},
        {"empty Name", Describe("<IntReg Name=\"\"><Address>0</Address></IntReg>"), "IntReg"},
        {"entry without Name",
         Describe(
             "<Enumeration Name=\"E\"><EnumEntry><Value>0</Value></EnumEntry><Value>0</Value></Enumeration>"),
         "EnumEntry"},
        {"duplicate name",
         Describe("<Integer Name=\"X\"><Value>1</Value></Integer><Float Name=\"X\"><Value>1</Value></Float>"),
         "'X'"},
        {"duplicate port", Describe("<Port Name=\"Device\"/>"), "'Device'"},
        {"duplicate inside a group",
         Describe("<Integer Name=\"X\"><Value>1</Value></Integer><Group Comment=\"G\"><Integer "
                  "Name=\"X\"><Value>2</Value></Integer></Group>"),
         "'X' is defined more than once"},
        {"structure entry named like a node",
         Describe(
             "<Integer Name=\"X\"><Value>1</Value></Integer><StructReg Comment=\"S\"><Address>0</Address>"
             "<Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><StructEntry "
             "Name=\"X\"><Bit>0</Bit></StructEntry></StructReg>"),
         "'X' is defined more than once"},
        {"other root element", "<?xml version=\"1.0\"?><Description/>", "RegisterDescription"},
        {"empty text", "", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(LoadError(c.xml), HasSubstr(c.mention));
    }
    // A node without a name is found by its line.
    EXPECT_THAT(
        LoadError("<RegisterDescription>\n\n<Integer><Value>1</Value></Integer></RegisterDescription>"),
        HasSubstr("(line 3)"));
}

TEST(Load, AcceptedForms) {
    const std::string body =
        "<Integer Name=\"W\"><Value>5</Value><FutureElement>x</FutureElement></Integer>"
        "<FutureNode Name=\"F\"><Value>1</Value></FutureNode>"
        "<Group Comment=\"inner\"><Integer Name=\"G\"><Value>6</Value></Integer></Group>";
    std::string plain = Describe(body);
    std::string noDeclaration = plain.substr(plain.find('\n') + 1);
    struct Case {
        const char* what;
        std::string xml;
    };
    const Case cases[] = {
        {"schema 1.1", plain},
        {"schema 1.0", Describe(body, LxTest::kSchema10)},
        {"byte order mark", "\xEF\xBB\xBF" + plain},
        {"no declaration", noDeclaration},
        {"terminating zero", plain + std::string(1, '\0')},
        {"leading comment", "<!-- generated -->\n" + noDeclaration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNodeMapRef ref;
        ref._LoadXMLFromString(c.xml);
        auto* w = dynamic_cast<IInteger*>(ref._GetNode("W"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetValue(), 5);
        EXPECT_NE(ref._GetNode("G"), nullptr);
        EXPECT_EQ(ref._GetNode("F"), nullptr);  // unknown node kinds are skipped
    }
}

TEST(Load, NodesAreFoundByNameWithOrWithoutANameSpacePrefix) {
    Device dev("<Integer Name=\"W\"><Value>1</Value></Integer>");
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {{"W", true},         {"Std::W", true}, {"Cust::W", true}, {"w", false},
                          {"Other::W", false}, {"Std::", false}, {"", false},       {"Cust::Missing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INode* node = dev.ref._GetNode(c.name);
        EXPECT_EQ(node, c.found ? &dev.Node("W") : nullptr);
        EXPECT_EQ(dev.ref._Ptr->GetNode(c.name), node);
    }
}

// Every entry reads the elements of its StructReg; loading stays linear in the entries.
TEST(Load, StructRegOfAHundredThousandEntries) {
    constexpr int kEntries = 100000;
    std::string body =
        "<Integer Name=\"Base\"><Value>0x100</Value></Integer><StructReg Comment=\"Flags\">"
        "<pAddress>Base</pAddress><IntSwissKnife><pVariable Name=\"B\">Base</pVariable><Formula>B</Formula>"
        "</IntSwissKnife><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>";
    body.reserve(body.size() + kEntries * 48);
    for (int i = 0; i < kEntries; ++i)
        body += "<StructEntry Name=\"F" + std::to_string(i) + "\"><Bit>" + std::to_string(i % 32) +
                "</Bit></StructEntry>";
    body += "</StructReg>";
    Device dev(body);
    dev.port.Put32(0x200, 0x80000001u);
    for (const char* name : {"F0", "F31", "F99999", "F99968"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dev.Get<IRegister>(name).GetAddress(), 0x200);
        EXPECT_EQ(dev.Get<IInteger>(name).GetValue(), 1);
    }
    EXPECT_EQ(dev.Get<IInteger>("F1").GetValue(), 0);
}

TEST(Load, SecondLoadIntoTheSameReferenceIsRefused) {
    CNodeMapRef ref;
    ref._LoadXMLFromString(Describe(""));
    EXPECT_THAT(Raised<GenICam::RuntimeException>([&] { ref._LoadXMLFromString(Describe("")); }),
                HasSubstr("Node map already created"));
}

// Builds a zip archive in memory.
std::vector<uint8_t> Zip(const std::vector<std::pair<std::string, std::string>>& files) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& file : files) {
        zip_source_t* source = zip_source_buffer(archive, file.second.data(), file.second.size(), 0);
        zip_file_add(archive, file.first.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    std::vector<uint8_t> bytes;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

TEST(Load, ZippedDescription) {
    std::string xml = Describe("<Integer Name=\"W\"><Value>5</Value></Integer>");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
    };
    const Case cases[] = {
        {"one member", {{"camera.xml", xml}}},
        {"description after another file", {{"readme.txt", "notes"}, {"Camera_Description.XML", xml}}},
        {"only member without extension", {{"description", xml}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> zipped = Zip(c.files);
        ASSERT_FALSE(zipped.empty());
        CNodeMapRef ref;
        ref._LoadXMLFromZIPData(zipped.data(), zipped.size());
        auto* w = dynamic_cast<IInteger*>(ref._GetNode("W"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetValue(), 5);
    }
}

TEST(Load, DamagedZipRaises) {
    std::vector<uint8_t> zipped = Zip({{"camera.xml", Describe("")}});
    std::vector<uint8_t> truncated(zipped.begin(), zipped.begin() + static_cast<long>(zipped.size() / 2));
    const std::vector<uint8_t> cases[] = {
        truncated,
        std::vector<uint8_t>{'P', 'K', 3, 4, 0, 0},
        Zip({{"a.txt", "x"}, {"b.txt", "y"}}),
        Zip({{"camera.xml", "<RegisterDescription><Integer"}}),
    };
    for (const auto& bytes : cases) {
        CNodeMapRef ref;
        Raised<GenICam::GenericException>([&] { ref._LoadXMLFromZIPData(bytes.data(), bytes.size()); });
    }
}

}  // namespace
