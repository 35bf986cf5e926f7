#include "InfoAnswer.h"

#include "LastError.h"

namespace LxSoftProducer {

using namespace GenTLAbi;

GC_ERROR AnswerBytes(const void* bytes, size_t length, INFO_DATATYPE dataType, INFO_DATATYPE* type,
                     void* buffer, size_t* size) {
    if (!size)
        return Fail(GC_ERR_INVALID_PARAMETER, "no size given");
    if (type)
        *type = dataType;
    if (!buffer) {
        *size = length;
        return GC_ERR_SUCCESS;
    }
    if (*size < length) {
        const size_t given = *size;
        *size = length;
        return Fail(GC_ERR_BUFFER_TOO_SMALL, "the buffer holds " + std::to_string(given) +
                                                 " bytes, the answer needs " + std::to_string(length));
    }
    std::memcpy(buffer, bytes, length);
    *size = length;
    return GC_ERR_SUCCESS;
}

}  // namespace LxSoftProducer
