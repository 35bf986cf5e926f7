#include "engine/load/Reader.h"

#include <cstring>
#include <string>

#include "engine/NodeKinds.h"
#include "engine/NodeMap.h"
#include "engine/load/Document.h"
#include "engine/load/ElementNames.h"
#include "engine/load/Linker.h"
#include "engine/load/NameTable.h"

namespace GenApi {
namespace Impl {

namespace {

// What a child of the description or of a Group is: a node of a kind, more definitions, or
// nothing the engine reads.
enum class Kind {
    Plain,
    Category,
    Integer,
    IntReg,
    MaskedIntReg,
    Float,
    FloatReg,
    Converter,
    IntConverter,
    SwissKnife,
    IntSwissKnife,
    Enumeration,
    Boolean,
    Command,
    String,
    StringReg,
    Register,
    Port,
    StructReg,
    Group,
    Unknown
};

// The definitions by their element name; the deprecated kinds and those without a value of
// their own are plain nodes.
constexpr NameTable<Kind, 25, 256>::Entry kKindNames[] = {
    {"Node", Kind::Plain},
    {"Category", Kind::Category},
    {"Integer", Kind::Integer},
    {"IntReg", Kind::IntReg},
    {"MaskedIntReg", Kind::MaskedIntReg},
    {"Float", Kind::Float},
    {"FloatReg", Kind::FloatReg},
    {"Converter", Kind::Converter},
    {"IntConverter", Kind::IntConverter},
    {"SwissKnife", Kind::SwissKnife},
    {"IntSwissKnife", Kind::IntSwissKnife},
    {"Enumeration", Kind::Enumeration},
    {"Boolean", Kind::Boolean},
    {"Command", Kind::Command},
    {"String", Kind::String},
    {"StringReg", Kind::StringReg},
    {"Register", Kind::Register},
    {"Port", Kind::Port},
    {"StructReg", Kind::StructReg},
    {"Group", Kind::Group},
    {"ConfRom", Kind::Plain},
    {"IntKey", Kind::Plain},
    {"SmartFeature", Kind::Plain},
    {"TextDesc", Kind::Plain},
    {"AdvFeatureLock", Kind::Plain},
};
constexpr NameTable<Kind, 25, 256> kKinds(kKindNames, Kind::Unknown);

Kind KindOf(const char* name) {
    return kKinds.Find(name);
}

constexpr int kMaxGroupDepth = 64;

// pugi's child(name) compares every child's name in full; nearly all children differ in the
// first letter already, and every node is searched this way.
pugi::xml_node FirstChildNamed(const pugi::xml_node& parent, const char* name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        const char* childName = child.name();
        if (childName[0] == name[0] && !std::strcmp(childName, name))
            return child;
    }
    return pugi::xml_node();
}

// Walks the document and creates the nodes, naming each node's elements on the way.
class Reader {
public:
    Reader(NodeMap& map, Linker& linker, const std::string& source, size_t expectedNodes)
        : m_map(map), m_linker(linker), m_source(source) {
        m_records.elements.reserve(source.size() / 40);  // about one element in 50 bytes of a description
        m_records.nodes.reserve(expectedNodes);
    }

    NodeRecords& Records() { return m_records; }

