#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"
#include "TestPorts.h"

namespace LxTest {

// A device with the standard file access features over registers, and the port that carries
// out the file operations when FileOperationExecute is written.
class FileDevice : public MemoryPort {
public:
    enum Address : int64_t {
        kFileSelector = 0x1000,
        kOperationSelector = 0x1004,
        kExecute = 0x1008,
        kOpenMode = 0x100C,
        kOffset = 0x1010,
        kLength = 0x1014,
        kStatus = 0x1018,
        kResult = 0x101C,
        kFileSize = 0x1020,
        kBuffer = 0x2000,
    };
    enum Operation { kOpen = 0, kClose = 1, kRead = 2, kWrite = 3 };
    enum OpenMode { kModeRead = 0, kModeWrite = 1, kModeReadWrite = 2 };
    enum Status { kSuccess = 0, kFailure = 1, kFileNotOpen = 2, kUnknownStatus = 9 };

    struct File {
        std::vector<uint8_t> data;
        bool writable = true;
        size_t capacity = 1 << 20;
        bool open = false;
        int mode = kModeRead;
    };

    // Files by FileSelector value: 0 "UserFile", 1 "ReadOnlyFile" (refuses to open for writing),
    // 2 "Hidden" (an entry that is not available).
    explicit FileDevice(int64_t bufferLength) : bufferLength(bufferLength) {
        files[0] = File();
        files[1] = File();
        files[1].writable = false;
        files[1].data.assign(50, 0);
        for (size_t i = 0; i < files[1].data.size(); ++i)
            files[1].data[i] = static_cast<uint8_t>('a' + i % 26);
        files[2] = File();
    }

    void Write(const void* buffer, int64_t address, int64_t length) override {
        MemoryPort::Write(buffer, address, length);
        if (address == kBuffer) {
            const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
            bufferWrites.emplace_back(bytes, bytes + length);
        }
        if (address <= kExecute && address + length >= kExecute + 4 && Get32(kExecute) == 1) {
            Execute();
            // The command reads back as busy busyReads times, then clears.
            if (busyReads == 0)
                Put32(kExecute, 0);
            else
                busyLeft = busyReads;
        }
    }

    void Read(void* buffer, int64_t address, int64_t length) override {
        if (address <= kExecute && address + length > kExecute) {
            ++executeReads;
            if (busyLeft > 0)
                --busyLeft;
            else
                Put32(kExecute, 0);
        }
        if (address <= kFileSize && address + length > kFileSize) {
            auto found = files.find(Get32(kFileSelector));
            Put32(kFileSize, found == files.end() ? 0 : static_cast<uint32_t>(found->second.data.size()));
        }
        MemoryPort::Read(buffer, address, length);
    }

    std::string Text(int64_t selector) const {
        const std::vector<uint8_t>& data = files.at(selector).data;
        return std::string(data.begin(), data.end());
    }

    std::map<int64_t, File> files;
    int64_t bufferLength;
    // Operations carried out, in order.
    std::vector<int> operations;
    // Data operations (Read, Write) that succeed before every further one fails; -1: no limit.
    int dataOperationsBeforeFailure = -1;
    // The status to report for an operation made to fail.
    uint32_t failureStatus = kFailure;
    // Bytes a read or write reports beyond those it moved.
    uint32_t claimsExtra = 0;
    int busyReads = 0;
    int executeReads = 0;
    // The bytes of every write to the file access buffer, in order.
    std::vector<std::vector<uint8_t>> bufferWrites;

private:
    void Finish(uint32_t status, uint32_t result = 0) {
        Put32(kStatus, status);
        Put32(kResult, result);
    }

    void Execute() {
        int operation = static_cast<int>(Get32(kOperationSelector));
        operations.push_back(operation);
        auto found = files.find(Get32(kFileSelector));
        if (found == files.end())
            return Finish(kFailure);
        File& file = found->second;
        uint32_t mode = Get32(kOpenMode);
        uint64_t offset = Get32(kOffset);
        uint64_t length = Get32(kLength);
        switch (operation) {
            case kOpen:
                if (file.open || ((mode == kModeWrite || mode == kModeReadWrite) && !file.writable))
                    return Finish(kFailure);
                file.open = true;
                file.mode = static_cast<int>(mode);
                if (mode == kModeWrite)
                    file.data.clear();
                return Finish(kSuccess);
            case kClose:
                if (!file.open)
                    return Finish(kFileNotOpen);
                file.open = false;
                return Finish(kSuccess);
            case kRead:
            case kWrite: {
                if (!file.open)
                    return Finish(kFileNotOpen);
                bool reading = operation == kRead;
                if ((reading && file.mode == kModeWrite) || (!reading && file.mode == kModeRead) ||
                    length > static_cast<uint64_t>(bufferLength))
                    return Finish(kFailure);
                if (dataOperationsBeforeFailure == 0)
                    return Finish(failureStatus);
                if (dataOperationsBeforeFailure > 0)
                    --dataOperationsBeforeFailure;
                uint8_t* window = memory.data() + kBuffer;
                if (reading) {
                    uint64_t count =
                        offset >= file.data.size() ? 0 : std::min(length, file.data.size() - offset);
                    if (count > 0)  // an empty file has no data to point at
                        std::memcpy(window, file.data.data() + offset, count);
                    return Finish(kSuccess, static_cast<uint32_t>(count) + claimsExtra);
                }
                uint64_t count = offset >= file.capacity ? 0 : std::min(length, file.capacity - offset);
                if (file.data.size() < offset + count)
                    file.data.resize(offset + count);
                if (count > 0)
                    std::memcpy(file.data.data() + offset, window, count);
                return Finish(kSuccess, static_cast<uint32_t>(count) + claimsExtra);
            }
            default:
                return Finish(kFailure);
        }
    }

