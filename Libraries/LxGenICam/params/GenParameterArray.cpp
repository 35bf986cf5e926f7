#include "GenParameterArray.h"

#include <cctype>
#include <cstdlib>
#include <unordered_set>

#include "LxExtensionQuery.h"
#include "LxGenParameterArray.h"

namespace LxGenICamLib {

GenParameterArray::~GenParameterArray() {
    Clear();
}

void GenParameterArray::Clear() {
    chunkAdapter.reset();
    // Cut every callback first, so that no notification reaches a parameter half destroyed.
    for (LxGenParameter* parameter : parameterList) {
        GenParameterInternal* record = GenParameterAccess::Record(parameter);
        if (record->link)
            record->link->Disarm();
    }
    for (LxGenParameter* parameter : parameterList)
        delete parameter;
    for (LxGenCategory* category : categoryList)
        delete category;
    parameterMap.clear();
    parameterList.clear();
    categoryMap.clear();
    categoryList.clear();
    categoryPlaces.clear();  // only the parameters just deleted pointed into it
}

GenParameterEnum::~GenParameterEnum() {
    GenParameterInternal& record = Record();
    for (LxGenEnumEntry* entry : record.entries)
        delete entry;
    record.entries.clear();
}

namespace {

const char* const kFile = "Libraries/LxGenICam/GenParameterArray";
const char* const kBuild = "LxGenICamLib::GenParameterArrayManager::Build";

// The node's name for a log line, whatever happens.
std::string NameForLog(GenApi::INode* node) {
    try {
        return std::string(node->GetName());
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return "<unnamed>";
    }
}

// Whether the node is implemented: false also when its access mode cannot be read, which is logged
// with what (a feature or an entry) is left out for that reason.
bool IsNodeImplemented(GenApi::INode* node, const char* what) {
    try {
        return node->GetAccessMode() != GenApi::NI;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        const std::string description = CurrentExceptionText();
        QoUtilsLib::Logger logger(kLoggerChannel, 0);
        if (logger.IsPriorityEnabled(QoUtilsLib::LOG_WARNING)) {
            logger.Log(QoUtilsLib::LOG_WARNING, kFile, __LINE__, kBuild,
                       "%s %s left out, its access mode cannot be read: %s", what, NameForLog(node).c_str(),
                       description.c_str());
        }
        return false;
    }
}

// The device's vendor name in lower case, "" when there is none or it cannot be read.
std::string ReadVendorName(GenApi::INodeMap* nodeMap) {
    try {
        GenApi::IValue* value = dynamic_cast<GenApi::IValue*>(nodeMap->GetNode("DeviceVendorName"));
        if (!value)
            return std::string();
        std::string text = value->ToString(false, false);
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return std::string();
    }
}

// LXGENICAM_REGISTER_CACHE (off, on or check), when set, decides what the node map keeps.
void ApplyRegisterCacheSetting(GenApi::INodeMap* nodeMap) {
    const char* setting = std::getenv("LXGENICAM_REGISTER_CACHE");
    if (!setting || !*setting)
        return;
    GenApi::ERegisterCachePolicy policy;
    if (!ParseRegisterCachePolicy(setting, policy)) {
        QoUtilsLib::Logger logger(kLoggerChannel, 0);
        if (logger.IsPriorityEnabled(QoUtilsLib::LOG_WARNING))
            logger.Log(
                QoUtilsLib::LOG_WARNING, kFile, __LINE__, kBuild,
                "LXGENICAM_REGISTER_CACHE='%s' is none of off, on and check: the register cache stays on",
                setting);
        return;
    }
    nodeMap->SetRegisterCachePolicy(policy);
}

bool IsFactoryName(const std::string& name) {
    return name.compare(0, 7, "Factory") == 0 || name == "IsFactorySettings";
}

// One run of Build over one array.
class Builder {
public:
    Builder(LxGenParameterArray* array, GenParameterArray& state) : m_array(array), m_state(state) {}

    // Walks the categories; the features met are added by AddFound.
    void WalkFrom(GenApi::ICategory* root);
    // The features met, and the nodes added besides them, for a prefetch of their access modes.
    GenApi::node_vector Found() const;
    void AddFound();
    void AddParameter(GenApi::INode* node, const CategoryPlace* place);
    void AddFactoryNodes();

private:
    // A category being walked: its features and how far the walk has come through them.
    struct Frame {
        GenApi::ICategory* category;
        GenApi::INode* node;
        const CategoryPlace* place;
        GenApi::value_vector features;
        size_t next;
    };

    void Enter(GenApi::ICategory* category, const CategoryPlace* parent);
    void AddCategory(const Frame& frame);
    [[noreturn]] void RefuseDepth(GenApi::ICategory* category);
    template <class Concrete, class Interface>
    std::unique_ptr<LxGenParameter> Create(Interface* typed, GenApi::INode* node,
                                           Interface* GenParameterInternal::*slot);
    void AddEntries(GenParameterInternal& record);

