# cmake -DOUTPUT=PageAssets.cpp -DFILES="a.html;b.js" -P EmbedPage.cmake
# Writes a C++ source holding the bytes of the page's files, served under /<file name>.
set(entries "")
set(arrays "")
set(index 0)
foreach(file IN LISTS FILES)
    get_filename_component(name "${file}" NAME)
    get_filename_component(extension "${file}" LAST_EXT)
    if(extension STREQUAL ".html")
        set(type "text/html; charset=utf-8")
    elseif(extension STREQUAL ".js")
        set(type "text/javascript; charset=utf-8")
    elseif(extension STREQUAL ".css")
        set(type "text/css; charset=utf-8")
    else()
        set(type "application/octet-stream")
    endif()
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    string(APPEND arrays "const unsigned char kAsset${index}[] = {\n${bytes}0};\n")
    string(APPEND entries "    {\"/${name}\", \"${type}\", kAsset${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
endforeach()
set(text "// The browser page's files, written by EmbedPage.cmake from tools/lxgenicam/serve/page/.
#include \"PageAssets.h\"


namespace {
${arrays}
const LxTool::PageAsset kAssets[] = {
${entries}};
}  // namespace

namespace LxTool {

const PageAsset* FindPageAsset(const std::string& path) {
    for (const PageAsset& asset : kAssets) {
        if (path == asset.path)
            return &asset;
    }
    return nullptr;
}

}  // namespace LxTool
")
file(WRITE "${OUTPUT}" "${text}")
