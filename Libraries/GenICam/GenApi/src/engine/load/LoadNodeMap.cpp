#include "engine/load/LoadNodeMap.h"

#include "engine/NodeMap.h"
#include "engine/load/Document.h"
#include "engine/load/Linker.h"
#include "engine/load/Reader.h"

namespace GenApi {
namespace Impl {

std::unique_ptr<NodeMap> LoadNodeMap(std::string text, const std::string& deviceName, bool suppressStrings) {
    Document document = ParseDocument(std::move(text));
    const pugi::xml_node root = document.xml->document_element();
    auto map = std::make_unique<NodeMap>(deviceName, std::move(document.source), std::move(document.xml));
    Linker linker(*map, suppressStrings);
    // Reading: a node for every definition, its elements named once.
    NodeRecords records = ReadNodes(*map, linker, root);
    map->IndexNodes();
    // Linking: every node reads its elements, references are resolved and formulas compiled.
    linker.LinkAll(records);
    // The dependency graph: who is invalidated and told when a node changes.
    map->Finish();
    return map;
}

}  // namespace Impl
}  // namespace GenApi
