#include "formula/FormulaCompiler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace GenApi {
namespace Impl {

namespace {

// Longest excerpt of the formula quoted in an error message.
constexpr size_t kQuoteLimit = 200;

// Texts beyond this size cannot be addressed by the 32-bit jump targets.
constexpr size_t kMaxText = size_t(1) << 30;

// Scratch code buffers beyond this many instructions are released after the compile rather
// than kept for the thread's next one.
constexpr size_t kKeptScratch = size_t(1) << 16;

constexpr double kPi = 3.14159265358979323846;
constexpr double kE = 2.71828182845904523536;

}  // namespace

struct FormulaFunction {
    const char* name;
    FormulaOp op;
    uint32_t minArgs;
    uint32_t maxArgs;
};

namespace {

// ROUND with two arguments compiles to Round2.
const FormulaFunction kFunctions[] = {
    {"SGN", FormulaOp::Sgn, 1, 1},     {"NEG", FormulaOp::Neg, 1, 1},   {"ATAN", FormulaOp::Atan, 1, 1},
    {"COS", FormulaOp::Cos, 1, 1},     {"SIN", FormulaOp::Sin, 1, 1},   {"TAN", FormulaOp::Tan, 1, 1},
    {"ABS", FormulaOp::Abs, 1, 1},     {"EXP", FormulaOp::Exp, 1, 1},   {"LN", FormulaOp::Ln, 1, 1},
    {"LG", FormulaOp::Lg, 1, 1},       {"SQRT", FormulaOp::Sqrt, 1, 1}, {"TRUNC", FormulaOp::Trunc, 1, 1},
    {"FLOOR", FormulaOp::Floor, 1, 1}, {"CEIL", FormulaOp::Ceil, 1, 1}, {"ROUND", FormulaOp::Round, 1, 2},
    {"ASIN", FormulaOp::Asin, 1, 1},   {"ACOS", FormulaOp::Acos, 1, 1},
};

const FormulaFunction* FindFunction(std::string_view name) {
    if (name.size() < 2 || name.size() > 5) {
        return nullptr;
    }
    for (const FormulaFunction& info : kFunctions) {
        if (name == info.name) {
            return &info;
        }
    }
    return nullptr;
}

// A binary operator: binding strength (0 for none) and instruction. && and || are marked by
// their short-circuit jumps.
struct BinaryInfo {
    uint8_t precedence;
    FormulaOp op;
};
constexpr int kPrecedenceLevels = 10;

// Room for the instructions the parser emits between two checks of the code buffer: an operand,
// the unary operators and powers it completes (one per frame), and the operators reduced by
// the token after it (one per precedence level, plus a jump or a call).
constexpr size_t kCodeSlack = 2 * (FormulaCompiler::kMaxNesting + kPrecedenceLevels + 8);
constexpr size_t kInitialCode = 2048;

bool IsShortCircuit(FormulaOp op) {
    return op == FormulaOp::JumpIfTrueElsePop || op == FormulaOp::JumpIfZeroElsePop;
}

}  // namespace

// A name's first and last bytes, its length and a hash of them. Up to 16 characters these are
// the whole name; longer names sharing them are told apart by comparing the text.
struct FormulaNameKey {
    uint64_t head;
    uint64_t tail;
    size_t length;
    uint64_t hash;
};

namespace {

using NameKey = FormulaNameKey;

LX_FORMULA_INLINE NameKey KeyOf(const char* text, size_t length) {
    NameKey key;
    key.length = length;
    if (length >= 8) {
        std::memcpy(&key.head, text, 8);
        std::memcpy(&key.tail, text + length - 8, 8);
    } else if (length >= 4) {
        uint32_t first;
        uint32_t last;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + length - 4, 4);
        key.head = first;
        key.tail = last;
    } else {
        key.head = static_cast<unsigned char>(text[0]) |
                   static_cast<uint64_t>(static_cast<unsigned char>(text[length / 2])) << 8 |
                   static_cast<uint64_t>(static_cast<unsigned char>(text[length - 1])) << 16;
        key.tail = 0;
    }
    const uint64_t h = (key.head * 0x9E3779B97F4A7C15ull) ^ ((key.tail + length) * 0xC2B2AE3D27D4EB4Full);
    key.hash = h ^ (h >> 32);
    return key;
}

const FormulaScratch::Name kNoName{0, 0, 0, nullptr, 0, 0, -1, false};

// The entry of a name seen before in this compile, or null.
LX_FORMULA_INLINE FormulaScratch::Name* FindName(FormulaScratch& scratch, const char* text,
                                                 const NameKey& key) {
    FormulaScratch::Name* const names = scratch.names.data();
    const size_t mask = scratch.nameMask;
    const uint32_t generation = scratch.generation;
    for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
        FormulaScratch::Name& entry = names[i];
        if (entry.generation != generation) {
            return nullptr;
        }
        if (entry.head == key.head && entry.tail == key.tail && entry.length == key.length &&
            (key.length <= 16 || std::memcmp(entry.text, text, key.length) == 0)) {
            return &entry;
        }
    }
}

