#include "LastError.h"

#include <algorithm>
#include <cstring>

namespace LxSoftProducer {
namespace {

// Each thread has its own, as consumers read it right after the failed call on the same thread.
// Plain bytes: a thread-local object owning memory would outlive the producer once unloaded.
struct ThreadError {
    GenTLAbi::GC_ERROR code = GenTLAbi::GC_ERR_SUCCESS;
    char text[1024] = "";
};
thread_local ThreadError t_error;

}  // namespace

GenTLAbi::GC_ERROR Fail(GenTLAbi::GC_ERROR code, const std::string& text) noexcept {
    t_error.code = code;
    const size_t length = std::min(text.size(), sizeof t_error.text - 1);
    std::memcpy(t_error.text, text.data(), length);
    t_error.text[length] = '\0';
    return code;
}

GenTLAbi::GC_ERROR LastErrorCode() {
    return t_error.code;
}

std::string LastErrorText() {
    return t_error.text;
}

}  // namespace LxSoftProducer
