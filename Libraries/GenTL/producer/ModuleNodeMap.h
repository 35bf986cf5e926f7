#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LxGenICam.h"

namespace LxSoftProducer {

// One feature of a module's own node map: a text or a number the producer works out at every
// read, or a choice of entries the consumer writes (the producer hears each write).
struct ModuleFeature {
    enum class Kind { Text, Integer, Choice };
    Kind kind = Kind::Text;
    std::string name;
    std::string toolTip;
    std::function<std::string()> text;
    std::function<int64_t()> integer;
    std::vector<std::pair<std::string, int64_t>> entries;
    std::function<void(int64_t)> chosen;

    static ModuleFeature Text(std::string name, std::string toolTip, std::function<std::string()> text);
    static ModuleFeature Integer(std::string name, std::string toolTip, std::function<int64_t()> integer);
    static ModuleFeature Choice(std::string name, std::string toolTip,
                                std::vector<std::pair<std::string, int64_t>> entries,
                                std::function<void(int64_t)> chosen);
};

// The node map a module (system, interface, device, data stream) describes itself with: a
// software-defined device made from the features, whose port and description the module's GenTL
// port serves.
class ModuleNodeMap {
public:
    ModuleNodeMap() = default;
    ModuleNodeMap(const ModuleNodeMap&) = delete;
    ModuleNodeMap& operator=(const ModuleNodeMap&) = delete;

    // The features go into one category; false with the reason when the description does not
    // come out.
    bool Create(const std::string& model, const std::string& category,
                const std::vector<ModuleFeature>& features, std::string& error);
    GenApi::IPort* Port() const { return m_device.GetPort(); }
    const std::string& Description() const { return m_description; }

private:
    std::string m_description;
    LxGenICamLib::MemoryRegisterFactory m_registers;
    LxGenICamLib::DynamicDevice m_device;
};

}  // namespace LxSoftProducer
