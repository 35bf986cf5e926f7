#pragma once

// A device with file access for the file access tests: the files it holds, whether each may be
// read or written, the size of its transfer buffer and whether it tells file sizes. It is built
// from the engine tests' file-system device and a description written here; only this file
// knows how, so that another software device can take its place.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileDevice.h"
#include "LxGenICam.h"

namespace fileaccess_test {

struct DeviceFile {
    std::string name;
    std::string content;
    bool readable = true;
    bool writable = true;
};

struct DeviceShape {
    int64_t bufferLength = 32;
    bool fileSize = true;
    // The largest FileAccessOffset the description allows; 0: what its 32-bit register holds.
    int64_t maxOffset = 0;
};

// The port, with the faults a test may switch on.
class FaultyFileDevice : public LxTest::FileDevice {
public:
    using FileDevice::FileDevice;

    void Write(const void* buffer, int64_t address, int64_t length) override {
        uint32_t dataOperation = 0;
        if (address == kExecute && length == 4 && *static_cast<const uint32_t*>(buffer) == 1) {
            uint32_t operation = Get32(kOperationSelector);
            if (operation == kRead || operation == kWrite) {
                dataOperation = operation;
                if (onDataOperation)
                    onDataOperation();
                if (throwAfterDataOperations == 0)
                    throw GenICam::RuntimeException("The device stopped answering");
                if (throwAfterDataOperations > 0)
                    --throwAfterDataOperations;
            }
            if (operation == kClose && refuseClose) {
                operations.push_back(kClose);
                Put32(kStatus, kFailure);
                return;  // the command is done at once, with a failure
            }
        }
        FileDevice::Write(buffer, address, length);
        if (dataOperation && afterDataOperation)
            afterDataOperation(*this, dataOperation, Get32(kLength));
    }

    void Read(void* buffer, int64_t address, int64_t length) override {
        FileDevice::Read(buffer, address, length);
        // The size the device tells instead of the file's.
        if (toldFileSize >= 0 && address <= kFileSize && address + length >= kFileSize + 4) {
            const uint32_t told = static_cast<uint32_t>(toldFileSize);
            std::memcpy(static_cast<uint8_t*>(buffer) + (kFileSize - address), &told, 4);
        }
    }

    bool refuseClose = false;
    // Data operations that go through before the port throws on every further one; -1: never.
    int throwAfterDataOperations = -1;
    // Called as each read or write operation starts.
    std::function<void()> onDataOperation;
    // Called after each read or write operation with the operation and the length asked; may
    // change what the device answers.
    std::function<void(FaultyFileDevice&, uint32_t operation, uint32_t length)> afterDataOperation;
    // The file size the device tells, whatever the file holds; -1: the file's.
    int64_t toldFileSize = -1;
};

class FileAccessDevice {
public:
    explicit FileAccessDevice(std::vector<DeviceFile> files, DeviceShape shape = DeviceShape())
        : port(shape.bufferLength), m_files(std::move(files)) {
        port.files.clear();
        for (size_t i = 0; i < m_files.size(); ++i) {
            LxTest::FileDevice::File& file = port.files[static_cast<int64_t>(i)];
            file.data.assign(m_files[i].content.begin(), m_files[i].content.end());
            file.writable = m_files[i].writable;
        }
        nodeMap._LoadXMLFromString(Description(shape).c_str());
        nodeMap._Connect(&port);
        LxGenICamLib::GenParameterArrayManager::Build(&array, nodeMap._Ptr, &port);
    }

    LxGenParameterArray* Array() { return &array; }

    // The device file's content; "" for a name the device does not hold.
    std::string Content(const std::string& name) const {
        for (size_t i = 0; i < m_files.size(); ++i) {
            if (m_files[i].name == name)
                return port.Text(static_cast<int64_t>(i));
        }
        return "";
    }
    // How many bytes the device takes in the file at most.
    void LimitCapacity(const std::string& name, size_t capacity) {
        for (size_t i = 0; i < m_files.size(); ++i) {
            if (m_files[i].name == name)
                port.files[static_cast<int64_t>(i)].capacity = capacity;
        }
    }
    int Count(int operation) const {
        int count = 0;
        for (int done : port.operations)
            count += done == operation ? 1 : 0;
        return count;
    }

    FaultyFileDevice port;

private:
    // An entry test over the file selector: true for the files of those indices.
    static std::string SelectorTest(const char* name, const std::vector<size_t>& indices) {
        std::string formula;
        for (size_t index : indices)
            formula += (formula.empty() ? "" : "||") + std::string("(S=") + std::to_string(index) + ")";
        return std::string("<IntSwissKnife Name=\"") + name +
               "\"><pVariable Name=\"S\">FileSelectorReg</pVariable><Formula>" +
               (formula.empty() ? "0" : formula) + "</Formula></IntSwissKnife>\n";
    }

    static std::string IntReg(const char* name, int64_t address, const char* access, const char* extra = "") {
        return std::string("<IntReg Name=\"") + name + "\"><Address>" + std::to_string(address) +
               "</Address><Length>4</Length><AccessMode>" + access + "</AccessMode><pPort>Device</pPort>" +
               extra + "<Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>\n";
    }