// What an operand starts with.
enum class OperandStart : uint8_t { Other, Paren, Digit, Dot, Name, Plus, Minus, Tilde, Bang };

// What may follow an operand: the binary operators of one character, and the characters that
// start one of two (kPair), which the parser resolves. One load: precedence | kPair, op.
struct alignas(2) OperatorStart {
    uint8_t precedence;
    FormulaOp op;
};
constexpr uint8_t kPair = 0x80;

struct CharTables {
    OperandStart operand[256];
    OperatorStart op[256];
    constexpr void Operator(char c, uint8_t precedence, FormulaOp instruction) {
        op[static_cast<unsigned char>(c)] = OperatorStart{precedence, instruction};
    }
    constexpr CharTables() : operand(), op() {
        for (int c = 0; c < 256; ++c) {
            operand[c] = c == '('                                                       ? OperandStart::Paren
                         : c >= '0' && c <= '9'                                         ? OperandStart::Digit
                         : c == '.'                                                     ? OperandStart::Dot
                         : (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ? OperandStart::Name
                         : c == '+'                                                     ? OperandStart::Plus
                         : c == '-'                                                     ? OperandStart::Minus
                         : c == '~'                                                     ? OperandStart::Tilde
                         : c == '!'                                                     ? OperandStart::Bang
                                                                                        : OperandStart::Other;
            op[c] = OperatorStart{0, FormulaOp::PushConst};
        }
        Operator('+', 9, FormulaOp::Add);
        Operator('-', 9, FormulaOp::Sub);
        Operator('*', 10, FormulaOp::Mul);
        Operator('/', 10, FormulaOp::Div);
        Operator('%', 10, FormulaOp::Mod);
        Operator('^', 4, FormulaOp::BitXor);
        Operator('=', 6, FormulaOp::Eq);
        Operator('&', 5 | kPair, FormulaOp::BitAnd);
        Operator('|', 3 | kPair, FormulaOp::BitOr);
        Operator('<', 7 | kPair, FormulaOp::Lt);
        Operator('>', 7 | kPair, FormulaOp::Gt);
    }
};
constexpr CharTables kChars{};

// The excerpt with non-printable bytes escaped, so messages stay readable for any input.
std::string Printable(std::string_view text, size_t position, size_t length) {
    std::string out;
    const size_t end = std::min(text.size(), position + std::min(length, kQuoteLimit));
    for (size_t i = position; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        }
    }
    if (length > kQuoteLimit && position + kQuoteLimit < text.size()) {
        out += "...";
    }
    return out;
}

