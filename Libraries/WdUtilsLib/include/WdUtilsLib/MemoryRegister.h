#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LxExport.h"
#include "WdUtilsLib/IOpsBuilder.h"
#include "WdUtilsLib/IOpsEnumBuilder.h"
#include "WdUtilsLib/IRegisterFloating.h"

namespace WdUtilsLib {
namespace Device {

class IErrorHandler;
class OperationContext;

// A register of a software device: it holds its bytes (zero at first) and runs its operation
// objects at each access through Read and Write.
//
// A read runs the first operations, which may compute the bytes, hands the bytes out, then runs the
// second ones. A write runs the first operations on the proposed bytes (they may adjust or refuse
// them), stores the bytes, then runs the second operations and the operations of the enumeration
// entry whose value the register now holds. A refused write leaves the register as it was; an
// operation that throws refuses the access with the exception's text. Refusals go to the error
// handler, if any.
//
// Registers made for one device share one recursive lock, held for every access and every
// operation, so that an operation sees and changes the device's registers as one.
class LX_EXPORT MemoryRegister : public IRegisterFloating, public IOpsBuilder, public IOpsEnumBuilder {
public:
    using DeviceLock = std::shared_ptr<std::recursive_mutex>;

    MemoryRegister(const std::string& name, uint32_t length, IErrorHandler* errorHandler = nullptr,
                   DeviceLock deviceLock = nullptr, bool bigEndian = false);
    ~MemoryRegister() override;
    MemoryRegister(const MemoryRegister&) = delete;
    MemoryRegister& operator=(const MemoryRegister&) = delete;

    std::string GetName() const override { return m_name; }
    uint32_t GetAddress() const override { return m_address; }
    uint64_t GetLength() const override { return m_length; }
    bool IsReadable() const override { return m_readable; }
    bool IsWritable() const override { return m_writable; }
    std::string GetAccessString() const override;
    // Readable and writable at first.
    void SetAccess(bool readable, bool writable);

    QoUtilsLib::Result Read(void* buffer, uint32_t length, uint32_t offset) override;
    QoUtilsLib::Result Write(const void* buffer, uint32_t length, uint32_t offset) override;
    void SetAddress(uint32_t address) override { m_address = address; }
    void SetRegisterMap(IRegisterMap* map) override { m_map = map; }
    IRegisterMap* GetRegisterMap() const { return m_map; }

    QoUtilsLib::Result AddOperationA(IOperation* operation) override;
    QoUtilsLib::Result AddOperationB(IOperation* operation) override;
    // Runs with the first operations.
    QoUtilsLib::Result AddOperation(IOperation* operation) override;
    QoUtilsLib::Result AddEntry(EnumEntry* entry) override;
    size_t GetEntryCount() const;
    const EnumEntry* GetEntry(size_t index) const;

    // The device's own access: no access check, no operation run.
    std::vector<uint8_t> GetBytes() const;
    void SetBytes(const std::vector<uint8_t>& bytes);  // throws std::invalid_argument on a wrong length
    uint64_t GetInteger() const;
    int64_t GetSignedInteger() const;
    void SetInteger(uint64_t value);
    double GetFloat() const;
    void SetFloat(double value);
    std::string GetString() const;
    void SetString(const std::string& text);
    bool IsBigEndian() const { return m_bigEndian; }

private:
    using Operations = std::vector<std::unique_ptr<IOperation>>;
    QoUtilsLib::Result Take(Operations& list, IOperation* operation);
    // Runs one operation; what it throws becomes its refusal.
    QoUtilsLib::Result RunOne(IOperation& operation, OperationContext& context);
    // Runs the operations in order; the first refusal ends the run.
    QoUtilsLib::Result Run(const Operations& list, OperationContext& context);
    QoUtilsLib::Result RunEntryOperations(OperationContext& context);
    QoUtilsLib::Result Report(QoUtilsLib::Result error) const;
    QoUtilsLib::Result CheckRange(const char* what, uint32_t length, uint32_t offset) const;

    const std::string m_name;
    const uint32_t m_length;
    const bool m_bigEndian;
    IErrorHandler* const m_errorHandler;
    const DeviceLock m_lock;
    std::atomic<uint32_t> m_address{0};
    std::atomic<bool> m_readable{true};
    std::atomic<bool> m_writable{true};
    std::atomic<IRegisterMap*> m_map{nullptr};
    // The register's bytes, once made (under the lock).
    std::vector<uint8_t>& Bytes() const;
    mutable std::vector<uint8_t> m_bytes;
    Operations m_before;
    Operations m_after;
    std::vector<std::unique_ptr<EnumEntry>> m_entries;
};

}  // namespace Device
}  // namespace WdUtilsLib
