#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace WdUtilsLib {
namespace Device {

class IRegister;
class MemoryRegister;

// What an operation object sees of the access it runs in: which access and when, the register's
// bytes as this access has them (a write's proposed bytes before they are stored), and the other
// registers of the same register map.
class LX_EXPORT OperationContext {
public:
    enum class Access { Read, Write };
    enum class Stage { Before, After };

    OperationContext(MemoryRegister& reg, std::vector<uint8_t>& bytes, Access access, Stage stage);

    Access GetAccess() const { return m_access; }
    Stage GetStage() const { return m_stage; }
    bool IsRead() const { return m_access == Access::Read; }
    bool IsWrite() const { return m_access == Access::Write; }
    MemoryRegister& GetRegister() const { return m_register; }

    // The bytes of this access; what an operation leaves here is what the read hands out or the
    // write stores.
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    uint64_t GetInteger() const;
    int64_t GetSignedInteger() const;
    void SetInteger(uint64_t value);
    double GetFloat() const;
    void SetFloat(double value);
    std::string GetString() const;
    void SetString(const std::string& text);

    // Another register of the same map, or null (also for a register not in a map).
    IRegister* Find(const std::string& name) const;
    // Another memory register of the same map; throws std::invalid_argument when there is none,
    // which refuses the access with that text.
    MemoryRegister& Register(const std::string& name) const;
    // Values of other registers, read and written as the device (no operation runs).
    uint64_t GetInteger(const std::string& name) const;
    void SetInteger(const std::string& name, uint64_t value) const;
    double GetFloat(const std::string& name) const;
    void SetFloat(const std::string& name, double value) const;
    std::string GetString(const std::string& name) const;
    void SetString(const std::string& name, const std::string& text) const;

    // The result that refuses an access, with the reason.
    static QoUtilsLib::Result Refuse(const std::string& reason);

private:
    MemoryRegister& m_register;
    std::vector<uint8_t>& m_bytes;
    const Access m_access;
    const Stage m_stage;
};

}  // namespace Device
}  // namespace WdUtilsLib