FormulaScratch* AcquireScratch(std::unique_ptr<FormulaScratch>& own) {
    thread_local FormulaScratch shared;
    FormulaScratch* scratch = &shared;
    if (scratch->busy) {
        own = std::make_unique<FormulaScratch>();
        scratch = own.get();
    }
    scratch->busy = true;
    scratch->slots.clear();
    scratch->nameCount = 0;
    if (++scratch->generation == 0) {
        // Wrapped around: forget every entry explicitly.
        for (FormulaScratch::Name& name : scratch->names) {
            name.generation = 0;
        }
        scratch->generation = 1;
    }
    return scratch;
}

LX_FORMULA_INLINE const char* SkipSpace(const char* p) {
    // Every whitespace character is at most ' ', so most tokens take one comparison.
    while (static_cast<unsigned char>(*p) <= ' ' && FormulaChars::Is(*p, FormulaChars::kSpace)) {
        ++p;
    }
    return p;
}

}  // namespace

FormulaScratch::FormulaScratch()
    : code(new FormulaInstruction[kInitialCode]),
      codeCapacity(kInitialCode),
      names(64, kNoName),
      nameMask(63),
      frames(FormulaCompiler::kMaxNesting + 1),
      pending((FormulaCompiler::kMaxNesting + 1) * kPrecedenceLevels) {}

FormulaCompiler::FormulaCompiler(std::string_view text, FormulaMode mode, FormulaNameCallback callback,
                                 void* context)
    : m_text(text),
      m_mode(mode),
      m_callback(callback),
      m_context(context),
      m_scratch(AcquireScratch(m_ownScratch)) {}

FormulaCompiler::~FormulaCompiler() {
    if (m_scratch->codeCapacity > kKeptScratch) {
        m_scratch->code.reset(new FormulaInstruction[kInitialCode]);
        m_scratch->codeCapacity = kInitialCode;
    }
    m_scratch->busy = false;
}

std::shared_ptr<FormulaProgram> FormulaCompiler::Compile() {
    if (m_text.size() > kMaxText) {
        Fail("formula longer than " + std::to_string(kMaxText) + " characters", 0);
    }
    Parse();
    auto program = std::make_shared<FormulaProgram>();
    program->text.assign(m_text.data(), m_text.size());
    program->mode = m_mode;
    const FormulaInstruction* code = m_scratch->code.get();
    program->code.assign(code, code + m_codeSize);
    program->slots.assign(m_scratch->slots.begin(), m_scratch->slots.end());
    program->maxDepth = m_maxDepth;
    if (m_maxDepth > kFormulaInlineStack) {
        if (m_mode == FormulaMode::Integer) {
            program->intStack.reset(new int64_t[m_maxDepth]);
        } else {
            program->floatStack.reset(new double[m_maxDepth]);
        }
    }
    return program;
}

