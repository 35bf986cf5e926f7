#pragma once

#include <cstdint>
#include <string>

namespace LxGenICamLib {

// The text of a generated description with the number formatting of a C++ output stream that
// the writers share: integers in decimal, floating-point numbers as %g with six digits, addresses
// in hexadecimal capitals. Writing the first address switches capitals on for good, so later
// hexadecimal digits and exponent letters come out as capitals too.
class DynamicDocument {
public:
    DynamicDocument();

    DynamicDocument& operator<<(const char* text) {
        m_text += text;
        return *this;
    }
    DynamicDocument& operator<<(const std::string& text) {
        m_text += text;
        return *this;
    }
    DynamicDocument& operator<<(int64_t value);
    DynamicDocument& operator<<(uint64_t value);
    DynamicDocument& operator<<(int32_t value) { return *this << static_cast<int64_t>(value); }
    DynamicDocument& operator<<(uint32_t value) { return *this << static_cast<uint64_t>(value); }
    DynamicDocument& operator<<(int16_t value) { return *this << static_cast<int64_t>(value); }
    DynamicDocument& operator<<(uint16_t value) { return *this << static_cast<uint64_t>(value); }
    DynamicDocument& operator<<(double value);

    // An address in hexadecimal capitals (without "0x"); capitals stay on from here.
    void Address(uint64_t address);
    // Capitals from here on, as after an address.
    void CapitalsOn() { m_capitals = true; }
    // An event or chunk id in hexadecimal, zero-filled to eight digits, in the current letter case.
    void PortId(int64_t id);
    // A formula with its markup characters escaped.
    void Formula(const std::string& formula);

    const std::string& Text() const { return m_text; }
    bool Capitals() const { return m_capitals; }

    // "Expert" for 1, "Guru" for 2, "Invisible" for 3, "Beginner" for any other code.
    static const char* VisibilityName(uint32_t code);
    // The display name made from a feature's name and its category path (empty for none).
    static std::string DisplayName(const std::string& name, const std::string& category);
    // The text without any character but ASCII letters, digits and underscores.
    static std::string Cleaned(const std::string& text);
    // A number in hexadecimal with small letters and no fill.
    static std::string SmallHex(uint64_t value);

private:
    void Hex(uint64_t value, int width, bool capitals);

    std::string m_text;
    bool m_capitals = false;
};

}  // namespace LxGenICamLib
