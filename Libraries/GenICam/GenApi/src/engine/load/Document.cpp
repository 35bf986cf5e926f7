#include "engine/load/Document.h"

#include <algorithm>
#include <cstring>

#include "engine/Errors.h"

namespace GenApi {
namespace Impl {

Document ParseDocument(std::string text) {
    // A description handed over as a C string may carry its terminating zero.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    if (text.empty())
        Throw<GenICam::RuntimeException>("The description is empty");
    auto document = std::make_unique<pugi::xml_document>();
    auto source = std::make_unique<std::string>(std::move(text));
    // Nearly every element holds just a text: keeping it in the element itself (embed_pcdata)
    // saves a node per element, and a step for every read of it.
    pugi::xml_parse_result parsed = document->load_buffer_inplace(
        &(*source)[0], source->size(), pugi::parse_cdata | pugi::parse_escapes | pugi::parse_embed_pcdata,
        pugi::encoding_auto);
    if (!parsed) {
        // Parsing in place changed the text; count lines up to the error in what is left.
        Throw<GenICam::RuntimeException>(FormatText("The description is not well-formed XML: %s at line %zu",
                                                    parsed.description(),
                                                    LineOf(source->data(), source->size(), parsed.offset)));
    }
    pugi::xml_node root = document->document_element();
    if (!root || std::strcmp(root.name(), "RegisterDescription") != 0)
        Throw<GenICam::RuntimeException>("The description has no RegisterDescription element");
    return Document{std::move(source), std::move(document)};
}

size_t LineOf(const char* data, size_t size, ptrdiff_t offset) {
    size_t line = 1;
    size_t end = offset < 0 ? 0 : std::min(size, static_cast<size_t>(offset));
    for (size_t i = 0; i < end; ++i)
        if (data[i] == '\n')
            ++line;
    return line;
}

}  // namespace Impl
}  // namespace GenApi
