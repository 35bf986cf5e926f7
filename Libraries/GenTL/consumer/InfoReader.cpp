#include "InfoReader.h"

#include <algorithm>
#include <cstring>

#include "ProducerLibrary.h"
#include "SafeCall.h"

namespace LxGenTLLib {
namespace InfoReader {

using namespace GenTLAbi;

namespace {

// Longest text taken from a producer: far beyond any identifier or URL.
constexpr size_t kMaxText = 1 << 20;

GC_ERROR Ask(const InfoQuery& query, INFO_DATATYPE* type, void* buffer, size_t* size) noexcept {
    try {
        return query(type, buffer, size);
    } catch (...) {
        return kCallThrew;
    }
}

}  // namespace

LxResult Text(const ProducerLibrary& library, const char* function, const InfoQuery& query,
              std::string& text) {
    INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
    size_t size = 0;
    LxResult result = library.Check(function, Ask(query, &type, nullptr, &size));
    if (!result.IsOK())
        return result;
    if (size == 0) {
        text.clear();
        return LxResult();
    }
    if (size > kMaxText)
        return ProducerLibrary::Broken(function, "a text of " + std::to_string(size) + " bytes");
    // One byte more than asked for, always zero: the text ends within the buffer whatever comes.
    std::string buffer(size + 1, '\0');
    size_t given = size;
    result = library.Check(function, Ask(query, &type, &buffer[0], &given));
    if (!result.IsOK())
        return result;
    if (given > size)
        return ProducerLibrary::Broken(
            function, "it claims " + std::to_string(given) + " bytes in a buffer of " + std::to_string(size));
    buffer.resize(given);
    const size_t end = buffer.find('\0');
    text = end == std::string::npos ? buffer : buffer.substr(0, end);
    return LxResult();
}

LxResult Unsigned(const ProducerLibrary& library, const char* function, const InfoQuery& query,
                  uint64_t& value) {
    INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
    uint8_t bytes[16] = {};
    size_t size = 8;
    const LxResult result = library.Check(function, Ask(query, &type, bytes, &size));
    if (!result.IsOK())
        return result;
    switch (size) {
        case 1:
            value = bytes[0];
            break;
        case 2: {
            uint16_t v;
            std::memcpy(&v, bytes, 2);
            value = type == INFO_DATATYPE_INT16 ? static_cast<uint64_t>(static_cast<int16_t>(v)) : v;
            break;
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, bytes, 4);
            value = type == INFO_DATATYPE_INT32 ? static_cast<uint64_t>(static_cast<int32_t>(v)) : v;
            break;
        }
        case 8:
            std::memcpy(&value, bytes, 8);
            break;
        default:
            return ProducerLibrary::Broken(function, "a number of " + std::to_string(size) + " bytes");
    }
    return LxResult();
}

LxResult Pointer(const ProducerLibrary& library, const char* function, const InfoQuery& query, void*& value) {
    INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
    void* pointer = nullptr;
    size_t size = sizeof pointer;
    const LxResult result = library.Check(function, Ask(query, &type, &pointer, &size));
    if (!result.IsOK())
        return result;
    if (size != sizeof pointer)
        return ProducerLibrary::Broken(function, "a pointer of " + std::to_string(size) + " bytes");
    value = pointer;
    return LxResult();
}

std::string TextOr(const ProducerLibrary& library, const char* function, const InfoQuery& query) {
    std::string text;
    return Text(library, function, query, text).IsOK() ? text : std::string();
}

uint64_t UnsignedOr(const ProducerLibrary& library, const char* function, const InfoQuery& query,
                    uint64_t otherwise) {
    uint64_t value = 0;
    return Unsigned(library, function, query, value).IsOK() ? value : otherwise;
}

}  // namespace InfoReader
}  // namespace LxGenTLLib
