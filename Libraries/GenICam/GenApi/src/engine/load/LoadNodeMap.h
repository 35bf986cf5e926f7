#pragma once

#include <memory>
#include <string>

namespace GenApi {
namespace Impl {

class NodeMap;

// Turns a description into a linked node map; every failure is a GenericException. The node
// map keeps the text: the document is parsed in place and node texts point into it.
std::unique_ptr<NodeMap> LoadNodeMap(std::string text, const std::string& deviceName, bool suppressStrings);

}  // namespace Impl
}  // namespace GenApi
