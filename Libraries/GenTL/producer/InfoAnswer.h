#pragma once

#include <cstring>
#include <string>

#include "GenTLAbi.h"

namespace LxSoftProducer {

// Answers an info query as the GenTL functions do: without a buffer, the size the answer needs;
// with one too small, GC_ERR_BUFFER_TOO_SMALL and the size it needs; else the value and its size.
GenTLAbi::GC_ERROR AnswerBytes(const void* bytes, size_t length, GenTLAbi::INFO_DATATYPE dataType,
                               GenTLAbi::INFO_DATATYPE* type, void* buffer, size_t* size);

// A text with its terminating zero.
inline GenTLAbi::GC_ERROR AnswerText(const std::string& text, GenTLAbi::INFO_DATATYPE* type, void* buffer,
                                     size_t* size) {
    return AnswerBytes(text.c_str(), text.size() + 1, GenTLAbi::INFO_DATATYPE_STRING, type, buffer, size);
}

// A number or a pointer in the representation of its type.
template <class Value>
GenTLAbi::GC_ERROR AnswerValue(Value value, GenTLAbi::INFO_DATATYPE dataType, GenTLAbi::INFO_DATATYPE* type,
                               void* buffer, size_t* size) {
    return AnswerBytes(&value, sizeof value, dataType, type, buffer, size);
}

inline GenTLAbi::GC_ERROR AnswerBool(bool value, GenTLAbi::INFO_DATATYPE* type, void* buffer, size_t* size) {
    return AnswerValue<GenTLAbi::bool8_t>(value ? 1 : 0, GenTLAbi::INFO_DATATYPE_BOOL8, type, buffer, size);
}

}  // namespace LxSoftProducer
