#include "formula/Formula.h"

#include <utility>

#include "GCBase/GCException.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaProgram.h"

namespace GenApi {
namespace Impl {

namespace {

const FormulaProgram& Program(const std::shared_ptr<const FormulaProgram>& program) {
    if (!program) {
        throw GenICam::LogicalErrorException("Evaluating an empty formula", __FILE__, __LINE__);
    }
    return *program;
}

// Hands the names to a resolver that takes them as strings.
struct ResolverCall {
    const FormulaResolver& resolver;
    std::string name;  // reused for every name of one compile
};

int CallResolver(void* context, const char* name, size_t length) {
    ResolverCall& call = *static_cast<ResolverCall*>(context);
    if (!call.resolver) {
        return -1;  // without a resolver every name is unknown
    }
    call.name.assign(name, length);
    return call.resolver(call.name);
}

}  // namespace

Formula::Formula() = default;

Formula::Formula(std::shared_ptr<const FormulaProgram> program) : m_program(std::move(program)) {}

Formula Formula::Compile(const std::string& text, FormulaMode mode, const FormulaResolver& resolver) {
    ResolverCall call{resolver, {}};
    return Formula(FormulaCompiler(text, mode, CallResolver, &call).Compile());
}

Formula Formula::Compile(std::string_view text, FormulaMode mode, FormulaNameCallback resolve,
                         void* context) {
    return Formula(FormulaCompiler(text, mode, resolve, context).Compile());
}

int64_t Formula::EvaluateInt(FormulaVariables& variables) const {
    const FormulaProgram& program = Program(m_program);
    if (program.mode == FormulaMode::Integer) {
        return RunIntegerProgram(program, variables);
    }
    return FormulaToInteger(RunFloatProgram(program, variables));
}

double Formula::EvaluateFloat(FormulaVariables& variables) const {
    const FormulaProgram& program = Program(m_program);
    if (program.mode == FormulaMode::Float) {
        return RunFloatProgram(program, variables);
    }
    return static_cast<double>(RunIntegerProgram(program, variables));
}

bool Formula::IsEmpty() const {
    return !m_program;
}

FormulaMode Formula::GetMode() const {
    return m_program ? m_program->mode : FormulaMode::Integer;
}

const std::vector<int>& Formula::GetSlots() const {
    static const std::vector<int> none;
    return m_program ? m_program->slots : none;
}

const std::string& Formula::GetText() const {
    static const std::string none;
    return m_program ? m_program->text : none;
}

}  // namespace Impl
}  // namespace GenApi
