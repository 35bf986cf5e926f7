#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace LxGenICamLib {

// The text of a generated description with the number formatting of a C++ output stream that
// the writers share: integers in decimal, floating-point numbers as %g with six digits, addresses
// in hexadecimal capitals. Writing the first address switches capitals on for good, so later
// hexadecimal digits and exponent letters come out as capitals too.
//
// A description of thousands of features is made of a few hundred thousand short pieces, so
// appending is kept to a bounds check and a copy of known length.
class DynamicDocument {
public:
    DynamicDocument();

    template <size_t N>
    DynamicDocument& operator<<(const char (&literal)[N]) {
        Append(literal, N - 1);
        return *this;
    }
    DynamicDocument& operator<<(std::string_view text) {
        Append(text.data(), text.size());
        return *this;
    }
    DynamicDocument& operator<<(const std::string& text) {
        Append(text.data(), text.size());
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
    // The display name made from a feature's name and its category path.
    void DisplayNameOf(std::string_view name, std::string_view category);

    // The whole text written so far; valid until the next write.
    std::string_view Text() const { return std::string_view(m_data.get(), m_size); }
    // The same, ended by a zero byte.
    const char* CText() const;
    bool Capitals() const { return m_capitals; }

    // The display name made from a feature's name and its category path (empty for none).
    static std::string DisplayName(std::string_view name, std::string_view category);
    // The text without any character but ASCII letters, digits and underscores.
    static std::string Cleaned(const std::string& text);
    // A number in hexadecimal with small letters and no fill.
    static std::string SmallHex(uint64_t value);
    // "Expert" for 1, "Guru" for 2, "Invisible" for 3, "Beginner" for any other code.
    static std::string_view VisibilityName(uint32_t code);

private:
    void Append(const char* text, size_t length) {
        if (length > m_capacity - m_size)
            Grow(length);
        std::memcpy(m_data.get() + m_size, text, length);
        m_size += length;
    }
    // Room for at least length more bytes.
    void Grow(size_t length);
    void Hex(uint64_t value, int width, bool capitals);

    // m_size bytes written of m_capacity, with room for a zero byte after them.
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_capitals = false;
};

}  // namespace LxGenICamLib
