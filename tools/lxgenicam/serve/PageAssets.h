#pragma once

#include <cstddef>
#include <string>

namespace LxTool {

// A file of the browser page, built into the program.
struct PageAsset {
    const char* path;  // "/index.html"
    const char* contentType;
    const unsigned char* bytes;
    size_t size;
};

// The page's file served under that path; null for a path that is none of them.
const PageAsset* FindPageAsset(const std::string& path);

}  // namespace LxTool
