#include "engine/load/Linker.h"

#include <cstring>

#include "QoUtilsLib/Logger.h"
#include "engine/NodeMap.h"
#include "engine/load/ElementNames.h"
#include "engine/nodes/Port.h"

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

// A node reads the elements it is linked from.
void ReadElements(Linker& linker, const NodeRecord& record, const std::vector<NamedElement>& elements) {
    Node* node = record.node;
    for (uint32_t at = record.sharedFirst; at != record.sharedLast; ++at) {
        const NamedElement& named = elements[at];
        linker.SetCurrent(named.id, named.text);
        node->ReadElement(named.xml, linker);
    }
    if (record.named) {
        for (uint32_t at = record.first; at != record.last; ++at) {
            const NamedElement& named = elements[at];
            linker.SetCurrent(named.id, named.text);
            node->ReadElement(named.xml, linker);
        }
        return;
    }
    // Nodes made while reading the elements of another (entries, inline formulas) name theirs
    // here. Plain sibling steps: pugi's range iterators cost several calls per element.
    for (pugi::xml_node element = record.own.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        linker.SetCurrent(ElementOf(element.name()));
        node->ReadElement(element, linker);
    }
}

}  // namespace

void Linker::LinkAll(const NodeRecords& records) {
    for (const NodeRecord& record : records.nodes) {
        ReadElements(*this, record, records.elements);
        SetCurrent(El::Unknown);
        record.node->FinishLink(*this);
    }
    // Formulas are compiled once every node has read its elements, when entry values are known.
    for (const NodeRecord& record : records.nodes)
        record.node->Prepare(*this);
}

}  // namespace Impl
}  // namespace GenApi
