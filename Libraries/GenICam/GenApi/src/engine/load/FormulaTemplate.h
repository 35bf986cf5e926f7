#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formula/Formula.h"

namespace GenApi {
namespace Impl {

// Formulas compiled once per text and mode, with the identifiers of their slots in order.
// Programs never change once compiled, so node maps of the same device share them.
struct FormulaTemplate {
    // What follows the first '.' of an identifier.
    enum class Member : uint8_t { None, Value, Min, Max, Inc, Entry, Other };
    // The names the language or a converter may give a meaning of their own.
    enum class Special : uint8_t { None, To, From, Pi, E };
    // Where the identifier of a slot is written in the text, split where the node's
    // variables are looked up: pVariable names are matched against the part before the '.'.
    struct Identifier {
        uint64_t head;      // the first eight bytes, zero-padded: most names differ there
        uint64_t baseHead;  // the same of the part before the '.'
        uint32_t offset;
        uint32_t length;
        uint32_t baseLength;
        Member member;
        Special special;
    };
    // The first eight bytes of a name, zero-padded.
    static uint64_t Head(const char* name, size_t length) {
        uint64_t head = 0;
        std::memcpy(&head, name, length < 8 ? length : 8);
        return head;
    }
    // The identifier written at name in text.
    static Identifier Describe(const char* text, const char* name, size_t length);
    Formula formula;
    std::vector<Identifier> identifiers;
    std::string failedText;  // the key's text when the formula does not compile
    bool valid = false;
    // The template of a text in a mode, compiled at its first use in the process.
    static std::shared_ptr<const FormulaTemplate> Compiled(const char* text, FormulaMode mode);
};

}  // namespace Impl
}  // namespace GenApi
