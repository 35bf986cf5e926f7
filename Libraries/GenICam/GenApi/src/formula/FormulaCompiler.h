#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/Formula.h"
#include "formula/FormulaLexer.h"
#include "formula/FormulaProgram.h"

namespace GenApi {
namespace Impl {

struct FormulaFunction;
struct FormulaNameKey;

// Working storage of one compile, kept per thread so that compiling many formulas allocates
// only for the programs themselves.
struct FormulaScratch {
    // An identifier of the formula being compiled. Entries of earlier compiles are told apart
    // by their generation.
    struct Name {
        uint64_t head;  // the first and last bytes, see KeyOf()
        uint64_t tail;
        uint64_t hash;
        const char* text;
        uint32_t length;
        uint32_t generation;
        int slot;       // -1 when the resolver does not know the name
        bool recorded;  // the slot is in the program's list of slots
    };

    // A binary operator waiting for its right operand.
    struct Pending {
        FormulaOp op;  // && and || are marked by their short-circuit jumps
        uint8_t precedence;
        uint32_t jump;  // the short-circuit jump of && and ||
    };

    // What the parser is inside of; there is one frame per nesting level.
    enum class FrameKind : uint8_t {
        Top,       // the whole formula
        Paren,     // ( ... )
        Argument,  // an argument of a function call
        Middle,    // the part between ? and :
        Unary,     // the operand of - ~ !
        Plus,      // the operand of unary +
        Power,     // the exponent of **
    };
    struct Frame {
        FrameKind kind;
        FormulaOp op;        // Unary: the instruction
        uint32_t arguments;  // Argument: those before this one
        int32_t toEnd;       // the jumps to the end of a ?: chain, linked through their targets
        uint32_t position;   // Paren, Argument: the '('; Middle: the '?'
        uint32_t jump;       // Middle: the jump to the else part; Argument: the function name's position
        Pending* pending;    // the frame's first pending binary operator
        const FormulaFunction* function;  // Argument
    };

    FormulaScratch();

    std::unique_ptr<FormulaInstruction[]> code;
    size_t codeCapacity = 0;
    std::vector<int> slots;
    std::vector<Name> names;  // hash table, a power of two in size
    size_t nameMask;
    size_t nameCount = 0;
    uint32_t generation = 0;
    std::vector<Frame> frames;     // indexed by nesting level
    std::vector<Pending> pending;  // for all frames together
    bool busy = false;
};

// Compiles formula text to a FormulaProgram in one pass: a loop over the characters with an
// explicit stack of nesting frames instead of recursion, and precedence climbing for the
// binary operators. The nesting depth is bounded by kMaxNesting.
class FormulaCompiler {
public:
    static constexpr int kMaxNesting = 256;

    // The text must be followed by a '\0'. Names go to the callback; without one every name is
    // unknown.
    FormulaCompiler(std::string_view text, FormulaMode mode, FormulaNameCallback callback, void* context);
    ~FormulaCompiler();
    FormulaCompiler(const FormulaCompiler&) = delete;
    FormulaCompiler& operator=(const FormulaCompiler&) = delete;

    // Throws FormulaError.
    std::shared_ptr<FormulaProgram> Compile();

private:
    using Frame = FormulaScratch::Frame;
    using FrameKind = FormulaScratch::FrameKind;
    using Pending = FormulaScratch::Pending;
    using Name = FormulaScratch::Name;

    // Parses the whole text into the scratch code buffer.
    void Parse();

    // The slow paths of Parse(), out of its loop.
    FormulaInstruction NameInstruction(Name& name, size_t position);
    const char* ParseNumber(const char* start, FormulaInstruction& constant);
    const FormulaFunction* CallTarget(const char* name, size_t length, size_t position);
    FormulaInstruction* GrowCode(size_t used);

    // The entry of a name; the resolver is asked once per distinct name.
    Name& Resolve(const char* text, size_t length);
    Name& AddName(const char* text, const FormulaNameKey& key);
    void GrowNames();

    [[noreturn]] void Fail(const std::string& problem, size_t position) const;
    // The token at `at` is not allowed there.
    [[noreturn]] void FailUnexpected(const char* at) const;
    [[noreturn]] void FailUnexpected(const FormulaLexer& token) const;
    // Opening another frame after `at` exceeds kMaxNesting.
    [[noreturn]] void FailNesting(const char* at) const;
    [[noreturn]] void FailArguments(const Frame& frame) const;
    std::string Quoted(size_t position, size_t length) const;

    std::string_view m_text;
    FormulaMode m_mode;
    FormulaNameCallback m_callback;
    void* m_context;
    std::unique_ptr<FormulaScratch> m_ownScratch;  // when the thread's is in use (a nested compile)
    FormulaScratch* m_scratch;
    size_t m_codeSize = 0;  // instructions in the scratch buffer when Parse() is done
    size_t m_maxDepth = 0;  // stack entries the program needs
};

}  // namespace Impl
}  // namespace GenApi
