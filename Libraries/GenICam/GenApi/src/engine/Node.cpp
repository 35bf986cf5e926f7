#include "engine/Node.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/load/Linker.h"
#include "engine/NodeMap.h"

namespace GenApi {
namespace Impl {

namespace {

EAccessMode ApplyImposed(EAccessMode mode, EAccessMode imposed) {
    if (mode == NI || mode == NA)
        return mode;
    switch (imposed) {
        case RO:
            return (mode == RW || mode == RO) ? RO : NA;
        case WO:
            return (mode == RW || mode == WO) ? WO : NA;
        case NA:
            return NA;
        case NI:
            return NI;
        default:
            return mode;
    }
}

struct FlagReset {
    bool& flag;
    ~FlagReset() { flag = false; }
};

// What a pIsImplemented, pIsAvailable or pIsLocked node says.
enum class Check { Absent, No, Yes, Unreadable };

Check Evaluate(Node* check) {
    if (!check)
        return Check::Absent;
    try {
        return check->InternalGetInt(false, false) != 0 ? Check::Yes : Check::No;
    } catch (const std::exception&) {
        return Check::Unreadable;
    }
}

}  // namespace

int64_t SaturatedInt(double value) {
    if (std::isfinite(value) && value >= -9.2233720368547758e18 && value < 9.2233720368547758e18)
        return static_cast<int64_t>(value);
    return value < 0 ? INT64_MIN : INT64_MAX;
}

void NumberRef::SetConstant(double value) {
    kind = Constant;
    floatValue = value;
    intValue = SaturatedInt(value);
}

int64_t NumberRef::ReferencedInt(bool ignoreCache) const {
    DepthGuard guard(node);
    return node->InternalGetInt(false, ignoreCache);
}

double NumberRef::ReferencedFloat(bool ignoreCache) const {
    DepthGuard guard(node);
    return node->InternalGetFloat(false, ignoreCache);
}

gcstring Node::GetName(bool fullQualified) const {
    if (!fullQualified)
        return m_name;
    return gcstring(m_nameSpace == Standard ? "Std::" : "Cust::") + m_name;
}

void Node::InvalidateNode() {
    Scope scope(this);
    NodeState& state = State();
    state.valueValid = false;
    state.accessValid = false;
    m_map.NotifyChanged(this);
}

ECachingMode Node::GetCachingMode() const {
    return m_cachable ? WriteThrough : NoCache;
}

gcstring Node::GetDeviceName() const {
    return m_map.GetDeviceName();
}

void Node::GetChildren(node_vector& children) const {
    Scope scope(this);
    children.clear();
    std::vector<Link> links;
    CollectLinks(links);
    for (const Link& link : links)
        if (link.role == LinkRole::Value || link.role == LinkRole::Limit || link.role == LinkRole::Access)
            children.push_back(link.node);
}

void Node::GetParents(node_vector& parents) const {
    Scope scope(this);
    parents.assign(m_dependents.begin(), m_dependents.end());
}

CallbackHandleType Node::RegisterCallback(CNodeCallback* callback) {
    if (!callback)
        Fail<GenICam::InvalidArgumentException>("RegisterCallback", "Callback is NULL");
    Scope scope(this);
    State().callbacks.push_back(callback);
    return reinterpret_cast<CallbackHandleType>(callback);
}

bool Node::DeregisterCallback(CallbackHandleType handle) {
    Scope scope(this);
    return m_map.Deregister(State(), reinterpret_cast<CNodeCallback*>(handle));
}

INodeMap* Node::GetNodeMap() const {
    return &m_map;
}

namespace {

// An element's text without the line breaks and indentation around it.
std::string Trimmed(const char* text) {
    const char* end = text + std::strlen(text);
    while (text < end && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    while (end > text && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    return std::string(text, end);
}

void Append(gcstring& joined, const std::string& part, bool first) {
    if (!first)
        joined += '\t';
    joined += part;
}

}  // namespace

Node::Property Node::PropertyOf(const pugi::xml_node& element) const {
    Property property{element.name(), Trimmed(element.child_value()), std::string()};
    for (pugi::xml_attribute attribute : element.attributes()) {
        if (!property.attribute.empty())
            property.attribute += '\t';
        property.attribute += attribute.value();
    }
    return property;
}

void Node::CollectProperties(std::vector<Property>& properties) const {
    properties.push_back({"Name", m_name, std::string()});
    // The entries of a StructReg take its attributes and elements, then add their own.
    const bool structEntry = !std::strcmp(m_xml.name(), "StructEntry");
    const pugi::xml_node shared = structEntry ? m_xml.parent() : pugi::xml_node();
    for (pugi::xml_attribute attribute : m_xml.attributes())
        if (std::strcmp(attribute.name(), "Name") != 0)
            properties.push_back({attribute.name(), attribute.value(), std::string()});
    for (pugi::xml_attribute attribute : shared.attributes())
        if (std::strcmp(attribute.name(), "Name") != 0 && !m_xml.attribute(attribute.name()))
            properties.push_back({attribute.name(), attribute.value(), std::string()});
    for (const pugi::xml_node& definition : {shared, m_xml})
        for (pugi::xml_node element : definition.children())
            if (element.type() == pugi::node_element && std::strcmp(element.name(), "StructEntry") != 0)
                properties.push_back(PropertyOf(element));
}

bool Node::GetProperty(const gcstring& propertyName, gcstring& valueStr, gcstring& attributeStr) {
    Scope scope(this);
    std::vector<Property> properties;
    CollectProperties(properties);
    valueStr.clear();
    attributeStr.clear();
    // A property given several times has each value, and each value's attributes, after a tab.
    bool found = false, attributes = false;
    for (const Property& property : properties) {
        if (property.name != propertyName)
            continue;
        Append(valueStr, property.value, !found);
        Append(attributeStr, property.attribute, !found);
        attributes = attributes || !property.attribute.empty();
        found = true;
    }
    if (!attributes)
        attributeStr.clear();
    return found;
}

void Node::GetPropertyNames(gcstring_vector& propertyNames) const {
    Scope scope(this);
    std::vector<Property> properties;
    CollectProperties(properties);
    propertyNames.clear();
    for (const Property& property : properties)
        if (std::find(propertyNames.begin(), propertyNames.end(), property.name) == propertyNames.end())
            propertyNames.push_back(property.name);
}

INode* Node::GetAlias() const {
    return m_alias;
}
INode* Node::GetCastAlias() const {
    return m_castAlias;
}

EAccessMode Node::GetAccessMode() const {
    Scope scope(this);
    return InternalAccessMode();
}

EAccessMode Node::InternalAccessMode() const {
    NodeState& state = State();
    if (m_accessCachable && state.accessValid)
        return state.access;
    // A node whose availability depends on itself: answer with its own rules only.
    if (state.inAccessEvaluation)
        return BaseAccessMode();
    DepthGuard guard(this);
    state.inAccessEvaluation = true;
    FlagReset reset{state.inAccessEvaluation};
    // A check that cannot be read (one computed from a chunk while none is attached) makes the
    // node not available, and a lock that cannot be read holds it locked. Such answers are not
    // kept: the node comes back once its checks can be read.
    bool keep = m_accessCachable;
    EAccessMode mode;
    const Check implemented = Evaluate(m_isImplemented);
    if (implemented == Check::No) {
        mode = NI;
    } else if (implemented == Check::Unreadable) {
        mode = NA;
        keep = false;
    } else {
        const Check available = Evaluate(m_isAvailable);
        if (available == Check::No) {
            mode = NA;
        } else if (available == Check::Unreadable) {
            mode = NA;
            keep = false;
        } else {
            mode = ApplyImposed(BaseAccessMode(), m_imposed);
            if (m_isLocked && (mode == RW || mode == WO)) {
                const Check locked = Evaluate(m_isLocked);
                keep = keep && locked != Check::Unreadable;
                if (locked != Check::No)
                    mode = mode == RW ? RO : NA;
            }
        }
    }
    if (keep) {
        state.access = mode;
        state.accessValid = true;
    }
    return mode;
}

int64_t Node::IntegerOf(double value, const char* operation) const {
    if (!std::isfinite(value))
        Fail<GenICam::OutOfRangeException>(operation, FormatText("Value %g has no integer", value));
    return SaturatedInt(value);
}

void Node::CheckReadable(const char* operation) const {
    if (!IsReadable(InternalAccessMode()))
        Fail<GenICam::AccessException>(operation, "Node is not readable");
}

void Node::CheckWritable(const char* operation) const {
    if (!IsWritable(InternalAccessMode()))
        Fail<GenICam::AccessException>(operation, "Node is not writable");
}

void Node::GetSelectedFeatures(value_vector& features) const {
    Scope scope(this);
    features.clear();
    for (Node* node : m_selected)
        if (IValue* value = dynamic_cast<IValue*>(node))
            features.push_back(value);
}

void Node::GetSelectingFeatures(value_vector& features) const {
    Scope scope(this);
    features.clear();
    for (Node* node : m_selecting)
        if (IValue* value = dynamic_cast<IValue*>(node))
            features.push_back(value);
}

int64_t Node::InternalGetInt(bool, bool) {
    Fail<GenICam::LogicalErrorException>("GetValue", "Node has no integer value");
}

double Node::InternalGetFloat(bool verify, bool ignoreCache) {
    return static_cast<double>(InternalGetInt(verify, ignoreCache));
}

void Node::InternalSetInt(int64_t, bool) {
    Fail<GenICam::LogicalErrorException>("SetValue", "Node has no integer value to set");
}

void Node::InternalSetFloat(double value, bool verify) {
    if (!std::isfinite(value) || value < -9.2233720368547758e18 || value >= 9.2233720368547758e18)
        Fail<GenICam::OutOfRangeException>("SetValue", FormatText("Value %g does not fit an integer", value));
    InternalSetInt(static_cast<int64_t>(std::llround(value)), verify);
}

int64_t Node::InternalGetIntMin() {
    return INT64_MIN;
}
int64_t Node::InternalGetIntMax() {
    return INT64_MAX;
}
int64_t Node::InternalGetIntInc() {
    return 1;
}
double Node::InternalGetFloatMin() {
    return static_cast<double>(InternalGetIntMin());
}
double Node::InternalGetFloatMax() {
    return static_cast<double>(InternalGetIntMax());
}
bool Node::InternalEntryValue(const std::string&, int64_t&) const {
    return false;
}

bool Node::ReadElement(const pugi::xml_node& element, Linker& linker) {
    switch (linker.Current()) {
        case El::ToolTip:
            return m_toolTip = linker.SuppressStrings() ? "" : linker.Text(element), true;
        case El::Description:
            return m_description = linker.SuppressStrings() ? "" : linker.Text(element), true;
        case El::DisplayName:
            return m_displayName = linker.Text(element), true;
        case El::DocuURL:
            return m_docuURL = linker.Text(element), true;
        case El::Visibility:
            return m_visibility = linker.ParseVisibility(this, element, m_visibility), true;
        case El::EventID:
            return m_eventID = linker.Text(element), true;
        case El::Extension:
        case El::ExposeStatic:
        case El::MergePriority:
            return true;
        case El::ImposedAccessMode:
            return m_imposed = linker.ParseAccessMode(this, element, m_imposed), true;
        case El::IsDeprecated:
            return m_deprecated = linker.ParseYesNo(this, element, m_deprecated), true;
        case El::Streamable:
            return m_streamable = linker.ParseYesNo(this, element, m_streamable), true;
        case El::PollingTime:
            return m_pollingTime = linker.ParseInt(this, element), true;
        case El::pIsImplemented:
            return m_isImplemented = linker.Resolve(this, element), true;
        case El::pIsAvailable:
            return m_isAvailable = linker.Resolve(this, element), true;
        case El::pIsLocked:
            return m_isLocked = linker.Resolve(this, element), true;
        case El::pBlockPolling:
            return m_blockPolling = linker.Resolve(this, element), true;
        case El::pAlias:
            return m_alias = linker.Resolve(this, element), true;
        case El::pCastAlias:
            return m_castAlias = linker.Resolve(this, element), true;
        case El::pInvalidator:
            return m_map.AddListed(this, linker.Resolve(this, element), false), true;
        case El::pSelected:
            return m_map.AddListed(this, linker.Resolve(this, element), true), true;
        case El::pError:
            return linker.Resolve(this, element), true;
        default:
            return false;
    }
}

void Node::FinishLink(Linker&) {}

void Node::CollectLinks(std::vector<Link>& links) const {
    for (Node* node : {m_isImplemented, m_isAvailable, m_isLocked})
        if (node)
            links.push_back({node, LinkRole::Access});
    if (m_blockPolling)
        links.push_back({m_blockPolling, LinkRole::Access});
    for (Node* node : m_invalidators)
        links.push_back({node, LinkRole::Invalidator});
    for (Node* node : m_selected)
        links.push_back({node, LinkRole::Selected});
}

gcstring ValueNode::ToString(bool verify, bool ignoreCache) {
    Scope scope(this);
    CheckReadable("ToString");
    return InternalToString(verify, ignoreCache);
}

void ValueNode::FromString(const gcstring& valueString, bool verify) {
    Scope scope(this);
    CheckWritable("FromString");
    InternalFromString(valueString, verify);
}

bool ValueNode::IsValueCacheValid() const {
    Scope scope(this);
    return m_cachable && State().valueValid;
}

Scope::Scope(const Node* node) : m_map(node->Map()) {
    m_map.Enter();
}
Scope::Scope(NodeMap& map) : m_map(map) {
    m_map.Enter();
}
Scope::~Scope() {
    m_map.Leave();
}

DepthGuard::DepthGuard(const Node* node) : m_map(node->Map()) {
    m_map.EnterEvaluation();
}
DepthGuard::~DepthGuard() {
    m_map.LeaveEvaluation();
}

bool ParseInt64(const char* text, int64_t& value) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (!*text)
        return false;
    // Plain digits that cannot overflow, the common case, are read here; anything else goes
    // through strtoull.
    unsigned long long magnitude = 0;
    const char* end = text;
    const int maxDigits = base == 10 ? 19 : 16;
    for (; end - text < maxDigits; ++end) {
        const char c = *end;
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        magnitude = magnitude * static_cast<unsigned>(base) + digit;
    }
    if (end != text)
        while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
            ++end;
    if (end == text || *end) {
        errno = 0;
        char* parsedEnd = nullptr;
        magnitude = std::strtoull(text, &parsedEnd, base);
        if (parsedEnd == text || errno == ERANGE || *text == '-' || *text == '+')
            return false;
        while (*parsedEnd == ' ' || *parsedEnd == '\t' || *parsedEnd == '\r' || *parsedEnd == '\n')
            ++parsedEnd;
        if (*parsedEnd)
            return false;
    }
    if (negative) {
        if (magnitude > 9223372036854775808ULL)
            return false;
        value = static_cast<int64_t>(0 - magnitude);
    } else {
        // Hexadecimal constants may use the full 64 bits (0xFFFFFFFFFFFFFFFF is -1).
        if (base == 10 && magnitude > static_cast<unsigned long long>(INT64_MAX))
            return false;
        value = static_cast<int64_t>(magnitude);
    }
    return true;
}

bool ParseDouble(const char* text, double& value) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    if (!*text)
        return false;
    int64_t asInt;
    if ((text[0] == '0' || ((text[0] == '-' || text[0] == '+') && text[1] == '0')) &&
        std::strpbrk(text, "xX") && ParseInt64(text, asInt)) {
        value = static_cast<double>(asInt);
        return true;
    }
    char* end = nullptr;
    value = std::strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    return *end == '\0';
}

}  // namespace Impl
}  // namespace GenApi