    std::string Description(const DeviceShape& shape) const {
        using Device = LxTest::FileDevice;
        std::string entries;
        std::vector<size_t> readable, writable;
        for (size_t i = 0; i < m_files.size(); ++i) {
            entries += "<EnumEntry Name=\"" + m_files[i].name + "\"><Value>" + std::to_string(i) +
                       "</Value></EnumEntry>\n";
            if (m_files[i].readable)
                readable.push_back(i);
            if (m_files[i].writable)
                writable.push_back(i);
        }
        // Entries a device may list without offering them.
        entries +=
            "<EnumEntry "
            "Name=\"Unavailable\"><pIsAvailable>Zero</pIsAvailable><Value>100</Value></EnumEntry>\n"
            "<EnumEntry "
            "Name=\"Unimplemented\"><pIsImplemented>Zero</pIsImplemented><Value>101</Value></EnumEntry>\n";
        const char* selected = shape.fileSize ? "<pSelected>FileSize</pSelected>" : "";
        std::string xml =
            R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="FileAccessDevice" VendorName="Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>FileAccessControl</pFeature></Category>
  <Category Name="FileAccessControl">
    <pFeature>FileSelector</pFeature><pFeature>FileOperationSelector</pFeature>
    <pFeature>FileOperationExecute</pFeature><pFeature>FileOpenMode</pFeature>
    <pFeature>FileAccessOffset</pFeature><pFeature>FileAccessLength</pFeature>
    <pFeature>FileAccessBuffer</pFeature><pFeature>FileOperationStatus</pFeature>
    <pFeature>FileOperationResult</pFeature>)" +
            std::string(shape.fileSize ? "<pFeature>FileSize</pFeature>" : "") + R"(
  </Category>
  <Port Name="Device"/>
  <Integer Name="Zero"><Value>0</Value></Integer>
  <Enumeration Name="FileSelector">
)" + entries +
            R"(    <pValue>FileSelectorReg</pValue>
    <pSelected>FileOperationSelector</pSelected><pSelected>FileOpenMode</pSelected>
    <pSelected>FileAccessOffset</pSelected><pSelected>FileAccessLength</pSelected>
    <pSelected>FileOperationStatus</pSelected><pSelected>FileOperationResult</pSelected>
    <pSelected>FileOperationExecute</pSelected>)" +
            selected + R"(
  </Enumeration>
  <Enumeration Name="FileOperationSelector">
    <EnumEntry Name="Open"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Close"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Read"><Value>2</Value></EnumEntry>
    <EnumEntry Name="Write"><Value>3</Value></EnumEntry>
    <pValue>FileOperationSelectorReg</pValue>
  </Enumeration>
  <Command Name="FileOperationExecute"><pValue>FileOperationExecuteReg</pValue><CommandValue>1</CommandValue></Command>
  <Enumeration Name="FileOpenMode">
    <EnumEntry Name="Read"><pIsAvailable>ReadAllowed</pIsAvailable><Value>0</Value></EnumEntry>
    <EnumEntry Name="Write"><pIsAvailable>WriteAllowed</pIsAvailable><Value>1</Value></EnumEntry>
    <pValue>FileOpenModeReg</pValue>
  </Enumeration>
  <Integer Name="FileAccessLength"><pValue>FileAccessLengthReg</pValue><Min>0</Min><Max>)" +
            std::to_string(shape.bufferLength) + R"(</Max></Integer>
  <Register Name="FileAccessBuffer">
    <Address>)" +
            std::to_string(Device::kBuffer) + "</Address><Length>" + std::to_string(shape.bufferLength) +
            R"(</Length>
    <AccessMode>RW</AccessMode><pPort>Device</pPort>
  </Register>
  <Enumeration Name="FileOperationStatus">
    <EnumEntry Name="Success"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Failure"><Value>1</Value></EnumEntry>
    <EnumEntry Name="FileNotOpen"><Value>2</Value></EnumEntry>
    <pValue>FileOperationStatusReg</pValue>
  </Enumeration>
)" + SelectorTest("ReadAllowed", readable) +
            SelectorTest("WriteAllowed", writable) + IntReg("FileSelectorReg", Device::kFileSelector, "RW") +
            IntReg("FileOperationSelectorReg", Device::kOperationSelector, "RW") +
            IntReg("FileOperationExecuteReg", Device::kExecute, "RW", "<Cachable>NoCache</Cachable>") +
            IntReg("FileOpenModeReg", Device::kOpenMode, "RW") +
            (shape.maxOffset > 0 ? "<Integer Name=\"FileAccessOffset\"><pValue>FileAccessOffsetReg</pValue>"
                                   "<Min>0</Min><Max>" +
                                       std::to_string(shape.maxOffset) + "</Max></Integer>\n" +
                                       IntReg("FileAccessOffsetReg", Device::kOffset, "RW")
                                 : IntReg("FileAccessOffset", Device::kOffset, "RW")) +
            IntReg("FileAccessLengthReg", Device::kLength, "RW") +
            IntReg("FileOperationStatusReg", Device::kStatus, "RO", "<Cachable>NoCache</Cachable>") +
            IntReg("FileOperationResult", Device::kResult, "RO", "<Cachable>NoCache</Cachable>") +
            (shape.fileSize ? IntReg("FileSize", Device::kFileSize, "RO", "<Cachable>NoCache</Cachable>")
                            : std::string()) +
            "</RegisterDescription>\n";
        return xml;
    }

    std::vector<DeviceFile> m_files;
    GenApi::CNodeMapRef nodeMap;
    LxGenParameterArray array;
};

}  // namespace fileaccess_test