    void CreateAll(const pugi::xml_node& parent, int depth) {
        if (depth > kMaxGroupDepth)
            Throw<GenICam::RuntimeException>("Groups are nested too deeply");
        for (pugi::xml_node element = parent.first_child(); element; element = element.next_sibling()) {
            if (element.type() != pugi::node_element)
                continue;
            Kind kind = KindOf(element.name());
            if (kind == Kind::Unknown)
                continue;
            if (kind == Kind::Group) {
                CreateAll(element, depth + 1);
            } else if (kind == Kind::StructReg) {
                CreateStructEntries(element);
            } else {
                const size_t record = m_records.nodes.size();
                const Identity identity = IdentityOf(element);
                Node* node = Create(kind, element, NameOf(element, identity), identity.standard);
                if (kind == Kind::Enumeration)
                    CreateEntries(static_cast<EnumerationNode*>(node), element);
                NameElements(record, element);
            }
        }
    }

private:
    // The Name and NameSpace attributes, read in one walk over the attributes.
    struct Identity {
        const char* name = nullptr;
        bool hasNameSpace = false;
        bool standard = false;
    };
    static Identity IdentityOf(const pugi::xml_node& element) {
        Identity identity;
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const char* name = attribute.name();
            if (name[0] != 'N' || name[1] != 'a' || name[2] != 'm' || name[3] != 'e')
                continue;
            if (!name[4]) {
                if (!identity.name)
                    identity.name = attribute.value();
            } else if (!identity.hasNameSpace && !std::strcmp(name + 4, "Space")) {
                identity.hasNameSpace = true;
                identity.standard = !std::strcmp(attribute.value(), "Standard");
            }
        }
        return identity;
    }

    const char* NameOf(const pugi::xml_node& element, const Identity& identity) {
        if (!identity.name || !*identity.name)
            Throw<GenICam::PropertyException>(
                FormatText("A <%s> element has no Name attribute (line %zu)", element.name(),
                           LineOf(m_source.data(), m_source.size(), element.offset_debug())));
        return identity.name;
    }

    Node* Create(Kind kind, const pugi::xml_node& xml, const char* name, bool standard) {
        NodeMap& map = m_map;
        uint32_t id = map.NextId();
        NodePtr node;
        switch (kind) {
            case Kind::Plain:
                node = map.Make<PlainNode>(map, id, name, xml);
                break;
            case Kind::Category:
                node = map.Make<CategoryNode>(map, id, name, xml);
                break;
            case Kind::Integer:
                node = map.Make<IntegerNode>(map, id, name, xml);
                break;
            case Kind::IntReg:
                node = map.Make<IntRegNode>(map, id, name, xml, false);
                break;
            case Kind::MaskedIntReg:
                node = map.Make<IntRegNode>(map, id, name, xml, true);
                break;
            case Kind::Float:
                node = map.Make<FloatNode>(map, id, name, xml);
                break;
            case Kind::FloatReg:
                node = map.Make<FloatRegNode>(map, id, name, xml);
                break;
            case Kind::Converter:
                node = map.Make<ConverterNode>(map, id, name, xml);
                break;
            case Kind::IntConverter:
                node = map.Make<IntConverterNode>(map, id, name, xml);
                break;
            case Kind::SwissKnife:
                node = map.Make<SwissKnifeNode>(map, id, name, xml);
                break;
            case Kind::IntSwissKnife:
                node = map.Make<IntSwissKnifeNode>(map, id, name, xml);
                break;
            case Kind::Enumeration:
                node = map.Make<EnumerationNode>(map, id, name, xml);
                break;
            case Kind::Boolean:
                node = map.Make<BooleanNode>(map, id, name, xml);
                break;
            case Kind::Command:
                node = map.Make<CommandNode>(map, id, name, xml);
                break;
            case Kind::String:
                node = map.Make<StringNode>(map, id, name, xml);
                break;
            case Kind::StringReg:
                node = map.Make<StringRegNode>(map, id, name, xml);
                break;
            case Kind::Register:
                node = map.Make<RegisterNode>(map, id, name, xml);
                break;
            case Kind::Port:
                node = map.Make<PortNode>(map, id, name, xml);
                break;
            default:
                Throw<GenICam::LogicalErrorException>("Unexpected node kind");
        }
        if (standard)
            node->SetNameSpace(Standard);
        Node* added = map.Add(std::move(node));
        m_records.nodes.push_back(NodeRecord{added, xml});
        return added;
    }

