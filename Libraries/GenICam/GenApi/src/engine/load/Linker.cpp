#include "engine/load/Linker.h"

#include <cstring>

#include "QoUtilsLib/Logger.h"
#include "engine/NodeKinds.h"
#include "engine/NodeMap.h"

namespace GenApi {
namespace Impl {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(const char* text) {
    while (IsBlank(*text))
        ++text;
    const char* end = text + std::strlen(text);
    while (end > text && IsBlank(end[-1]))
        --end;
    return std::string_view(text, static_cast<size_t>(end - text));
}

constexpr std::string_view kAccessModes[] = {"NI", "NA", "WO", "RO", "RW"};
constexpr std::string_view kVisibilities[] = {"Beginner", "Expert", "Guru", "Invisible"};
constexpr std::string_view kRepresentations[] = {"Linear",    "Logarithmic", "Boolean",   "PureNumber",
                                                 "HexNumber", "IPV4Address", "MACAddress"};
constexpr std::string_view kEndianess[] = {"BigEndian", "LittleEndian"};
constexpr std::string_view kSigns[] = {"Signed", "Unsigned"};
constexpr std::string_view kCachingModes[] = {"NoCache", "WriteThrough", "WriteAround"};
constexpr std::string_view kNotations[] = {"Automatic", "Fixed", "Scientific"};
constexpr std::string_view kSlopes[] = {"Increasing", "Decreasing", "Varying", "Automatic"};
constexpr std::string_view kYesNo[] = {"No", "Yes"};

}  // namespace

void Linker::Fail(const Node* owner, const char* element, const std::string& message) {
    std::string text =
        owner ? FormatText("Node '%s', element <%s>: %s", owner->Name(), element, message.c_str()) : message;
    Throw<GenICam::PropertyException>(text);
}

void Linker::Warn(const Node* owner, const char* element, const std::string& message) {
    static const QoUtilsLib::Logger logger("GenApi");
    if (logger.IsPriorityEnabled(QoUtilsLib::LOG_WARNING))
        logger.Log(QoUtilsLib::LOG_WARNING, "Libraries/GenICam/GenApi/Linker", __LINE__,
                   "GenApi::Impl::Linker::Warn", "Node '%s', element <%s>: %s", owner ? owner->Name() : "",
                   element, message.c_str());
}

Node* Linker::ResolveName(const Node* owner, const char* element, std::string_view name) {
    Node* node = m_map.Find(name);
    if (!node)
        Fail(owner, element,
             FormatText("refers to node '%.*s', which does not exist", static_cast<int>(name.size()),
                        name.data()));
    return node;
}

Node* Linker::Resolve(const Node* owner, const pugi::xml_node& element) {
    // The element's name is only needed for the error.
    const std::string_view name = Trimmed(element);
    Node* node = m_map.Find(name);
    return node ? node : ResolveName(owner, element.name(), name);
}

Node* Linker::Inline(const pugi::xml_node& element) const {
    auto found = m_inline.find(element.internal_object());
    return found == m_inline.end() ? nullptr : found->second;
}

PortNode* Linker::AsPort(Node* node) {
    if (node != m_lastPortNode) {
        m_lastPortNode = node;
        m_lastPort = dynamic_cast<PortNode*>(node);
    }
    return m_lastPort;
}

const char* Linker::Text(const pugi::xml_node& element) {
    return m_currentText ? m_currentText : element.child_value();
}

std::string_view Linker::Trimmed(const pugi::xml_node& element) {
    return Trim(Text(element));
}

int64_t Linker::ParseInt(const Node* owner, const pugi::xml_node& element) {
    int64_t value;
    const char* text = Text(element);
    if (!ParseInt64(text, value))
        Fail(owner, element.name(), FormatText("'%s' is not an integer", text));
    return value;
}

double Linker::ParseFloat(const Node* owner, const pugi::xml_node& element) {
    double value;
    const char* text = Text(element);
    if (!ParseDouble(text, value))
        Fail(owner, element.name(), FormatText("'%s' is not a number", text));
    return value;
}

int Linker::Choose(const Node* owner, const pugi::xml_node& element, const std::string_view* names,
                   int count) {
    std::string_view text = Trimmed(element);
    for (int i = 0; i < count; ++i)
        if (text == names[i])
            return i;
    if (text.empty()) {
        Warn(owner, element.name(), "the element is empty and is ignored");
        return -1;
    }
    Fail(owner, element.name(),
         FormatText("'%.*s' is not an allowed value", static_cast<int>(text.size()), text.data()));
}

namespace {
template <class E>
E Chosen(int index, E fallback) {
    return index < 0 ? fallback : static_cast<E>(index);
}
}  // namespace

bool Linker::ParseYesNo(const Node* owner, const pugi::xml_node& element, bool fallback) {
    const int index = Choose(owner, element, kYesNo, 2);
    return index < 0 ? fallback : index == 1;
}

EAccessMode Linker::ParseAccessMode(const Node* owner, const pugi::xml_node& element, EAccessMode fallback) {
    return Chosen(Choose(owner, element, kAccessModes, 5), fallback);
}

EVisibility Linker::ParseVisibility(const Node* owner, const pugi::xml_node& element, EVisibility fallback) {
    return Chosen(Choose(owner, element, kVisibilities, 4), fallback);
}

ERepresentation Linker::ParseRepresentation(const Node* owner, const pugi::xml_node& element,
                                            ERepresentation fallback) {
    return Chosen(Choose(owner, element, kRepresentations, 7), fallback);
}

EEndianess Linker::ParseEndianess(const Node* owner, const pugi::xml_node& element, EEndianess fallback) {
    return Chosen(Choose(owner, element, kEndianess, 2), fallback);
}

ESign Linker::ParseSign(const Node* owner, const pugi::xml_node& element, ESign fallback) {
    return Chosen(Choose(owner, element, kSigns, 2), fallback);
}

ECachingMode Linker::ParseCachingMode(const Node* owner, const pugi::xml_node& element,
                                      ECachingMode fallback) {
    return Chosen(Choose(owner, element, kCachingModes, 3), fallback);
}

EDisplayNotation Linker::ParseDisplayNotation(const Node* owner, const pugi::xml_node& element,
                                              EDisplayNotation fallback) {
    return Chosen(Choose(owner, element, kNotations, 3), fallback);
}

ESlope Linker::ParseSlope(const Node* owner, const pugi::xml_node& element, ESlope fallback) {
    return Chosen(Choose(owner, element, kSlopes, 4), fallback);
}

void Linker::ReadNumber(NumberRef& number, const Node* owner, const pugi::xml_node& element, bool floatMode) {
    // Every reference element's name starts with 'p', and those come last among the elements.
    if (m_current >= El::pAddress) {
        number.SetReference(Resolve(owner, element));
    } else if (floatMode) {
        number.SetConstant(ParseFloat(owner, element));
    } else {
        number.SetConstant(ParseInt(owner, element));
    }
}

namespace {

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

Kind KindOf(const char* name) {
    switch (name[0]) {
        case 'N':
            return !std::strcmp(name, "Node") ? Kind::Plain : Kind::Unknown;
        case 'C':
            if (!std::strcmp(name, "Category"))
                return Kind::Category;
            if (!std::strcmp(name, "Converter"))
                return Kind::Converter;
            if (!std::strcmp(name, "Command"))
                return Kind::Command;
            if (!std::strcmp(name, "ConfRom"))
                return Kind::Plain;
            return Kind::Unknown;
        case 'I':
            if (!std::strcmp(name, "Integer"))
                return Kind::Integer;
            if (!std::strcmp(name, "IntReg"))
                return Kind::IntReg;
            if (!std::strcmp(name, "IntConverter"))
                return Kind::IntConverter;
            if (!std::strcmp(name, "IntSwissKnife"))
                return Kind::IntSwissKnife;
            if (!std::strcmp(name, "IntKey"))
                return Kind::Plain;
            return Kind::Unknown;
        case 'M':
            return !std::strcmp(name, "MaskedIntReg") ? Kind::MaskedIntReg : Kind::Unknown;
        case 'F':
            if (!std::strcmp(name, "Float"))
                return Kind::Float;
            if (!std::strcmp(name, "FloatReg"))
                return Kind::FloatReg;
            return Kind::Unknown;
        case 'S':
            if (!std::strcmp(name, "SwissKnife"))
                return Kind::SwissKnife;
            if (!std::strcmp(name, "String"))
                return Kind::String;
            if (!std::strcmp(name, "StringReg"))
                return Kind::StringReg;
            if (!std::strcmp(name, "StructReg"))
                return Kind::StructReg;
            if (!std::strcmp(name, "SmartFeature"))
                return Kind::Plain;
            return Kind::Unknown;
        case 'E':
            return !std::strcmp(name, "Enumeration") ? Kind::Enumeration : Kind::Unknown;
        case 'B':
            return !std::strcmp(name, "Boolean") ? Kind::Boolean : Kind::Unknown;
        case 'R':
            return !std::strcmp(name, "Register") ? Kind::Register : Kind::Unknown;
        case 'P':
            return !std::strcmp(name, "Port") ? Kind::Port : Kind::Unknown;
        case 'G':
            return !std::strcmp(name, "Group") ? Kind::Group : Kind::Unknown;
        case 'T':
            return !std::strcmp(name, "TextDesc") ? Kind::Plain : Kind::Unknown;
        case 'A':
            return !std::strcmp(name, "AdvFeatureLock") ? Kind::Plain : Kind::Unknown;
        default:
            return Kind::Unknown;
    }
}

// A node together with the elements it is linked from: its own, and for the entries of a
// StructReg, first those of the StructReg, named once for all of its entries.
struct Pending {
    Node* node;
    pugi::xml_node own;
    // When the own elements were already named while creating: [first, last) of the builder's list.
    bool named = false;
    uint32_t first = 0, last = 0;
    // The StructReg's elements, [sharedFirst, sharedLast) of the builder's list.
    uint32_t sharedFirst = 0, sharedLast = 0;
};

struct NamedElement {
    pugi::xml_node xml;
    const char* text;
    El id;
};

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

size_t LineOf(const char* data, size_t size, ptrdiff_t offset);

class Builder {
public:
    Builder(NodeMap& map, Linker& linker, const std::string& source, size_t expectedNodes)
        : m_map(map), m_linker(linker), m_source(source) {
        m_elements.reserve(source.size() / 40);  // about one element in 50 bytes of a description
        m_pending.reserve(expectedNodes);
    }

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
                const size_t pending = m_pending.size();
                const Identity identity = IdentityOf(element);
                Node* node = Create(kind, element, NameOf(element, identity), identity.standard);
                if (kind == Kind::Enumeration)
                    CreateEntries(static_cast<EnumerationNode*>(node), element);
                NameElements(pending, element);
            }
        }
    }

    void LinkAll() {
        for (const Pending& pending : m_pending) {
            for (uint32_t at = pending.sharedFirst; at != pending.sharedLast; ++at) {
                const NamedElement& named = m_elements[at];
                m_linker.SetCurrent(named.id, named.text);
                pending.node->ReadElement(named.xml, m_linker);
            }
            if (pending.named) {
                for (uint32_t at = pending.first; at != pending.last; ++at) {
                    const NamedElement& named = m_elements[at];
                    m_linker.SetCurrent(named.id, named.text);
                    pending.node->ReadElement(named.xml, m_linker);
                }
                m_linker.SetCurrent(El::Unknown);
                pending.node->FinishLink(m_linker);
                continue;
            }
            // Plain sibling steps: pugi's range iterators cost several calls per element.
            for (pugi::xml_node element = pending.own.first_child(); element;
                 element = element.next_sibling()) {
                if (element.type() != pugi::node_element)
                    continue;
                m_linker.SetCurrent(ElementOf(element.name()));
                pending.node->ReadElement(element, m_linker);
            }
            pending.node->FinishLink(m_linker);
        }
        for (const Pending& pending : m_pending)
            pending.node->Prepare(m_linker);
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
        m_pending.push_back(Pending{added, xml});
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
            m_pending.push_back(Pending{added, entry});
        }
    }

    // The entries of a StructReg share its elements: they are named, and the inline address
    // formulas among them created, once for all entries.
    void CreateStructEntries(const pugi::xml_node& xml) {
        pugi::xml_node first = FirstChildNamed(xml, "StructEntry");
        if (!first)
            return;
        const bool standard = IdentityOf(xml).standard;
        const uint32_t sharedFirst = static_cast<uint32_t>(m_elements.size());
        NameChildren(xml, NameOf(first, IdentityOf(first)), true);
        const uint32_t sharedLast = static_cast<uint32_t>(m_elements.size());
        for (pugi::xml_node entry = first; entry; entry = entry.next_sibling("StructEntry")) {
            const Identity identity = IdentityOf(entry);
            auto node = m_map.Make<IntRegNode>(m_map, m_map.NextId(), NameOf(entry, identity), entry, true);
            if (identity.hasNameSpace ? identity.standard : standard)
                node->SetNameSpace(Standard);
            Node* added = m_map.Add(std::move(node));
            const size_t pending = m_pending.size();
            m_pending.push_back(Pending{added, entry});
            m_pending[pending].sharedFirst = sharedFirst;
            m_pending[pending].sharedLast = sharedLast;
            NameElements(pending, entry);
        }
    }

    // Names the elements of the node at m_pending[pending] once, for linking.
    void NameElements(size_t pending, const pugi::xml_node& xml) {
        const uint32_t first = static_cast<uint32_t>(m_elements.size());
        NameChildren(xml, m_pending[pending].node->Name(), false);
        Pending& named = m_pending[pending];
        named.named = true;
        named.first = first;
        named.last = static_cast<uint32_t>(m_elements.size());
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
            m_elements.push_back(NamedElement{inner, inner.child_value(), id});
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
    std::vector<Pending> m_pending;
    std::vector<NamedElement> m_elements;
    int m_inlineCount = 0;
};

size_t LineOf(const char* data, size_t size, ptrdiff_t offset) {
    size_t line = 1;
    size_t end = offset < 0 ? 0 : std::min(size, static_cast<size_t>(offset));
    for (size_t i = 0; i < end; ++i)
        if (data[i] == '\n')
            ++line;
    return line;
}

}  // namespace

std::unique_ptr<NodeMap> LoadNodeMap(std::string text, const std::string& deviceName, bool suppressStrings) {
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

    auto map = std::make_unique<NodeMap>(deviceName, std::move(source), std::move(document));
    Linker linker(*map, suppressStrings);
    // Entries of enumerations are nodes too; reserve for about two per element.
    size_t elements = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        ++elements;
    map->Reserve(elements * 2);
    Builder builder(*map, linker, *map->Source(), elements * 2);
    builder.CreateAll(root, 0);
    map->IndexNodes();
    builder.LinkAll();
    map->Finish();
    return map;
}

}  // namespace Impl
}  // namespace GenApi