// One loop alternates between operands and the operators after them, reading the characters
// directly. Where the grammar nests (a parenthesis, a function argument, the middle of ?:, the
// operand of a unary operator, an exponent) a frame is opened, and the token that ends it
// closes it. The state lives in local variables so that it stays in registers; errors and
// unusual literals go to functions of their own.
void FormulaCompiler::Parse() {
    using FormulaChars::Is;
    const char* const text = m_text.data();
    const char* const textEnd = text + m_text.size();
    const char* p = SkipSpace(text);
    if (p == textEnd) {
        Fail("empty formula", 0);
    }
    const bool integer = m_mode == FormulaMode::Integer;
    FormulaInstruction* base = m_scratch->code.get();
    FormulaInstruction* out = base;
    // Checked after each primary and each closed frame, leaving room for kCodeSlack more.
    FormulaInstruction* limit = base + m_scratch->codeCapacity - kCodeSlack;
    Frame* const frames = m_scratch->frames.data();
    Frame* const innermost = frames + kMaxNesting;
    Frame* frame = frames;
    Pending* pending = m_scratch->pending.data();  // one past the innermost pending operator
    size_t depth = 0;                              // stack entries at the current point of the program
    size_t maxDepth = 0;

    auto emit = [&](FormulaOp op, int32_t arg) LX_FORMULA_ALWAYS_INLINE {
        out->op = op;
        out->arg = arg;
        out->value.i = 0;
        ++out;
    };
    auto here = [&]() LX_FORMULA_ALWAYS_INLINE { return static_cast<int32_t>(out - base); };
    auto push = [&]() LX_FORMULA_ALWAYS_INLINE {
        if (++depth > maxDepth) {
            maxDepth = depth;
        }
    };
    // Called with p after the token that opens the frame, at `at`.
    auto open = [&](FrameKind kind, const char* at) LX_FORMULA_ALWAYS_INLINE {
        if (frame == innermost) {
            FailNesting(p);
        }
        ++frame;
        frame->kind = kind;
        frame->toEnd = -1;
        frame->position = static_cast<uint32_t>(at - text);
        frame->pending = pending;
    };
    auto openUnary = [&](FormulaOp op) LX_FORMULA_ALWAYS_INLINE {
        ++p;
        open(FrameKind::Unary, p - 1);
        frame->op = op;
    };
    auto reduce = [&](const Pending& op) LX_FORMULA_ALWAYS_INLINE {
        if (IsShortCircuit(op.op)) {
            emit(FormulaOp::ToBool, 0);
            base[op.jump].arg = here();
        } else {
            emit(op.op, 0);
            --depth;
        }
    };
    // Before the token that closes the innermost frame: the operators still pending in it and
    // the jumps to the end of its ?: chain.
    auto finishFrame = [&]() LX_FORMULA_ALWAYS_INLINE {
        while (pending > frame->pending) {
            reduce(*--pending);
        }
        for (int32_t jump = frame->toEnd; jump >= 0;) {
            const int32_t next = base[jump].arg;
            base[jump].arg = here();
            jump = next;
        }
    };
    // The token at p must close the innermost frame.
    auto expectClosing = [&](char closing, const char* missing) LX_FORMULA_ALWAYS_INLINE {
        if (*p != closing) {
            if (p == textEnd) {
                Fail(missing, frame->position);
            }
            FailUnexpected(p);
        }
        ++p;
    };

    *frame = Frame{FrameKind::Top, FormulaOp::PushConst, 0, -1, 0, 0, pending, nullptr};
    for (;;) {
        // An operand. Unary operators and parentheses open a frame for it, a primary completes it.
        p = SkipSpace(p);
        switch (kChars.operand[static_cast<unsigned char>(*p)]) {
            case OperandStart::Paren:
                ++p;
                open(FrameKind::Paren, p - 1);
                continue;
            case OperandStart::Digit: {
                // Plain decimal and hexadecimal literals here, anything else in ParseNumber().
                const char* q = p;
                uint64_t value = 0;
                bool small;
                if (!Is(p[1], FormulaChars::kNumberTail)) {
                    // One digit, the most common literal.
                    value = static_cast<unsigned>(*p - '0');
                    q = p + 1;
                    small = true;
                } else if (p[0] == '0' && (p[1] | 0x20) == 'x') {
                    const char* const digits = p + 2;
                    for (q = digits; FormulaChars::HexValue(*q) != FormulaChars::kNoDigit; ++q) {
                        value = value << 4 | FormulaChars::HexValue(*q);
                    }
                    small = q > digits && q - digits <= 15;
                } else {
                    for (unsigned digit; (digit = static_cast<unsigned>(*q - '0')) <= 9; ++q) {
                        value = value * 10 + digit;
                    }
                    // Exact as a double up to 2^53.
                    small = q - p <= 18 && (integer || value <= (uint64_t(1) << 53));
                }
                if (small && !Is(*q, FormulaChars::kNumberTail)) {
                    out->op = FormulaOp::PushConst;
                    out->arg = 0;
                    if (integer) {
                        out->value.i = static_cast<int64_t>(value);
                    } else {
                        out->value.f = static_cast<double>(static_cast<int64_t>(value));
                    }
                    p = q;
                } else {
                    p = ParseNumber(p, *out);
                }
                ++out;
                push();
                break;
            }
            case OperandStart::Dot:
                if (!Is(p[1], FormulaChars::kDigit)) {
                    FailUnexpected(p);
                }
                p = ParseNumber(p, *out);
                ++out;
                push();
                break;
            case OperandStart::Plus:
                ++p;
                open(FrameKind::Plus, p - 1);
                continue;
            case OperandStart::Minus:
                openUnary(FormulaOp::Neg);
                continue;
            case OperandStart::Tilde:
                openUnary(FormulaOp::BitNot);
                continue;
            case OperandStart::Bang:
                openUnary(FormulaOp::LogNot);
                continue;
            case OperandStart::Other:
                FailUnexpected(p);
            default:
                // The table holds nothing else.
                LX_FORMULA_UNREACHABLE();
            case OperandStart::Name: {
                // A name, optionally followed by dotted parts such as SEL.Value or Mode.Entry.Off.
                const char* const name = p;
                for (++p;; p += 2) {
                    while (Is(*p, FormulaChars::kNameStart | FormulaChars::kDigit)) {
                        ++p;
                    }
                    if (!(*p == '.' && Is(p[1], FormulaChars::kNameStart))) {
                        break;
                    }
                }
                const size_t length = static_cast<size_t>(p - name);
                p = SkipSpace(p);
                // A call when the name is a function; any other name followed by '(' must still
                // be a variable, and the '(' is then reported as unexpected.
                if (*p == '(') {
                    if (const FormulaFunction* function = CallTarget(name, length, name - text)) {
                        ++p;
                        open(FrameKind::Argument, p - 1);
                        frame->arguments = 0;
                        frame->jump = static_cast<uint32_t>(name - text);
                        frame->function = function;
                        continue;
                    }
                }
                const NameKey key = KeyOf(name, length);
                Name* entry = FindName(*m_scratch, name, key);
                if (entry && entry->recorded) {
                    emit(FormulaOp::PushVar, entry->slot);
                } else {
                    *out++ = NameInstruction(entry ? *entry : AddName(name, key), name - text);
                }
                push();
                break;
            }
        }

        // A primary is complete. Leaves the loop for the next operand, continues it when a
        // closing parenthesis completes another primary.
        for (;;) {
            if (out > limit) {
                const size_t used = static_cast<size_t>(out - base);
                base = GrowCode(used);
                out = base + used;
                limit = base + m_scratch->codeCapacity - kCodeSlack;
            }
            p = SkipSpace(p);
            if (*p == ')' && frame->kind == FrameKind::Paren) {
                // The most common token after a primary, and the shortest way through.
                finishFrame();
                ++p;
                --frame;
                continue;
            }
            if (p[0] == '*' && p[1] == '*') {
                p += 2;
                // Right associative, and the exponent may carry a sign: 2**3**2 = 2**9, 2**-1.
                open(FrameKind::Power, p - 2);
                break;
            }
            // The unary operators and powers whose operand this completes.
            while (frame->kind >= FrameKind::Unary) {
                if (frame->kind == FrameKind::Unary) {
                    emit(frame->op, 0);
                } else if (frame->kind == FrameKind::Power) {
                    emit(FormulaOp::Pow, 0);
                    --depth;
                }
                --frame;
            }

            // A binary operator waits until the next one binds less tightly.
            const char c = *p;
            const OperatorStart start = kChars.op[static_cast<unsigned char>(c)];
            BinaryInfo info{static_cast<uint8_t>(start.precedence & ~kPair), start.op};
            int length = 1;
            if (start.precedence & kPair) {
                // && || <= <> << >= >> take precedence over their first character.
                const char second = p[1];
                length = 2;
                if (c == '&' && second == '&') {
                    info = {2, FormulaOp::JumpIfZeroElsePop};
                } else if (c == '|' && second == '|') {
                    info = {1, FormulaOp::JumpIfTrueElsePop};
                } else if (c == '<' && second == '=') {
                    info = {7, FormulaOp::Le};
                } else if (c == '<' && second == '>') {
                    info = {6, FormulaOp::Ne};
                } else if (c == '<' && second == '<') {
                    info = {8, FormulaOp::Shl};
                } else if (c == '>' && second == '=') {
                    info = {7, FormulaOp::Ge};
                } else if (c == '>' && second == '>') {
                    info = {8, FormulaOp::Shr};
                } else {
                    length = 1;
                }
            }
            if (info.precedence != 0) {
                while (pending > frame->pending && pending[-1].precedence >= info.precedence) {
                    reduce(*--pending);
                }
                pending->op = info.op;
                pending->precedence = info.precedence;
                pending->jump = 0;
                // The left operand is complete here, so the short-circuit test goes right after it.
                if (IsShortCircuit(info.op)) {
                    pending->jump = static_cast<uint32_t>(here());
                    emit(info.op, 0);
                    --depth;
                }
                ++pending;
                p += length;
                break;
            }
            if (c == '?') {
                while (pending > frame->pending) {
                    reduce(*--pending);
                }
                // a ? b : c ? d : e chains in the frame: each else part is the condition of the
                // next link, and the jumps to the end are patched when the frame closes.
                const int32_t toElse = here();
                emit(FormulaOp::JumpIfZero, 0);
                --depth;
                ++p;
                open(FrameKind::Middle, p - 1);
                frame->jump = static_cast<uint32_t>(toElse);
                break;
            }

            // The end of the innermost frame.
            finishFrame();
            if (frame->kind == FrameKind::Paren) {
                expectClosing(')', "missing ')' for '('");
                --frame;
                continue;
            }
            if (frame->kind == FrameKind::Middle) {
                expectClosing(':', "missing ':' for '?'");
                const int32_t toElse = static_cast<int32_t>(frame->jump);
                --frame;
                const int32_t previous = frame->toEnd;
                frame->toEnd = here();
                emit(FormulaOp::Jump, previous);
                --depth;  // only one branch leaves its value
                base[toElse].arg = here();
                break;
            }
            if (frame->kind == FrameKind::Argument) {
                ++frame->arguments;
                if (c == ',') {
                    ++p;
                    frame->pending = pending;
                    frame->toEnd = -1;
                    break;
                }
                expectClosing(')', "missing ')' for '('");
                const FormulaFunction& function = *frame->function;
                if (frame->arguments < function.minArgs || frame->arguments > function.maxArgs) {
                    FailArguments(*frame);
                }
                if (frame->arguments == 2) {
                    emit(FormulaOp::Round2, 0);
                    --depth;
                } else {
                    emit(function.op, 0);
                }
                --frame;
                continue;
            }
            // The end of the formula.
            if (c == ')') {
                Fail("unbalanced ')'", static_cast<size_t>(p - text));
            }
            if (p != textEnd) {
                FailUnexpected(p);
            }
            m_codeSize = static_cast<size_t>(out - base);
            m_maxDepth = maxDepth;
            return;
        }
    }
}