    void CreateEntries(EnumerationNode* enumeration, const pugi::xml_node& xml) {
        for (pugi::xml_node entry = FirstChildNamed(xml, "EnumEntry"); entry;
             entry = entry.next_sibling("EnumEntry")) {
            const Identity identity = IdentityOf(entry);
            const char* symbolic = NameOf(entry, identity);
            const char* kept = m_map.Keep({"EnumEntry_", enumeration->Name(), "_", symbolic});
            auto node = m_map.Make<EnumEntryNode>(m_map, m_map.NextId(), kept, entry, symbolic);
            if (identity.standard)
                node->SetNameSpace(Standard);
            auto* added = static_cast<EnumEntryNode*>(m_map.Add(std::move(node)));
            enumeration->AddEntry(added);
            m_records.nodes.push_back(NodeRecord{added, entry});
        }
    }

    // The entries of a StructReg share its elements: they are named, and the inline address
    // formulas among them created, once for all entries.
    void CreateStructEntries(const pugi::xml_node& xml) {
        pugi::xml_node first = FirstChildNamed(xml, "StructEntry");
        if (!first)
            return;
        const bool standard = IdentityOf(xml).standard;
        const uint32_t sharedFirst = static_cast<uint32_t>(m_records.elements.size());
        NameChildren(xml, NameOf(first, IdentityOf(first)), true);
        const uint32_t sharedLast = static_cast<uint32_t>(m_records.elements.size());
        for (pugi::xml_node entry = first; entry; entry = entry.next_sibling("StructEntry")) {
            const Identity identity = IdentityOf(entry);
            auto node = m_map.Make<IntRegNode>(m_map, m_map.NextId(), NameOf(entry, identity), entry, true);
            if (identity.hasNameSpace ? identity.standard : standard)
                node->SetNameSpace(Standard);
            Node* added = m_map.Add(std::move(node));
            const size_t record = m_records.nodes.size();
            m_records.nodes.push_back(NodeRecord{added, entry});
            m_records.nodes[record].sharedFirst = sharedFirst;
            m_records.nodes[record].sharedLast = sharedLast;
            NameElements(record, entry);
        }
    }

    // Names the elements of the node at m_records.nodes[record] once, for linking.
    void NameElements(size_t record, const pugi::xml_node& xml) {
        const uint32_t first = static_cast<uint32_t>(m_records.elements.size());
        NameChildren(xml, m_records.nodes[record].node->Name(), false);
        NodeRecord& named = m_records.nodes[record];
        named.named = true;
        named.first = first;
        named.last = static_cast<uint32_t>(m_records.elements.size());
    }

    // Appends the child elements (but the entries of a StructReg) to the named list and creates
    // the formulas written inside them: a register may compute its address with an inline
    // IntSwissKnife. A formula without a name of its own is named after its owner.
    void NameChildren(const pugi::xml_node& xml, const char* ownerName, bool skipEntries) {
        for (pugi::xml_node inner = xml.first_child(); inner; inner = inner.next_sibling()) {
            if (inner.type() != pugi::node_element)
                continue;
            const El id = ElementOf(inner.name());
            if (skipEntries && id == El::StructEntry)
                continue;
            m_records.elements.push_back(NamedElement{inner, inner.child_value(), id});
            if (id != El::IntSwissKnife)
                continue;
            const Identity identity = IdentityOf(inner);
            const char* name = identity.name && *identity.name
                                   ? identity.name
                                   : m_map.Keep({ownerName, "_Address", std::to_string(m_inlineCount++)});
            Node* node = Create(Kind::IntSwissKnife, inner, name, identity.standard);
            m_linker.AddInline(inner, node);
        }
    }

    NodeMap& m_map;
    Linker& m_linker;
    const std::string& m_source;  // the text parsed in place, for line numbers
    NodeRecords m_records;
    int m_inlineCount = 0;
};

}  // namespace

NodeRecords ReadNodes(NodeMap& map, Linker& linker, const pugi::xml_node& root) {
    // Entries of enumerations are nodes too; reserve for about two per element.
    size_t elements = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        ++elements;
    map.Reserve(elements * 2);
    Reader reader(map, linker, *map.Source(), elements * 2);
    reader.CreateAll(root, 0);
    return std::move(reader.Records());
}

}  // namespace Impl
}  // namespace GenApi