    LxGenParameterArray* m_array;
    GenParameterArray& m_state;
    // The categories being walked, outermost first. The walk keeps its own stack, so that the
    // depth of a description never meets the depth of the thread's stack.
    std::vector<Frame> m_stack;
    // Every category met: one reached again, through another parent or round a loop, is not
    // walked again, which keeps the walk linear in the categories and their references.
    std::unordered_set<const GenApi::ICategory*> m_met;
    // The features met, in the order met, with the category each was met in.
    std::vector<std::pair<GenApi::INode*, const CategoryPlace*>> m_found;
};

GenApi::INode* CategoryNode(GenApi::ICategory* category) {
    if (GenApi::INode* node = dynamic_cast<GenApi::INode*>(category))
        return node;
    return category->GetNode();
}

void Builder::Enter(GenApi::ICategory* category, const CategoryPlace* parent) {
    if (m_stack.size() >= GenParameterArrayManager::kMaxCategoryDepth)
        RefuseDepth(category);
    Frame frame{category, nullptr, nullptr, GenApi::value_vector(), 0};
    category->GetFeatures(frame.features);
    frame.node = CategoryNode(category);
    m_state.categoryPlaces.push_back(CategoryPlace{std::string(frame.node->GetName()), parent});
    frame.place = &m_state.categoryPlaces.back();
    m_stack.push_back(std::move(frame));
}

void Builder::RefuseDepth(GenApi::ICategory* category) {
    const std::string name = NameForLog(CategoryNode(category));
    const std::string message = QoUtilsLib::Format(
        "Category %s is nested deeper than %u levels of categories; the parameter array refuses the "
        "description",
        name.c_str(), GenParameterArrayManager::kMaxCategoryDepth);
    QoUtilsLib::Logger logger(kLoggerChannel, 0);
    if (logger.IsPriorityEnabled(QoUtilsLib::LOG_ERROR))
        logger.Log(QoUtilsLib::LOG_ERROR, kFile, __LINE__, kBuild, "%s", message.c_str());
    throw GenICam::RuntimeException(
        GenICam::GenericException::Compose(message, "RuntimeException", "", "").c_str());
}

void Builder::WalkFrom(GenApi::ICategory* root) {
    m_met.insert(root);
    Enter(root, nullptr);
    while (!m_stack.empty()) {
        Frame& frame = m_stack.back();
        if (frame.next == frame.features.size()) {
            AddCategory(frame);
            m_stack.pop_back();
            continue;
        }
        GenApi::IValue* feature = frame.features[frame.next++];
        if (GenApi::ICategory* subCategory = dynamic_cast<GenApi::ICategory*>(feature)) {
            if (m_met.insert(subCategory).second)
                Enter(subCategory, frame.place);  // frame is not used after this
        } else if (GenApi::INode* node = dynamic_cast<GenApi::INode*>(feature)) {
            m_found.emplace_back(node, frame.place);
        }
    }
}

GenApi::node_vector Builder::Found() const {
    GenApi::node_vector nodes;
    nodes.reserve(m_found.size() + 2);
    for (const auto& found : m_found)
        nodes.push_back(found.first);
    for (const char* name : {"TLParamsLocked", "DeviceVendorName"})
        if (GenApi::INode* node = m_state.nodeMap->GetNode(name))
            nodes.push_back(node);
    return nodes;
}

void Builder::AddFound() {
    std::vector<std::pair<GenApi::INode*, const CategoryPlace*>> found;
    found.swap(m_found);
    for (const auto& feature : found)
        AddParameter(feature.first, feature.second);
}

// A name that an earlier Build on this array wrapped keeps its object, as for parameters.
void Builder::AddCategory(const Frame& frame) {
    const std::string& name = frame.place->name;
    if (m_state.categoryMap.count(name))
        return;
    std::unique_ptr<GenCategory> object(new GenCategory);
    GenParameterInternal& record = object->Record();
    record.node = frame.node;
    record.category = frame.category;
    record.name = name;
    record.array = m_array;
    m_state.categoryList.push_back(object.get());
    LxGenCategory* stored = object.release();  // the list owns it now
    m_state.categoryMap.emplace(name, stored);
}

template <class Concrete, class Interface>
std::unique_ptr<LxGenParameter> Builder::Create(Interface* typed, GenApi::INode* node,
                                                Interface* GenParameterInternal::*slot) {
    Concrete* concrete = new Concrete;
    std::unique_ptr<LxGenParameter> object(concrete);
    GenParameterInternal& record = concrete->Record();
    record.*slot = typed;
    record.node = typed->GetNode();
    if (!record.node)
        record.node = node;
    return object;
}

void Builder::AddParameter(GenApi::INode* node, const CategoryPlace* place) {
    if (!IsNodeImplemented(node, "Feature") && !m_state.factoryMode)
        return;
    const std::string name = node->GetName();
    if (m_state.parameterMap.count(name))
        return;

    std::unique_ptr<LxGenParameter> object;
    if (auto* boolean = dynamic_cast<GenApi::IBoolean*>(node)) {
        object = Create<GenParameterBoolean>(boolean, node, &GenParameterInternal::boolean);
    } else if (auto* command = dynamic_cast<GenApi::ICommand*>(node)) {
        object = Create<GenParameterCommand>(command, node, &GenParameterInternal::command);
    } else if (auto* enumeration = dynamic_cast<GenApi::IEnumeration*>(node)) {
        object = Create<GenParameterEnum>(enumeration, node, &GenParameterInternal::enumeration);
    } else if (auto* floating = dynamic_cast<GenApi::IFloat*>(node)) {
        object = Create<GenParameterFloat>(floating, node, &GenParameterInternal::floating);
    } else if (auto* integer = dynamic_cast<GenApi::IInteger*>(node)) {
        object = Create<GenParameterInteger>(integer, node, &GenParameterInternal::integer);
    } else if (auto* string = dynamic_cast<GenApi::IString*>(node)) {
        object = Create<GenParameterString>(string, node, &GenParameterInternal::string);
    } else if (auto* reg = dynamic_cast<GenApi::IRegister*>(node)) {
        object = Create<GenParameterRegister>(reg, node, &GenParameterInternal::reg);
    } else {
        return;
    }

    GenParameterInternal& record = *GenParameterAccess::Record(object.get());
    record.name = name;
    record.categoryPlace = place;
    record.owner = object.get();
    record.array = m_array;
    record.arrayState = &m_state;
    if (record.enumeration)
        AddEntries(record);
    record.RegisterCallback();

    m_state.parameterList.push_back(object.get());
    LxGenParameter* stored = object.release();  // the list owns it now
    m_state.parameterMap[name] = stored;
}

void Builder::AddEntries(GenParameterInternal& record) {
    GenApi::node_vector nodes;
    record.enumeration->GetEntries(nodes);
    for (GenApi::INode* node : nodes) {
        if (!IsNodeImplemented(node, "Entry"))
            continue;
        GenApi::IEnumEntry* entryInterface = dynamic_cast<GenApi::IEnumEntry*>(node);
        if (!entryInterface)
            continue;
        std::unique_ptr<GenEnumEntry> entry(new GenEnumEntry);
        entry->Record().entry = entryInterface;
        entry->Record().symbolic = LxString(entryInterface->GetSymbolic());
        record.entries.push_back(entry.release());
    }
}

void Builder::AddFactoryNodes() {
    GenApi::node_vector nodes;
    m_state.nodeMap->GetNodes(nodes);
    for (GenApi::INode* node : nodes) {
        if (dynamic_cast<GenApi::ICategory*>(node))
            continue;
        const std::string name = node->GetName();
        if (IsFactoryName(name) && !m_state.parameterMap.count(name))
            AddParameter(node, nullptr);
    }
}

}  // namespace

void GenParameterArrayManager::Build(LxGenParameterArray* array, GenApi::INodeMap* nodeMap,
                                     GenApi::IPort* port) {
    if (!array)
        return;
    GenParameterArray& state = *array->m_internal;
    state.nodeMap = nodeMap;
    state.port = port;
    if (!nodeMap)
        return;
    ApplyRegisterCacheSetting(nodeMap);

    // One operation, each register read once, also where its value may not be kept: the features
    // are met first, then the access modes that decide which are wrapped are read ahead together.
    GenApi::CReadBatch batch(nodeMap);
    const std::string vendor = ReadVendorName(nodeMap);
    state.factoryMode = vendor.find("qel") != std::string::npos && LxExtensionQuery("qelfactory");

    Builder builder(array, state);
    if (GenApi::ICategory* root = dynamic_cast<GenApi::ICategory*>(nodeMap->GetNode("Root"))) {
        try {
            builder.WalkFrom(root);
        } catch (...) {
            builder.AddFound();  // what the walk met before it failed stays
            throw;
        }
    }
    batch.Prefetch(builder.Found(), GenApi::PrefetchAccessModes);
    builder.AddFound();
    if (state.factoryMode)
        builder.AddFactoryNodes();
    if (!state.parameterMap.count("TLParamsLocked")) {
        if (GenApi::INode* locked = nodeMap->GetNode("TLParamsLocked"))
            builder.AddParameter(locked, nullptr);
    }
}

void GenParameterArrayManager::Clear(LxGenParameterArray* array) {
    if (array)
        array->m_internal->Clear();
}

}  // namespace LxGenICamLib
