#include "engine/NodeMap.h"

#include <algorithm>
#include <cstring>

#include "engine/nodes/Port.h"
#include "engine/reads/Prefetcher.h"

namespace GenApi {
namespace Impl {

namespace {
// Far beyond any real description, small enough to stay clear of the stack's end.
constexpr int kMaxEvaluationDepth = 256;
}  // namespace

NodeMap::NodeMap(const std::string& deviceName, std::unique_ptr<std::string> source,
                 std::unique_ptr<pugi::xml_document> document)
    : m_deviceName(deviceName), m_source(std::move(source)), m_document(std::move(document)) {}

NodeMap::~NodeMap() {
    for (NodeState& state : m_states)
        for (CNodeCallback* callback : state.callbacks)
            callback->Destroy();
    for (CNodeCallback* callback : m_retired)
        callback->Destroy();
}

void NodeMap::Reserve(size_t count) {
    m_nodes.reserve(count);
}

uint32_t NodeMap::HashOf(std::string_view name) {
    // Eight bytes at a time, multiply and fold: names are short, and differ late
    // ("EnumEntry_X_..."), so every byte must count.
    const char* at = name.data();
    size_t left = name.size();
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
    while (left >= 8) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
        at += 8;
        left -= 8;
    }
    if (left) {
        // The last bytes, gathered without a call to memcpy of a variable length.
        uint64_t word = 0;
        for (size_t i = 0; i < left; ++i)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    hash *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(hash >> 32);
}

void NodeMap::GrowIndex(size_t capacity) {
    size_t size = 16;
    while (size < capacity)
        size *= 2;
    std::vector<Slot> old(size, Slot{nullptr, nullptr, 0, 0});
    old.swap(m_index);
    m_indexMask = size - 1;
    for (const Slot& slot : old) {
        if (!slot.node)
            continue;
        size_t at = slot.hash & m_indexMask;
        while (m_index[at].node)
            at = (at + 1) & m_indexMask;
        m_index[at] = slot;
    }
}

void* NodeMap::Allocate(size_t size, size_t align) {
    constexpr size_t kBlockSize = 65536;
    size_t skip = reinterpret_cast<uintptr_t>(m_nodeNext) % align
                      ? align - reinterpret_cast<uintptr_t>(m_nodeNext) % align
                      : 0;
    if (!m_nodeNext || skip + size > m_nodeLeft) {
        // new[] gives storage aligned for any fundamental type, enough for every node kind.
        size_t blockSize = std::max(size, kBlockSize);
        m_nodeBlocks.push_back(std::unique_ptr<unsigned char[]>(new unsigned char[blockSize]));
        m_nodeNext = m_nodeBlocks.back().get();
        m_nodeLeft = blockSize;
        skip = 0;
    }
    void* place = m_nodeNext + skip;
    m_nodeNext += skip + size;
    m_nodeLeft -= skip + size;
    return place;
}

Node* NodeMap::Add(NodePtr node) {
    Node* added = node.get();
    m_nodes.push_back(std::move(node));
    return added;
}

void NodeMap::IndexNodes() {
    // Sized once for the nodes there are: a guess made before creating them misses the entries of
    // enumerations and StructRegs and the nodes inside Groups, and growing moves every state and
    // rehashes every name. At most half the slots in use keeps the probes short.
    GrowIndex(m_nodes.size() * 2);
    for (const NodePtr& node : m_nodes) {
        const std::string_view name(node->Name());
        const uint32_t hash = HashOf(name);
        size_t at = hash & m_indexMask;
        for (; m_index[at].node; at = (at + 1) & m_indexMask) {
            const Slot& slot = m_index[at];
            if (slot.hash == hash && slot.length == name.size() &&
                std::memcmp(slot.name, name.data(), name.size()) == 0)
                Throw<GenICam::PropertyException>(
                    FormatText("Node '%s' is defined more than once", node->Name()));
        }
        m_index[at] = Slot{node.get(), name.data(), hash, static_cast<uint32_t>(name.size())};
    }
    m_states.resize(m_nodes.size());
}

Node* NodeMap::Find(std::string_view name) const {
    if (m_index.empty())
        return nullptr;
    const uint32_t hash = HashOf(name);
    for (size_t at = hash & m_indexMask; m_index[at].node; at = (at + 1) & m_indexMask) {
        const Slot& slot = m_index[at];
        if (slot.hash == hash && slot.length == name.size() &&
            std::memcmp(slot.name, name.data(), name.size()) == 0)
            return slot.node;
    }
    return nullptr;
}

const char* NodeMap::Keep(std::initializer_list<std::string_view> parts) {
    constexpr size_t kBlockSize = 16384;
    size_t length = 1;
    for (std::string_view part : parts)
        length += part.size();
    if (length > m_textLeft) {
        size_t size = std::max(length, kBlockSize);
        m_textBlocks.push_back(std::make_unique<char[]>(size));
        m_textNext = m_textBlocks.back().get();
        m_textLeft = size;
    }
    char* text = m_textNext;
    char* out = text;
    for (std::string_view part : parts) {
        std::memcpy(out, part.data(), part.size());
        out += part.size();
    }
    *out = '\0';
    m_textNext += length;
    m_textLeft -= length;
    return text;
}

void NodeMap::GetNodes(NodeList_t& nodes) const {
    Scope scope(const_cast<NodeMap&>(*this));
    nodes.clear();
    nodes.reserve(m_nodes.size());
    for (const auto& node : m_nodes)
        nodes.push_back(node.get());
}

INode* NodeMap::GetNode(const gcstring& name) const {
    std::string_view view(name);
    if (view.compare(0, 5, "Std::") == 0)
        view.remove_prefix(5);
    else if (view.compare(0, 6, "Cust::") == 0)
        view.remove_prefix(6);
    return Find(view);
}

void NodeMap::InvalidateNodes() const {
    Scope scope(const_cast<NodeMap&>(*this));
    DropBatch();
    std::vector<Node*> withCallbacks;
    for (size_t i = 0; i < m_states.size(); ++i) {
        m_states[i].valueValid = false;
        m_states[i].accessValid = false;
        if (!m_states[i].callbacks.empty())
            withCallbacks.push_back(m_nodes[i].get());
    }
    FireInside(withCallbacks);
    m_pendingOutside.insert(m_pendingOutside.end(), withCallbacks.begin(), withCallbacks.end());
}

bool NodeMap::Connect(IPort* port, const gcstring& portName) const {
    Scope scope(const_cast<NodeMap&>(*this));
    auto* node = dynamic_cast<PortNode*>(Find(portName));
    if (!node)
        return false;
    node->SetPort(port);
    DropBatch();
    for (NodeState& state : m_states) {
        state.valueValid = false;
        state.accessValid = false;
    }
    return true;
}

bool NodeMap::Connect(IPort* port) const {
    if (dynamic_cast<PortNode*>(Find("Device")))
        return Connect(port, "Device");
    PortNode* only = nullptr;
    for (const auto& node : m_nodes) {
        if (auto* candidate = dynamic_cast<PortNode*>(node.get())) {
            if (only)
                return false;
            only = candidate;
        }
    }
    return only ? Connect(port, only->Name()) : false;
}

void NodeMap::Poll(int64_t elapsedTime) {
    Scope scope(*this);
    for (Node* node : m_graph.polled) {
        NodeState& state = m_states[node->Id()];
        state.pollElapsed += elapsedTime;
        if (state.pollElapsed < node->GetPollingTime())
            continue;
        if (Node* blocker = node->PollingBlocker()) {
            if (blocker->InternalGetInt(false, false) != 0)
                continue;
        }
        state.pollElapsed = 0;
        state.valueValid = false;
        state.accessValid = false;
        NotifyChanged(node);
    }
}

bool NodeMap::ParseSwissKnifes(gcstring_vector* errorList) const {
    // Formulas are compiled and checked while loading; nothing is left to report here.
    if (errorList)
        errorList->clear();
    return true;
}

void NodeMap::Prefetch(const node_vector& nodes, EPrefetchMode mode) const {
    std::vector<Node*> own;
    own.reserve(nodes.size());
    for (INode* node : nodes)
        if (Node* ours = dynamic_cast<Node*>(node))
            if (&ours->Map() == this)
                own.push_back(ours);
    // A batch of its own at least, so that what the rounds read serves the rounds after them.
    BeginReadBatch();
    struct End {
        const NodeMap& map;
        Prefetcher* outer;
        ~End() {
            map.m_prefetcher = outer;
            map.EndReadBatch();
        }
    } end{*this, m_prefetcher};
    Prefetcher prefetcher(const_cast<NodeMap&>(*this));
    m_prefetcher = &prefetcher;
    prefetcher.Run(own, mode);
}

void NodeMap::BeginReadBatch() const {
    Enter();
    ++m_batchDepth;
}

void NodeMap::EndReadBatch() const {
    if (--m_batchDepth == 0)
        m_batch.Clear();
    Leave();
}

void NodeMap::SetRegisterCachePolicy(ERegisterCachePolicy policy) {
    Scope scope(*this);
    m_policy = policy;
    for (const NodePtr& node : m_nodes)
        node->ApplyCachePolicy(policy);
    for (NodeState& state : m_states) {
        state.valueValid = false;
        state.accessValid = false;
    }
    DropBatch();
}

void NodeMap::AddListed(Node* owner, Node* listed, bool selected) {
    (selected ? m_graph.listedSelected : m_graph.listedInvalidators).push_back({owner->Id(), listed});
}

void NodeMap::Finish() {
    BuildDependencyGraph(m_nodes, m_graph);
}

void NodeMap::FireOutsideAndUnlock() const {
    // The outermost operation ends: callbacks of the outside-lock type run after the lock
    // is released, each node once.
    std::vector<Node*> pending;
    pending.swap(m_pendingOutside);
    std::vector<CNodeCallback*> callbacks;
    ++m_visitMark;
    for (Node* node : pending) {
        NodeState& state = m_states[node->Id()];
        if (state.visitMark == m_visitMark)
            continue;
        state.visitMark = m_visitMark;
        callbacks.insert(callbacks.end(), state.callbacks.begin(), state.callbacks.end());
    }
    ++m_firing;
    m_lock.Unlock();
    for (CNodeCallback* callback : callbacks) {
        m_lock.Lock();
        bool retired = std::find(m_retired.begin(), m_retired.end(), callback) != m_retired.end();
        m_lock.Unlock();
        if (!retired)
            (*callback)(cbPostOutsideLock);
    }
    m_lock.Lock();
    if (--m_firing == 0)
        DestroyRetiredCallbacks();
    m_lock.Unlock();
}

void NodeMap::EnterEvaluation() const {
    if (++m_evaluationDepth > kMaxEvaluationDepth) {
        --m_evaluationDepth;
        Throw<GenICam::RuntimeException>("References are nested too deeply to evaluate");
    }
}

void NodeMap::CollectClosure(Node* origin, std::vector<Node*>& closure) const {
    uint32_t mark = ++m_visitMark;
    closure.clear();
    closure.push_back(origin);
    m_states[origin->Id()].visitMark = mark;
    for (size_t i = 0; i < closure.size(); ++i) {
        Node* node = closure[i];
        for (Node* dependent : node->Dependents()) {
            NodeState& state = m_states[dependent->Id()];
            if (state.visitMark == mark)
                continue;
            state.visitMark = mark;
            closure.push_back(dependent);
        }
        // The next register of the ring at the node's address brings in the whole ring.
        if (!m_graph.sharingNext.empty() && m_graph.sharingNext[node->Id()] != DependencyGraph::kNone) {
            Node* next = m_nodes[m_graph.sharingNext[node->Id()]].get();
            NodeState& state = m_states[next->Id()];
            if (state.visitMark != mark) {
                state.visitMark = mark;
                closure.push_back(next);
            }
        }
    }
}

void NodeMap::NotifyChanged(Node* origin) {
    DropBatch();
    std::vector<Node*> closure;
    CollectClosure(origin, closure);
    for (size_t i = 1; i < closure.size(); ++i) {
        NodeState& state = m_states[closure[i]->Id()];
        state.valueValid = false;
        state.accessValid = false;
    }
    m_states[origin->Id()].accessValid = false;
    FireInside(closure);
    for (Node* node : closure)
        if (!m_states[node->Id()].callbacks.empty())
            m_pendingOutside.push_back(node);
}

void NodeMap::FireInside(const std::vector<Node*>& nodes) const {
    ++m_firing;
    struct Done {
        const NodeMap& map;
        ~Done() {
            if (--map.m_firing == 0)
                map.DestroyRetiredCallbacks();
        }
    } done{*this};
    for (Node* node : nodes) {
        NodeState& state = m_states[node->Id()];
        if (state.callbacks.empty())
            continue;
        // Callbacks may register or deregister callbacks: walk a copy.
        std::vector<CNodeCallback*> callbacks = state.callbacks;
        for (CNodeCallback* callback : callbacks) {
            if (std::find(m_retired.begin(), m_retired.end(), callback) != m_retired.end())
                continue;
            (*callback)(cbPostInsideLock);
        }
    }
}

bool NodeMap::Deregister(NodeState& state, CNodeCallback* callback) const {
    auto found = std::find(state.callbacks.begin(), state.callbacks.end(), callback);
    if (found == state.callbacks.end())
        return false;
    state.callbacks.erase(found);
    if (m_firing > 0)
        m_retired.push_back(callback);
    else
        callback->Destroy();
    return true;
}

void NodeMap::DestroyRetiredCallbacks() const {
    std::vector<CNodeCallback*> retired;
    retired.swap(m_retired);
    for (CNodeCallback* callback : retired)
        callback->Destroy();
}

}  // namespace Impl
}  // namespace GenApi
