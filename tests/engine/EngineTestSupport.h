#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "GenApi/GenApi.h"
#include "TestPorts.h"

namespace GenICam {
// Failed expectations show texts as texts, not as lists of characters.
inline void PrintTo(const gcstring& text, std::ostream* out) {
    *out << '"' << static_cast<const std::string&>(text) << '"';
}
}  // namespace GenICam

namespace LxTest {

constexpr const char* kSchema10 = "http://www.genicam.org/GenApi/Version_1_0";
constexpr const char* kSchema11 = "http://www.genicam.org/GenApi/Version_1_1";

// A complete description around a body of nodes; the Port "Device" comes first so the body
// starts on line 5.
inline std::string Describe(const std::string& body, const char* nameSpace = kSchema11) {
    std::string minor = std::string(nameSpace) == kSchema10 ? "0" : "1";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<RegisterDescription ModelName=\"Test\" VendorName=\"Lx\" StandardNameSpace=\"None\" "
           "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"" +
           minor +
           "\" SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\" "
           "ProductGuid=\"7a0e2c2e-0000-4000-8000-000000000001\" "
           "VersionGuid=\"7a0e2c2e-0000-4000-8000-000000000002\" xmlns=\"" +
           nameSpace +
           "\">\n"
           "<Port Name=\"Device\"/>\n"
           "<Category Name=\"Root\"/>\n" +
           body + "\n</RegisterDescription>\n";
}

// A register node for tables of cases: kind, name, address, length and further elements.
inline std::string Reg(const char* kind, const char* name, int64_t address, int64_t length,
                       const std::string& extra = "", const char* access = "RW") {
    return std::string("<") + kind + " Name=\"" + name + "\"><Address>" + std::to_string(address) +
           "</Address><Length>" + std::to_string(length) + "</Length><AccessMode>" + access +
           "</AccessMode><pPort>Device</pPort>" + extra + "</" + kind + ">\n";
}

// A node map loaded from a body of nodes and connected to a memory port.
template <class Port>
class BasicDevice {
public:
    explicit BasicDevice(const std::string& body, const char* nameSpace = kSchema11) {
        ref._LoadXMLFromString(Describe(body, nameSpace));
        if (!ref._Connect(&port))
            throw std::runtime_error("the description has no port to connect");
    }
    BasicDevice(const BasicDevice&) = delete;
    BasicDevice& operator=(const BasicDevice&) = delete;

    GenApi::INode& Node(const char* name) { return Get<GenApi::INode>(name); }

    // The node of that name as interface T; a missing node or interface fails the test.
    template <class T>
    T& Get(const char* name) {
        GenApi::INode* node = ref._GetNode(name);
        if (!node)
            throw std::runtime_error(std::string("no node '") + name + "'");
        T* typed = dynamic_cast<T*>(node);
        if (!typed)
            throw std::runtime_error(std::string("node '") + name + "' lacks the interface");
        return *typed;
    }

    GenApi::CNodeMapRef ref;
    Port port;
};

using Device = BasicDevice<MemoryPort>;

// Records the names of the nodes whose callbacks fire.
struct Recorder {
    void OnChange(GenApi::INode* node) { names.push_back(node->GetName()); }
    std::vector<std::string> Sorted() const {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    std::vector<std::string> names;
};

// Stores the low `length` bytes of a value at an address, in either byte order.
inline void PutBytes(MemoryPort& port, int64_t address, uint64_t value, int length, bool bigEndian) {
    for (int i = 0; i < length; ++i) {
        int shift = 8 * (bigEndian ? length - 1 - i : i);
        port.memory[static_cast<size_t>(address + i)] = static_cast<uint8_t>(value >> shift);
    }
}

inline uint64_t GetBytes(const MemoryPort& port, int64_t address, int length, bool bigEndian) {
    uint64_t value = 0;
    for (int i = 0; i < length; ++i) {
        int shift = 8 * (bigEndian ? length - 1 - i : i);
        value |= uint64_t(port.memory[static_cast<size_t>(address + i)]) << shift;
    }
    return value;
}

// The description of the exception of type E that the call raises; a test failure when the
// call raises nothing or another type.
template <class E, class Call>
std::string Raised(Call&& call) {
    try {
        call();
    } catch (const GenICam::GenericException& e) {
        if constexpr (std::is_same_v<E, GenICam::GenericException>)
            return e.GetDescription();
        else if (dynamic_cast<const E*>(&e))
            return e.GetDescription();
        ADD_FAILURE() << "expected another exception type, got " << e.GetType() << ": " << e.GetDescription();
        return std::string();
    }
    ADD_FAILURE() << "no exception raised";
    return std::string();
}

// The description of the load error, or a test failure when the description loads.
inline std::string LoadError(const std::string& xml) {
    return Raised<GenICam::GenericException>([&] {
        GenApi::CNodeMapRef ref;
        ref._LoadXMLFromString(xml);
    });
}

}  // namespace LxTest