FormulaInstruction FormulaCompiler::NameInstruction(Name& name, size_t position) {
    FormulaInstruction instruction;
    instruction.arg = 0;
    instruction.value.i = 0;
    if (name.slot >= 0) {
        // Distinct names may share a slot; the list holds each slot once.
        name.recorded = true;
        std::vector<int>& slots = m_scratch->slots;
        if (std::find(slots.begin(), slots.end(), name.slot) == slots.end()) {
            slots.push_back(name.slot);
        }
        instruction.op = FormulaOp::PushVar;
        instruction.arg = name.slot;
        return instruction;
    }
    const std::string_view text(name.text, name.length);
    if (text == "PI" || text == "E") {
        // The constants only when no variable of that name is defined; truncated (3 and 2) in
        // integer formulas like any real literal.
        const double value = text == "PI" ? kPi : kE;
        instruction.op = FormulaOp::PushConst;
        if (m_mode == FormulaMode::Integer) {
            instruction.value.i = static_cast<int64_t>(value);
        } else {
            instruction.value.f = value;
        }
        return instruction;
    }
    Fail("unknown variable " + Quoted(position, name.length), position);
}

// Any number literal: sets the constant and returns where the literal ends.
const char* FormulaCompiler::ParseNumber(const char* literal, FormulaInstruction& constant) {
    const FormulaLexer::Literal scanned = FormulaLexer::ScanNumber(literal);
    const size_t position = static_cast<size_t>(literal - m_text.data());
    const size_t length = static_cast<size_t>(scanned.end - literal);
    if (scanned.kind == FormulaToken::BadNumber) {
        Fail("malformed number " + Quoted(position, length), position);
    }
    auto fail = [&](const char* problem) {
        Fail("number " + Quoted(position, length) + " " + problem, position);
    };
    constant.op = FormulaOp::PushConst;
    constant.arg = 0;
    if (length > 1 && (literal[1] == 'x' || literal[1] == 'X')) {
        // Up to 64 bits; the full width gives the two's complement value (0xFFFFFFFFFFFFFFFF is -1).
        uint64_t bits = 0;
        for (size_t i = 2; i < length; ++i) {
            if (bits >> 60) {
                fail("out of range");
            }
            bits = bits << 4 | FormulaChars::HexValue(literal[i]);
        }
        const int64_t value = static_cast<int64_t>(bits);
        if (m_mode == FormulaMode::Integer) {
            constant.value.i = value;
        } else {
            constant.value.f = static_cast<double>(value);
        }
    } else if (scanned.kind == FormulaToken::Integer && m_mode == FormulaMode::Integer) {
        uint64_t value = 0;
        constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        for (size_t i = 0; i < length; ++i) {
            const unsigned digit = unsigned(literal[i] - '0');
            if (value > (kMax - digit) / 10) {
                fail("out of range");
            }
            value = value * 10 + digit;
        }
        constant.value.i = static_cast<int64_t>(value);
    } else {
        const std::string_view text(literal, length);
        double value = 0;
        auto result = std::from_chars(literal, literal + length, value);
        const size_t exponent = text.find_first_of("eE");
        if (result.ec == std::errc::result_out_of_range && exponent != std::string_view::npos &&
            exponent + 1 < length && text[exponent + 1] == '-') {
            // Too small for a double, such as 1e-400: that is 0, not an error.
            value = 0;
            result.ec = std::errc();
        }
        if (result.ec != std::errc() || result.ptr != literal + length || !std::isfinite(value)) {
            fail("out of range");
        }
        if (m_mode == FormulaMode::Float) {
            constant.value.f = value;
        } else {
            // A real literal in an integer formula is truncated toward zero.
            const double truncated = std::trunc(value);
            if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) {
                fail("out of the integer range");
            }
            constant.value.i = static_cast<int64_t>(truncated);
        }
    }
    return scanned.end;
}

