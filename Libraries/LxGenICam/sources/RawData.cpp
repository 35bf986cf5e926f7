#include "RawData.h"

#include <cstdlib>

namespace LxGenICamLib {

RawData::~RawData() {
    std::free(data);
}

bool RawData::Allocate(int32_t count) {
    Release();
    capacity = 0;
    if (count < 0)
        return false;
    // calloc(0) may give null; one byte keeps "allocated" distinct from "nothing fetched".
    data = static_cast<unsigned char*>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, 1));
    if (!data)
        return false;
    size = count;
    remaining = count;
    used = 0;
    capacity = count;
    return true;
}

void RawData::Release() {
    std::free(data);
    data = nullptr;
    size = 0;
    remaining = 0;
    used = 0;
}

}  // namespace LxGenICamLib
