#include "QoUtilsLib/Environment.h"

#include <cerrno>
#include <cstdlib>

namespace QoUtilsLib {

int64_t Environment::PositiveNumber(const char* name, int64_t fallback, int64_t limit) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value <= 0 || value > limit)
        return fallback;
    return value;
}

}  // namespace QoUtilsLib
