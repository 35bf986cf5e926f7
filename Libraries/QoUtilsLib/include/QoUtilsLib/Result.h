#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "LxExport.h"

#if defined(__GNUC__)
#define QO_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QO_PRINTF_FORMAT(fmt, args)
#endif

namespace QoUtilsLib {

// printf-style formatting into a std::string of any length; a null format gives "".
LX_EXPORT std::string FormatV(const char* format, va_list args);
LX_EXPORT std::string Format(const char* format, ...) QO_PRINTF_FORMAT(1, 2);

// Result of the internal classes: a code, a second code and an optional message.
class LX_EXPORT Result {
public:
    Result() = default;
    explicit Result(int32_t code) : m_code(code) {}
    Result(int32_t code, const char* format, ...) QO_PRINTF_FORMAT(3, 4);
    Result(const Result& other);
    Result& operator=(const Result& other);
    Result(Result&&) noexcept = default;
    Result& operator=(Result&&) noexcept = default;
    ~Result() = default;

    // Replaces code and message; a null format leaves no message.
    void Set(int32_t code, const char* format, ...) QO_PRINTF_FORMAT(3, 4);
    void SetV(int32_t code, const char* format, va_list args);
    void SetSecondCode(int32_t secondCode) { m_secondCode = secondCode; }

    int32_t GetCode() const { return m_code; }
    int32_t GetSecondCode() const { return m_secondCode; }
    // The message text, or null when there is none.
    const char* GetMessage() const { return m_message ? m_message->c_str() : nullptr; }
    bool IsOK() const { return m_code == 0; }

private:
    int32_t m_code = 0;
    int32_t m_secondCode = 0;
    std::unique_ptr<std::string> m_message;
};

}  // namespace QoUtilsLib
