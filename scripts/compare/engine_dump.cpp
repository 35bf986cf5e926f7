// Loads a description over the pattern memory and prints every feature under Root:
//   name <TAB> kind <TAB> access <TAB> value (or "error") <TAB> range
// The counterpart of arv_dump.c; compare-aravis.sh compares the two.
// Options: --ranges also prints min..max/inc of integers and min..max of floats ("E" where it
// throws); node names after the file print those nodes instead of the tree under Root.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"

namespace {

// Registers longer than this are compared by length only.
constexpr int64_t kMaxHexLength = 256;

bool g_ranges = false;

uint8_t PatternByte(uint64_t address) {
    const uint64_t h = address * 0x9E3779B97F4A7C15ull;
    return static_cast<uint8_t>((h ^ (h >> 29)) >> 24);
}

class PatternPort : public GenApi::IPort {
public:
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override {
        for (int64_t i = 0; i < length; ++i)
            static_cast<uint8_t*>(buffer)[i] = PatternByte(static_cast<uint64_t>(address + i));
    }
    void Write(const void*, int64_t, int64_t) override {}
};

const char* AccessName(GenApi::EAccessMode mode) {
    switch (mode) {
        case GenApi::NI:
            return "NI";
        case GenApi::NA:
            return "NA";
        case GenApi::WO:
            return "WO";
        case GenApi::RO:
            return "RO";
        case GenApi::RW:
            return "RW";
        default:
            return "??";
    }
}

// One bound as text, "E" when reading it throws.
template <class Read>
std::string Bound(const char* format, Read read) {
    try {
        char text[64];
        std::snprintf(text, sizeof text, format, read());
        return text;
    } catch (const GenICam::GenericException&) {
        return "E";
    }
}

std::string IntegerRange(GenApi::IInteger* integer) {
    return Bound("%" PRId64, [&] { return integer->GetMin(); }) + ".." +
           Bound("%" PRId64, [&] { return integer->GetMax(); }) + "/" +
           Bound("%" PRId64, [&] { return integer->GetInc(); });
}

std::string FloatRange(GenApi::IFloat* floating) {
    return Bound("%.9g", [&] { return floating->GetMin(); }) + ".." +
           Bound("%.9g", [&] { return floating->GetMax(); });
}

// A register's length and its bytes in hex; long registers by length only, as in arv_dump.c.
std::string RegisterHex(GenApi::IRegister* reg) {
    const int64_t length = reg->GetLength();
    std::string text = std::to_string(length) + ":";
    if (length > kMaxHexLength)
        return text + "...";
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    reg->Get(bytes.data(), length);
    char hex[3];
    for (uint8_t byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}

void Dump(GenApi::INode* node) {
    std::string kind, value, range;
    GenApi::EAccessMode access = GenApi::NI;
    try {
        access = node->GetAccessMode();
    } catch (const GenICam::GenericException&) {
        std::printf("%s\t?\terror\t\t\n", node->GetName().c_str());
        return;
    }
    const bool readable = access == GenApi::RO || access == GenApi::RW;
    char text[64];
    try {
        if (dynamic_cast<GenApi::IEnumeration*>(node)) {
            kind = "enumeration";
            if (readable) {
                GenApi::IEnumEntry* entry = dynamic_cast<GenApi::IEnumeration*>(node)->GetCurrentEntry();
                value = entry ? entry->GetSymbolic().c_str() : "error";
            }
        } else if (auto* boolean = dynamic_cast<GenApi::IBoolean*>(node)) {
            kind = "boolean";
            if (readable)
                value = boolean->GetValue() ? "1" : "0";
        } else if (dynamic_cast<GenApi::ICommand*>(node)) {
            kind = "command";
        } else if (auto* integer = dynamic_cast<GenApi::IInteger*>(node)) {
            kind = "integer";
            if (readable) {
                if (g_ranges)
                    range = IntegerRange(integer);
                std::snprintf(text, sizeof text, "%" PRId64, integer->GetValue());
                value = text;
            }
        } else if (auto* floating = dynamic_cast<GenApi::IFloat*>(node)) {
            kind = "float";
            if (readable) {
                if (g_ranges)
                    range = FloatRange(floating);
                std::snprintf(text, sizeof text, "%.9g", floating->GetValue());
                value = text;
            }
        } else if (auto* string = dynamic_cast<GenApi::IString*>(node)) {
            kind = "string";
            if (readable)
                value = string->GetValue().c_str();
        } else if (auto* reg = dynamic_cast<GenApi::IRegister*>(node)) {
            kind = "register";
            if (readable)
                value = RegisterHex(reg);
        } else {
            kind = "other";
        }
    } catch (const GenICam::GenericException&) {
        value = "error";
    }
    for (char& c : value) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    std::printf("%s\t%s\t%s\t%s\t%s\n", node->GetName().c_str(), kind.c_str(), AccessName(access),
                value.c_str(), range.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (first < argc && !std::strcmp(argv[first], "--ranges")) {
        g_ranges = true;
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--ranges] <description.xml> [node...]\n", argv[0]);
        return 2;
    }
    const char* file = argv[first];
    PatternPort port;
    GenApi::CNodeMapRef nodeMap;
    try {
        nodeMap._LoadXMLFromFile(file);
        nodeMap._Connect(&port);
    } catch (const GenICam::GenericException& error) {
        std::fprintf(stderr, "%s: %s\n", file, error.GetDescription());
        return 1;
    }
    if (first + 1 < argc) {
        for (int i = first + 1; i < argc; ++i) {
            if (GenApi::INode* node = nodeMap._GetNode(argv[i]))
                Dump(node);
            else
                std::printf("%s\t-\tabsent\t\t\n", argv[i]);
        }
        return 0;
    }
    GenApi::INode* root = nodeMap._GetNode("Root");
    if (!root)
        return 1;
    std::vector<GenApi::INode*> stack{root};
    std::set<GenApi::INode*> seen{root};
    while (!stack.empty()) {
        GenApi::INode* node = stack.back();
        stack.pop_back();
        auto* category = dynamic_cast<GenApi::ICategory*>(node);
        if (!category) {
            Dump(node);
            continue;
        }
        GenApi::value_vector features;
        try {
            category->GetFeatures(features);
        } catch (const GenICam::GenericException&) {
            continue;
        }
        for (GenApi::IValue* feature : features) {
            if (feature && feature->GetNode() && seen.insert(feature->GetNode()).second)
                stack.push_back(feature->GetNode());
        }
    }
    return 0;
}