// The function a name followed by '(' calls, or null when the name is a variable.
const FormulaFunction* FormulaCompiler::CallTarget(const char* name, size_t length, size_t position) {
    const FormulaFunction* function = FindFunction(std::string_view(name, length));
    if (!function && Resolve(name, length).slot < 0) {
        Fail("unknown function " + Quoted(position, length), position);
    }
    return function;
}

FormulaInstruction* FormulaCompiler::GrowCode(size_t used) {
    const size_t capacity = 2 * m_scratch->codeCapacity;
    std::unique_ptr<FormulaInstruction[]> grown(new FormulaInstruction[capacity]);
    std::copy(m_scratch->code.get(), m_scratch->code.get() + used, grown.get());
    m_scratch->code = std::move(grown);
    m_scratch->codeCapacity = capacity;
    return m_scratch->code.get();
}

FormulaScratch::Name& FormulaCompiler::Resolve(const char* text, size_t length) {
    const NameKey key = KeyOf(text, length);
    Name* entry = FindName(*m_scratch, text, key);
    return entry ? *entry : AddName(text, key);
}

// Asks the resolver about a new name and keeps its answer.
FormulaScratch::Name& FormulaCompiler::AddName(const char* text, const FormulaNameKey& key) {
    const int slot = m_callback ? m_callback(m_context, text, key.length) : -1;
    if (2 * (m_scratch->nameCount + 1) > m_scratch->names.size()) {
        GrowNames();
    }
    std::vector<Name>& names = m_scratch->names;
    const size_t mask = m_scratch->nameMask;
    size_t i = key.hash & mask;
    while (names[i].generation == m_scratch->generation) {
        i = (i + 1) & mask;
    }
    ++m_scratch->nameCount;
    names[i] = Name{key.head,
                    key.tail,
                    key.hash,
                    text,
                    static_cast<uint32_t>(key.length),
                    m_scratch->generation,
                    slot < 0 ? -1 : slot,
                    false};
    return names[i];
}