    int busyLeft = 0;
};

// The description of that device; the buffer length and FileAccessLength's maximum are filled in.
inline std::string FileDeviceXml(int64_t bufferLength, int64_t maxAccessLength = 0x7FFFFFFF) {
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="FileDevice" VendorName="Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>FileAccessControl</pFeature></Category>
  <Category Name="FileAccessControl">
    <pFeature>FileSelector</pFeature>
    <pFeature>FileOperationSelector</pFeature>
    <pFeature>FileOperationExecute</pFeature>
    <pFeature>FileOpenMode</pFeature>
    <pFeature>FileAccessOffset</pFeature>
    <pFeature>FileAccessLength</pFeature>
    <pFeature>FileAccessBuffer</pFeature>
    <pFeature>FileOperationStatus</pFeature>
    <pFeature>FileOperationResult</pFeature>
    <pFeature>FileSize</pFeature>
  </Category>
  <Port Name="Device"/>

  <Integer Name="HiddenAvailable"><Value>0</Value></Integer>
  <Enumeration Name="FileSelector">
    <EnumEntry Name="UserFile"><Value>0</Value></EnumEntry>
    <EnumEntry Name="ReadOnlyFile"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Hidden"><pIsAvailable>HiddenAvailable</pIsAvailable><Value>2</Value></EnumEntry>
    <pValue>FileSelectorReg</pValue>
    <pSelected>FileOperationSelector</pSelected>
    <pSelected>FileOpenMode</pSelected>
    <pSelected>FileAccessOffset</pSelected>
    <pSelected>FileAccessLength</pSelected>
    <pSelected>FileOperationStatus</pSelected>
    <pSelected>FileOperationResult</pSelected>
    <pSelected>FileSize</pSelected>
    <pSelected>FileOperationExecute</pSelected>
  </Enumeration>
  <IntReg Name="FileSelectorReg">
    <Address>0x1000</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </IntReg>

  <Enumeration Name="FileOperationSelector">
    <EnumEntry Name="Open"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Close"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Read"><Value>2</Value></EnumEntry>
    <EnumEntry Name="Write"><Value>3</Value></EnumEntry>
    <pValue>FileOperationSelectorReg</pValue>
    <pSelected>FileAccessOffset</pSelected>
    <pSelected>FileAccessLength</pSelected>
    <pSelected>FileOperationStatus</pSelected>
    <pSelected>FileOperationResult</pSelected>
    <pSelected>FileOperationExecute</pSelected>
  </Enumeration>
  <IntReg Name="FileOperationSelectorReg">
    <Address>0x1004</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </IntReg>

  <Command Name="FileOperationExecute">
    <pValue>FileOperationExecuteReg</pValue>
    <CommandValue>1</CommandValue>
  </Command>
  <IntReg Name="FileOperationExecuteReg">
    <Address>0x1008</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </IntReg>

  <Enumeration Name="FileOpenMode">
    <EnumEntry Name="Read"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Write"><Value>1</Value></EnumEntry>
    <EnumEntry Name="ReadWrite"><Value>2</Value></EnumEntry>
    <pValue>FileOpenModeReg</pValue>
  </Enumeration>
  <IntReg Name="FileOpenModeReg">
    <Address>0x100C</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </IntReg>

  <IntReg Name="FileAccessOffset">
    <Address>0x1010</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </IntReg>
  <Integer Name="FileAccessLength">
    <pValue>FileAccessLengthReg</pValue><Min>0</Min><Max>@MAXLENGTH@</Max>
  </Integer>
  <IntReg Name="FileAccessLengthReg">
    <Address>0x1014</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </IntReg>
  <Register Name="FileAccessBuffer">
    <Address>0x2000</Address><Length>@BUFFERLENGTH@</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  </Register>

  <Enumeration Name="FileOperationStatus">
    <EnumEntry Name="Success"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Failure"><Value>1</Value></EnumEntry>
    <EnumEntry Name="FileNotOpen"><Value>2</Value></EnumEntry>
    <pValue>FileOperationStatusReg</pValue>
  </Enumeration>
  <IntReg Name="FileOperationStatusReg">
    <Address>0x1018</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </IntReg>
  <IntReg Name="FileOperationResult">
    <Address>0x101C</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </IntReg>
  <IntReg Name="FileSize">
    <Address>0x1020</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </IntReg>
</RegisterDescription>
)";
    auto replace = [&xml](const std::string& from, const std::string& to) {
        xml.replace(xml.find(from), from.size(), to);
    };
    replace("@BUFFERLENGTH@", std::to_string(bufferLength));
    replace("@MAXLENGTH@", std::to_string(maxAccessLength));
    return xml;
}

}  // namespace LxTest
