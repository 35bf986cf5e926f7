#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "GenTLAbi.h"
#include "LxResult.h"

namespace LxGenTLLib {

class ProducerLibrary;

// One info query of a producer, with everything but the type, the buffer and its size bound.
using InfoQuery = std::function<GenTLAbi::GC_ERROR(GenTLAbi::INFO_DATATYPE*, void*, size_t*)>;

// Reads answers of info queries defensively: a producer's sizes are checked against the buffers
// given, texts are cut at their first zero and at a bounded length, and numbers are taken in
// whatever integer type and width the producer answers with.
namespace InfoReader {
LxResult Text(const ProducerLibrary& library, const char* function, const InfoQuery& query,
              std::string& text);
LxResult Unsigned(const ProducerLibrary& library, const char* function, const InfoQuery& query,
                  uint64_t& value);
LxResult Pointer(const ProducerLibrary& library, const char* function, const InfoQuery& query, void*& value);
// The text, or "" when the producer cannot give it.
std::string TextOr(const ProducerLibrary& library, const char* function, const InfoQuery& query);
// The number, or otherwise when the producer cannot give it.
uint64_t UnsignedOr(const ProducerLibrary& library, const char* function, const InfoQuery& query,
                    uint64_t otherwise);
}  // namespace InfoReader

}  // namespace LxGenTLLib