void FormulaCompiler::GrowNames() {
    std::vector<Name>& names = m_scratch->names;
    const uint32_t generation = m_scratch->generation;
    std::vector<Name> grown(names.size() * 2, kNoName);
    const size_t mask = grown.size() - 1;
    for (const Name& entry : names) {
        if (entry.generation == generation) {
            size_t i = entry.hash & mask;
            while (grown[i].generation == generation) {
                i = (i + 1) & mask;
            }
            grown[i] = entry;
        }
    }
    names.swap(grown);
    m_scratch->nameMask = mask;
}

void FormulaCompiler::Fail(const std::string& problem, size_t position) const {
    throw FormulaError(problem + " at position " + std::to_string(position) + " in '" +
                       Printable(m_text, 0, m_text.size()) + "'");
}

void FormulaCompiler::FailUnexpected(const char* at) const {
    FailUnexpected(FormulaLexer(m_text.data(), m_text.data() + m_text.size(), at));
}

void FormulaCompiler::FailUnexpected(const FormulaLexer& token) const {
    const size_t position = token.Position();
    switch (token.Kind()) {
        case FormulaToken::End:
            Fail("unexpected end of formula", position);
        case FormulaToken::Invalid:
            Fail("unexpected character " + Quoted(position, 1), position);
        case FormulaToken::BadNumber:
            Fail("malformed number " + Quoted(position, token.Length()), position);
        default:
            Fail("unexpected " + Quoted(position, token.Length()), position);
    }
}

void FormulaCompiler::FailNesting(const char* at) const {
    // At the token after the one that would open the frame.
    const FormulaLexer token(m_text.data(), m_text.data() + m_text.size(), at);
    Fail("nesting deeper than " + std::to_string(kMaxNesting) + " levels", token.Position());
}

void FormulaCompiler::FailArguments(const Frame& frame) const {
    const FormulaFunction& function = *frame.function;
    const std::string expected =
        function.minArgs == function.maxArgs
            ? std::to_string(function.minArgs)
            : std::to_string(function.minArgs) + " or " + std::to_string(function.maxArgs);
    const size_t position = frame.jump;
    Fail("function " + Quoted(position, std::strlen(function.name)) + " takes " + expected +
             (function.maxArgs == 1 ? " argument" : " arguments") + ", not " +
             std::to_string(frame.arguments),
         position);
}

std::string FormulaCompiler::Quoted(size_t position, size_t length) const {
    return "'" + Printable(m_text, position, length) + "'";
}

}  // namespace Impl
}  // namespace GenApi
