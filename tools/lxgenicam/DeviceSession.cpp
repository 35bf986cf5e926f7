#include "DeviceSession.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "LxGev.h"
#include "SerialDevice.h"
#include "SoftwareCamera.h"

namespace LxTool {

void MemoryDevicePort::Read(void* buffer, int64_t address, int64_t length) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int64_t i = 0; i < length; ++i) {
        const int64_t at = address + i;
        auto found = m_written.find(at);
        if (found != m_written.end())
            bytes[i] = found->second;
        else
            bytes[i] =
                at >= 0 && static_cast<uint64_t>(at) < m_image.size() ? m_image[static_cast<size_t>(at)] : 0;
    }
}

void MemoryDevicePort::Write(const void* buffer, int64_t address, int64_t length) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (int64_t i = 0; i < length; ++i)
        m_written[address + i] = bytes[i];
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

namespace {

bool IsLocation(const std::string& text) {
    std::string lower;
    for (char c : text.substr(0, 6))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.compare(0, 6, "local:") == 0 || lower.compare(0, 5, "http:") == 0 ||
           lower.compare(0, 6, "https:") == 0 || lower.compare(0, 5, "file:") == 0;
}

// Reads what a location points to, as retrieved: files directly, device memory and HTTP through
// the factory.
bool RetrieveDescription(const std::string& location, GenApi::IPort* port, std::vector<uint8_t>& bytes) {
    LxGenICamLib::XMLLocationURL url;
    if (!url.Parse(location).IsOK()) {
        std::cerr << "lxgenicam: cannot parse the location " << location << '\n';
        return false;
    }
    if (url.type == LxGenICamLib::XMLLocationURL::FILE) {
        if (ReadFile(url.fileName, bytes))
            return true;
        std::cerr << "lxgenicam: cannot read " << url.fileName << ": " << std::strerror(errno) << '\n';
        return false;
    }
    char temporary[] = "/tmp/lxgenicam-xml-XXXXXX";
    const int fd = mkstemp(temporary);
    if (fd < 0) {
        std::cerr << "lxgenicam: cannot make a temporary file: " << std::strerror(errno) << '\n';
        return false;
    }
    close(fd);
    LxGenICamLib::NodeMapFactory factory;
    QoUtilsLib::Result result = factory.SaveToFile(location, temporary, port, true);
    const bool read = result.IsOK() && ReadFile(temporary, bytes);
    std::remove(temporary);
    if (!read)
        std::cerr << "lxgenicam: cannot retrieve " << location << ": "
                  << (result.GetMessage() ? result.GetMessage() : "read failed") << '\n';
    return read;
}

// A description whose registers live in memory.
class MemoryDevice : public Device {
public:
    ~MemoryDevice() override {
        // The node map goes first; the array then touches nothing of it.
        m_nodeMap.reset();
        LxGenICamLib::GenParameterArrayManager::Clear(&m_parameters);
    }

    bool Open(const DeviceOptions& options) {
        if (!options.memory.empty()) {
            std::vector<uint8_t> image;
            if (!ReadFile(options.memory, image)) {
                std::cerr << "lxgenicam: cannot read the memory image " << options.memory << ": "
                          << std::strerror(errno) << '\n';
                return false;
            }
            m_port.SetImage(std::move(image));
        }
        m_location = IsLocation(options.xml) ? options.xml : "file:" + options.xml;
        LxGenICamLib::NodeMapFactory factory;
        m_nodeMap.reset(factory.CreateURL(m_location, &m_port, true));
        if (!m_nodeMap) {
            std::cerr << "lxgenicam: cannot load the description " << options.xml
                      << " (set LXGENICAM_LOG_LEVEL=info for details)\n";
            return false;
        }
        LxGenICamLib::GenParameterArrayManager::Build(&m_parameters, m_nodeMap->_Ptr, &m_port);
        return true;
    }

