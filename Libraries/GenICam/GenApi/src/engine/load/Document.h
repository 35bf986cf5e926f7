#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <pugixml.hpp>

namespace GenApi {
namespace Impl {

// A description parsed in place: the text, which the document's names and texts point into,
// and the document, whose root is a RegisterDescription.
struct Document {
    std::unique_ptr<std::string> source;
    std::unique_ptr<pugi::xml_document> xml;
};

// Parses a description; a RuntimeException naming the line when it is empty, not well-formed,
// or no RegisterDescription.
Document ParseDocument(std::string text);

// The line, counted from 1, of a place in a text.
size_t LineOf(const char* data, size_t size, ptrdiff_t offset);

}  // namespace Impl
}  // namespace GenApi
