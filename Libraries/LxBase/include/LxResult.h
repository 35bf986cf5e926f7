#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxResultCodes.h"
#include "LxString.h"

// Result of every public operation: a code (0 is OK), an optional second code and a description.
class LX_EXPORT LxResult {
public:
    LxResult() = default;
    LxResult(int32_t code) : m_code(code) {}
    LxResult(int32_t code, const LxString& description) : m_code(code), m_description(description) {}
    LxResult(int32_t code, int32_t secondCode) : m_code(code), m_secondCode(secondCode) {}
    LxResult(int32_t code, int32_t secondCode, const LxString& description)
        : m_code(code), m_secondCode(secondCode), m_description(description) {}
    LxResult(const LxResult&) = default;
    LxResult& operator=(const LxResult&) = default;
    virtual ~LxResult() = default;

    bool IsOK() const { return m_code == LxResultCode::OK; }
    int32_t GetCode() const { return m_code; }
    int32_t GetSecondCode() const { return m_secondCode; }
    LxString GetDescription() const { return m_description; }

    bool operator==(int32_t code) const { return m_code == code; }
    bool operator!=(int32_t code) const { return m_code != code; }

private:
    int32_t m_code = LxResultCode::OK;
    int32_t m_secondCode = 0;
    LxString m_description;
};