    LxGenParameterArray& Parameters() override { return m_parameters; }
    GenApi::INodeMap* NodeMap() override { return m_nodeMap->_Ptr; }
    bool Description(std::vector<uint8_t>& bytes) override {
        return RetrieveDescription(m_location, &m_port, bytes);
    }

private:
    MemoryDevicePort m_port;
    std::string m_location;
    std::unique_ptr<GenApi::CNodeMapRef> m_nodeMap;
    LxGenParameterArray m_parameters;
};

// A GigE Vision device: the port with the control privilege, its description and parameter array.
class GevDevice : public Device {
public:
    bool Open(const std::string& address) {
        const LxResult result = m_device.Open(LxString(address.c_str()));
        if (!result.IsOK()) {
            std::cerr << "lxgenicam: cannot open the GigE Vision device " << address << ": "
                      << result.GetDescription().str() << '\n';
            return false;
        }
        return true;
    }
    LxGenParameterArray& Parameters() override { return *m_device.GetParameters(); }
    GenApi::INodeMap* NodeMap() override { return m_device.GetNodeMap()->_Ptr; }
    bool Description(std::vector<uint8_t>& bytes) override {
        return RetrieveDescription(m_device.GetXMLLocation().str(), m_device.GetPort(), bytes);
    }
    // Asks the port, which sends nothing: the node map may still hold values of before.
    bool Usable() override {
        const LxResult state = m_device.GetPort()->CheckDevice();
        if (state.IsOK())
            return true;
        std::cerr << "lxgenicam: " << state.GetDescription().str() << '\n';
        return false;
    }
    bool TransferFailed() override {
        LxGevPort& port = *m_device.GetPort();
        const bool failed = !port.GetLastError().IsOK();
        port.ResetLastError();
        return failed;
    }

private:
    LxGevDevice m_device;
};

// The built-in software camera.
class SoftwareDevice : public Device {
public:
    bool Open() {
        std::string why;
        if (m_camera.Create(why))
            return true;
        std::cerr << "lxgenicam: " << why << '\n';
        return false;
    }
    LxGenParameterArray& Parameters() override { return *m_camera.Parameters(); }
    GenApi::INodeMap* NodeMap() override { return m_camera.NodeMap(); }
    bool Description(std::vector<uint8_t>& bytes) override {
        bytes.assign(m_camera.Description().begin(), m_camera.Description().end());
        return true;
    }

private:
    SoftwareCamera m_camera;
};

}  // namespace

Session::~Session() = default;

Device* Session::OpenDevice() {
    if (m_tried)
        return m_device && m_device->Usable() ? m_device.get() : nullptr;
    m_tried = true;
    if (!m_options.serial.empty()) {
        auto device = std::make_unique<SerialDevice>();
        if (device->Open(m_options.serial))
            m_device = std::move(device);
        return m_device.get();
    }
    if (!m_options.gev.empty()) {
        auto device = std::make_unique<GevDevice>();
        if (!device->Open(m_options.gev))
            return nullptr;
        m_device = std::move(device);
        return m_device.get();
    }
    if (m_options.xml.empty()) {
        auto device = std::make_unique<SoftwareDevice>();
        if (!device->Open())
            return nullptr;
        m_device = std::move(device);
        return m_device.get();
    }
    auto device = std::make_unique<MemoryDevice>();
    if (!device->Open(m_options))
        return nullptr;
    m_device = std::move(device);
    return m_device.get();
}

const char* KindName(const LxGenParameter& parameter) {
    LxGenType type = LxGenTypeUndefined;
    parameter.GetType(type);
    switch (type) {
        case LxGenTypeInteger:
            return "integer";
        case LxGenTypeEnum:
            return "enumeration";
        case LxGenTypeBoolean:
            return "boolean";
        case LxGenTypeString:
            return "string";
        case LxGenTypeCommand:
            return "command";
        case LxGenTypeFloat:
            return "float";
        case LxGenTypeRegister:
            return "register";
        default:
            return "unknown";
    }
}

const char* AccessName(const LxGenParameter& parameter) {
    if (!parameter.IsImplemented())
        return "NI";
    if (!parameter.IsAvailable())
        return "NA";
    bool readable = parameter.IsReadable();
    bool writable = parameter.IsWritable();
    return readable && writable ? "RW" : readable ? "RO" : writable ? "WO" : "NA";
}

}  // namespace LxTool
