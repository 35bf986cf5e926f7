#pragma once

// The formula language of SwissKnife, IntSwissKnife, Converter and IntConverter nodes.
//
// A formula is compiled once into a small stack program and then evaluated any number of
// times without allocating. The language:
//
//   literals     decimal 42, hexadecimal 0x2A, floating point 1.5, .5, 1e6, 2.5E-3
//   identifiers  [A-Za-z_][A-Za-z0-9_]* with optional dotted parts, e.g. SEL.Value or
//                Mode.Entry.Off; the resolver maps them to variable slots. PI and E are the
//                constants when the resolver does not know them.
//   functions    SGN NEG ATAN COS SIN TAN ABS EXP LN LG SQRT TRUNC FLOOR CEIL ASIN ACOS
//                with one argument, ROUND with one or two (the second is the number of
//                decimals). Names are upper case; a name followed by '(' is a function call.
//   operators    from the tightest binding to the loosest:
//                  ( )                        grouping, function calls
//                  **                         power, right associative (-2**2 = -4, 2**-1)
//                  + - ~ !                    unary plus, minus, bitwise not, logical not
//                  * / %                      left associative from here on
//                  + -
//                  << >>
//                  < > <= >=
//                  = <>                       equal, not equal
//                  &
//                  ^
//                  |
//                  &&                         short-circuit
//                  ||                         short-circuit
//                  ? :                        conditional, right associative; only the chosen
//                                             branch is evaluated
//   Comparisons and logical operators give 1 or 0. Whitespace may appear between tokens.
//
// Integer mode computes in 64-bit signed integers with two's complement wrap-around for
// + - * ** unary minus, NEG and ABS. Division truncates toward zero and % takes the sign of
// the dividend; dividing or taking the remainder by zero, and INT64_MIN / -1, throw
// GenICam::RuntimeException (INT64_MIN % -1 is 0). x ** n with n < 0 is the truncated exact
// result (0 for |x| > 1) and throws for x = 0. a << n is 0 and a >> n is 0 or -1 (the sign)
// when n is negative or at least 64; >> shifts arithmetically. A floating point literal, PI
// and E are truncated toward zero when compiled (4.0 is 4, PI is 3). The functions on real
// numbers (ATAN COS SIN TAN EXP LN LG SQRT ASIN ACOS) compute in double and truncate the
// result toward zero; a result that is not a number or beyond the 64-bit range throws
// GenICam::RuntimeException. SGN NEG ABS TRUNC FLOOR CEIL ROUND compute exactly in integers;
// ROUND(x, n) with n < 0 rounds to a multiple of 10^-n, half away from zero.
//
// Float mode computes in double following IEEE 754 (x / 0 is an infinity or NaN, % is
// fmod). The bitwise operators & | ^ ~ << >> truncate their operands toward zero to 64-bit
// integers, apply the integer rule and convert back; an operand that is not a number or
// beyond the 64-bit range throws GenICam::RuntimeException. ROUND rounds half away from zero.
//
// EvaluateInt on a Float formula truncates the result toward zero (throwing when it is not
// representable); EvaluateFloat on an Integer formula converts the integer result.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace GenApi {
namespace Impl {

enum class FormulaMode { Integer, Float };

// Maps an identifier of the expression (as written, e.g. "Width", "SEL.Value", "Mode.Entry.Off",
// "TO", "FROM") to a variable slot >= 0, or returns -1 when the identifier is unknown (a compile
// error).
using FormulaResolver = std::function<int(const std::string& identifier)>;

// The same for callers that resolve names without building strings: the name is given as the
// characters of the compiled text, which are not terminated after it.
using FormulaNameCallback = int (*)(void* context, const char* name, size_t length);

// Supplies variable values during evaluation.
class FormulaVariables {
public:
    virtual int64_t GetInt(int slot) = 0;
    virtual double GetFloat(int slot) = 0;

protected:
    ~FormulaVariables() = default;
};

// A compile error; what() names the problem and the character position, e.g.
// "unknown variable 'Foo' at position 4 in 'A + Foo'".
class FormulaError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FormulaProgram;

class Formula {
public:
    // Empty: IsEmpty() is true and evaluating throws GenICam::LogicalErrorException.
    Formula();

    // Throws FormulaError when the text is not a valid formula or names an unknown identifier.
    static Formula Compile(const std::string& text, FormulaMode mode, const FormulaResolver& resolver);
    // As above; the text must be followed by a '\0' (a C string or a std::string's data).
    static Formula Compile(std::string_view text, FormulaMode mode, FormulaNameCallback resolve,
                           void* context);

    int64_t EvaluateInt(FormulaVariables& variables) const;
    double EvaluateFloat(FormulaVariables& variables) const;

    bool IsEmpty() const;
    FormulaMode GetMode() const;
    // The distinct slots the program reads, in order of first use.
    const std::vector<int>& GetSlots() const;
    const std::string& GetText() const;

private:
    explicit Formula(std::shared_ptr<const FormulaProgram> program);

    // Programs never change after compiling, so copies share one.
    std::shared_ptr<const FormulaProgram> m_program;
};

}  // namespace Impl
}  // namespace GenApi
