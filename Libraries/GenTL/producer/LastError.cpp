#include "LastError.h"

namespace LxSoftProducer {
namespace {

// Each thread has its own, as consumers read it right after the failed call on the same thread.
struct ThreadError {
    GenTLAbi::GC_ERROR code = GenTLAbi::GC_ERR_SUCCESS;
    std::string text;
};
thread_local ThreadError t_error;

}  // namespace

GenTLAbi::GC_ERROR Fail(GenTLAbi::GC_ERROR code, const std::string& text) noexcept {
    t_error.code = code;
    try {
        t_error.text = text;
    } catch (...) {
        t_error.text.clear();
    }
    return code;
}

GenTLAbi::GC_ERROR LastErrorCode() {
    return t_error.code;
}

const std::string& LastErrorText() {
    return t_error.text;
}

}  // namespace LxSoftProducer
