#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LxGenICam.h"

namespace LxDevicesLib {

// The built-in software camera: a software-defined device with the usual standard features, whose
// device side (computed values, user sets, files) is written as operation objects. Any program can
// run on it without a camera.
class SoftwareCamera {
public:
    SoftwareCamera() = default;
    SoftwareCamera(const SoftwareCamera&) = delete;
    SoftwareCamera& operator=(const SoftwareCamera&) = delete;

    // Builds the device; GENERIC_ERROR with the reason when the description does not come out.
    LxResult Create();
    LxGenParameterArray* Parameters() const { return m_device.GetParameterArray(); }
    GenApi::INodeMap* NodeMap() const { return m_device.GetNodeMap()->_Ptr; }
    GenApi::IPort* Port() const { return m_device.GetPort(); }
    // The description the factory wrote.
    const std::string& Description() const { return m_description; }

    // What the device keeps beside its registers; the operation objects reach it by pointer.
    struct UserSet {
        std::map<std::string, std::vector<uint8_t>> registers;  // register name: bytes
        std::map<int64_t, double> gains;
    };
    struct File {
        std::vector<uint8_t> data;
        bool writable = false;
        bool open = false;
        int64_t mode = 0;
    };
    struct State {
        std::map<int64_t, UserSet> userSets;  // by UserSetSelector value
        std::map<int64_t, File> files;        // by FileSelector value
        std::map<int64_t, double> gains;      // by GainSelector value
    };

private:
    // Destroyed after the device, whose operations point to it.
    State m_state;
    std::string m_description;
    LxGenICamLib::MemoryRegisterFactory m_registers;
    LxGenICamLib::DynamicDevice m_device;
};

}  // namespace LxDevicesLib
