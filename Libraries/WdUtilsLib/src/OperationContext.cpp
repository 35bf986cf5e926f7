#include "WdUtilsLib/OperationContext.h"

#include <stdexcept>

#include "LxResultCodes.h"
#include "WdUtilsLib/IRegisterMap.h"
#include "WdUtilsLib/MemoryRegister.h"
#include "WdUtilsLib/RegisterValue.h"

namespace WdUtilsLib {
namespace Device {

OperationContext::OperationContext(MemoryRegister& reg, std::vector<uint8_t>& bytes, Access access,
                                   Stage stage)
    : m_register(reg), m_bytes(bytes), m_access(access), m_stage(stage) {}

uint64_t OperationContext::GetInteger() const {
    return RegisterValue::GetInteger(m_bytes, m_register.IsBigEndian());
}

int64_t OperationContext::GetSignedInteger() const {
    return RegisterValue::GetSignedInteger(m_bytes, m_register.IsBigEndian());
}

void OperationContext::SetInteger(uint64_t value) {
    RegisterValue::SetInteger(m_bytes, value, m_register.IsBigEndian());
}

double OperationContext::GetFloat() const {
    return RegisterValue::GetFloat(m_bytes, m_register.IsBigEndian());
}

void OperationContext::SetFloat(double value) {
    RegisterValue::SetFloat(m_bytes, value, m_register.IsBigEndian());
}

std::string OperationContext::GetString() const {
    return RegisterValue::GetString(m_bytes);
}

void OperationContext::SetString(const std::string& text) {
    RegisterValue::SetString(m_bytes, text);
}

IRegister* OperationContext::Find(const std::string& name) const {
    IRegisterMap* map = m_register.GetRegisterMap();
    return map ? map->GetByName(name) : nullptr;
}

MemoryRegister& OperationContext::Register(const std::string& name) const {
    MemoryRegister* found = dynamic_cast<MemoryRegister*>(Find(name));
    if (!found)
        throw std::invalid_argument("No memory register " + name + " beside register " +
                                    m_register.GetName());
    return *found;
}

uint64_t OperationContext::GetInteger(const std::string& name) const {
    return Register(name).GetInteger();
}

void OperationContext::SetInteger(const std::string& name, uint64_t value) const {
    Register(name).SetInteger(value);
}

double OperationContext::GetFloat(const std::string& name) const {
    return Register(name).GetFloat();
}

void OperationContext::SetFloat(const std::string& name, double value) const {
    Register(name).SetFloat(value);
}

std::string OperationContext::GetString(const std::string& name) const {
    return Register(name).GetString();
}

void OperationContext::SetString(const std::string& name, const std::string& text) const {
    Register(name).SetString(text);
}

QoUtilsLib::Result OperationContext::Refuse(const std::string& reason) {
    return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "%s", reason.c_str());
}

}  // namespace Device
}  // namespace WdUtilsLib
