#include "engine/NodeMap.h"

#include <algorithm>
#include <cstring>

#include "engine/NodeKinds.h"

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
    m_states.reserve(count);
    if (count * 2 > m_index.size())
        GrowIndex(count * 2);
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
    std::string_view name(node->Name());
    // At most half the slots in use keeps the probes short.
    if ((m_nodes.size() + 1) * 2 > m_index.size())
        GrowIndex((m_nodes.size() + 1) * 2);
    const uint32_t hash = HashOf(name);
    size_t at = hash & m_indexMask;
    for (; m_index[at].node; at = (at + 1) & m_indexMask) {
        const Slot& slot = m_index[at];
        if (slot.hash == hash && slot.length == name.size() &&
            std::memcmp(slot.name, name.data(), name.size()) == 0)
            Throw<GenICam::PropertyException>(
                FormatText("Node '%s' is defined more than once", node->Name()));
    }
    Node* added = node.get();
    // The index compares against its own copy: the names lie close together there, not spread
    // over the whole description.
    m_index[at] = Slot{added, Keep({name}), hash, static_cast<uint32_t>(name.size())};
    m_nodes.push_back(std::move(node));
    m_states.emplace_back();
    return added;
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
    for (Node* node : m_polled) {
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

void NodeMap::AddListed(Node* owner, Node* listed, bool selected) {
    (selected ? m_listedSelected : m_listedInvalidators).push_back({owner->Id(), listed});
}

void NodeMap::Finish() {
    const size_t count = m_nodes.size();
    // Edges grouped by target, in the order they were found.
    auto layOut = [count](const std::vector<Edge>& edges, std::vector<Node*>& flat,
                          std::vector<uint32_t>& start) {
        start.assign(count + 1, 0);
        for (const Edge& edge : edges)
            ++start[edge.first + 1];
        for (size_t i = 0; i < count; ++i)
            start[i + 1] += start[i];
        flat.resize(edges.size());
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (const Edge& edge : edges)
            flat[next[edge.first]++] = edge.second;
    };
    std::vector<uint32_t> invalidatorStart, selectedStart;
    layOut(m_listedInvalidators, m_invalidatorsFlat, invalidatorStart);
    layOut(m_listedSelected, m_selectedFlat, selectedStart);
    std::vector<Edge>().swap(m_listedInvalidators);
    std::vector<Edge>().swap(m_listedSelected);
    // Children of every node by role, in flat arrays: [start[i], start[i + 1]) belongs to node i.
    std::vector<uint32_t> valueStart(count + 1, 0), accessStart(count + 1, 0);
    std::vector<uint32_t> valueIds, accessIds;
    std::vector<const char*> valueElements;
    valueIds.reserve(count * 2);
    valueElements.reserve(count * 2);
    std::vector<Node::Link> links;
    // Registers at the same constant address of the same port see each other's writes.
    struct Location {
        Node* port;
        int64_t address;
        Node* reg;
    };
    std::vector<Location> locations;
    // Edges of the graph, gathered first and laid out per node in one array at the end.
    std::vector<Edge> dependentEdges, selectingEdges;
    dependentEdges.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        Node* node = m_nodes[i].get();
        // Each pass over the nodes visits memory spread wide: the lists are set in this one,
        // before the links that include them are collected.
        node->SetLists(
            NodeSpan{m_invalidatorsFlat.data() + invalidatorStart[i],
                     m_invalidatorsFlat.data() + invalidatorStart[i + 1]},
            NodeSpan{m_selectedFlat.data() + selectedStart[i], m_selectedFlat.data() + selectedStart[i + 1]});
        links.clear();
        node->CollectLinks(links);
        for (const Node::Link& link : links) {
            if (link.role == LinkRole::Selected) {
                if (link.node != node)
                    dependentEdges.push_back({node->Id(), link.node});
                selectingEdges.push_back({link.node->Id(), node});
            } else if (link.node != node) {
                dependentEdges.push_back({link.node->Id(), node});
            }
            if (link.role == LinkRole::Value) {
                valueIds.push_back(link.node->Id());
                valueElements.push_back(link.element);
            } else if (link.role == LinkRole::Access)
                accessIds.push_back(link.node->Id());
        }
        valueStart[i + 1] = static_cast<uint32_t>(valueIds.size());
        accessStart[i + 1] = static_cast<uint32_t>(accessIds.size());
        Node* port = nullptr;
        int64_t address = 0;
        if (node->ConstantLocation(port, address))
            locations.push_back({port, address, node});
    }
    std::sort(locations.begin(), locations.end(), [](const Location& a, const Location& b) {
        return a.port != b.port ? a.port < b.port : a.address < b.address;
    });
    for (size_t first = 0; first < locations.size();) {
        size_t last = first + 1;
        while (last < locations.size() && locations[last].port == locations[first].port &&
               locations[last].address == locations[first].address)
            ++last;
        if (last - first >= 2 && last - first <= 64) {
            auto shadow = std::make_shared<std::vector<uint8_t>>();
            for (size_t a = first; a < last; ++a) {
                locations[a].reg->ShareWrites(shadow);
                for (size_t b = first; b < last; ++b)
                    if (locations[b].reg != locations[a].reg)
                        dependentEdges.push_back({locations[a].reg->Id(), locations[b].reg});
            }
        }
        first = last;
    }
    // The graph passes below work on ids and local flags: the node objects are spread over
    // memory and only written once at the end.
    std::vector<uint8_t> cachable(count, 1), accessCachable(count, 1);

    // Value references must not form a cycle: evaluation would never end.
    std::vector<uint8_t> color(count, 0);
    std::vector<std::pair<uint32_t, uint32_t>> stack;
    for (uint32_t start = 0; start < count; ++start) {
        if (color[start])
            continue;
        stack.emplace_back(start, 0);
        color[start] = 1;
        while (!stack.empty()) {
            const uint32_t node = stack.back().first;
            uint32_t& next = stack.back().second;
            const uint32_t first = valueStart[node], last = valueStart[node + 1];
            if (first + next < last) {
                const uint32_t child = valueIds[first + next++];
                if (color[child] == 1) {
                    // The path from the child's place on the stack back to the child itself.
                    std::string path;
                    for (auto it = stack.begin(); it != stack.end(); ++it) {
                        if (path.empty() && it->first != child)
                            continue;
                        size_t edge = valueStart[it->first] + it->second - 1;
                        path +=
                            std::string(m_nodes[it->first]->Name()) + " -<" + valueElements[edge] + ">-> ";
                    }
                    path += m_nodes[child]->Name();
                    Throw<GenICam::PropertyException>(
                        FormatText("Node '%s' refers to itself through its values: %s",
                                   m_nodes[child]->Name(), path.c_str()));
                }
                if (color[child] == 0) {
                    color[child] = 1;
                    stack.emplace_back(child, 0);
                }
                continue;
            }
            // All children done: the node's value is cachable when every input is.
            bool nodeCachable = m_nodes[node]->OwnValueCachable();
            for (uint32_t at = first; at != last; ++at)
                nodeCachable = nodeCachable && cachable[valueIds[at]];
            cachable[node] = nodeCachable;
            color[node] = 2;
            stack.pop_back();
        }
    }

    // An access mode may be kept when everything it is computed from may be kept: the access modes
    // of its value children, and the values and access modes of its access children. Access
    // references can form loops, so the flags are settled by spreading "not cachable" from the
    // nodes that start it to everything that reads them, each node once.
    std::vector<uint32_t> readerStart(count + 1, 0), readers;
    for (size_t node = 0; node < count; ++node) {
        for (uint32_t at = valueStart[node]; at != valueStart[node + 1]; ++at)
            ++readerStart[valueIds[at] + 1];
        for (uint32_t at = accessStart[node]; at != accessStart[node + 1]; ++at)
            ++readerStart[accessIds[at] + 1];
    }
    for (size_t node = 0; node < count; ++node)
        readerStart[node + 1] += readerStart[node];
    readers.resize(readerStart[count]);
    {
        std::vector<uint32_t> fill(readerStart.begin(), readerStart.end() - 1);
        for (uint32_t node = 0; node < count; ++node) {
            for (uint32_t at = valueStart[node]; at != valueStart[node + 1]; ++at)
                readers[fill[valueIds[at]]++] = node;
            for (uint32_t at = accessStart[node]; at != accessStart[node + 1]; ++at)
                readers[fill[accessIds[at]]++] = node;
        }
    }
    std::vector<uint32_t> pending;
    for (uint32_t node = 0; node < count; ++node) {
        for (uint32_t at = accessStart[node]; at != accessStart[node + 1]; ++at) {
            if (!cachable[accessIds[at]]) {
                accessCachable[node] = 0;
                pending.push_back(node);
                break;
            }
        }
    }
    while (!pending.empty()) {
        const uint32_t node = pending.back();
        pending.pop_back();
        for (uint32_t at = readerStart[node]; at != readerStart[node + 1]; ++at) {
            const uint32_t reader = readers[at];
            if (accessCachable[reader]) {
                accessCachable[reader] = 0;
                pending.push_back(reader);
            }
        }
    }

    std::vector<uint32_t> dependentStart, selectingStart;
    layOut(dependentEdges, m_dependentsFlat, dependentStart);
    layOut(selectingEdges, m_selectingFlat, selectingStart);
    // Dependents ordered by node, each once, for a stable notification order; packed in place.
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        Node** first = m_dependentsFlat.data() + dependentStart[i];
        Node** last = m_dependentsFlat.data() + dependentStart[i + 1];
        std::sort(first, last, [](Node* a, Node* b) { return a->Id() < b->Id(); });
        last = std::unique(first, last);
        dependentStart[i] = static_cast<uint32_t>(kept);
        for (Node** it = first; it != last; ++it)
            m_dependentsFlat[kept++] = *it;
    }
    dependentStart[count] = static_cast<uint32_t>(kept);
    m_dependentsFlat.resize(kept);
    for (size_t i = 0; i < count; ++i) {
        Node* node = m_nodes[i].get();
        node->SetCachable(cachable[i] != 0);
        node->SetAccessCachable(accessCachable[i] != 0);
        node->SetDependencies(NodeSpan{m_dependentsFlat.data() + dependentStart[i],
                                       m_dependentsFlat.data() + dependentStart[i + 1]},
                              NodeSpan{m_selectingFlat.data() + selectingStart[i],
                                       m_selectingFlat.data() + selectingStart[i + 1]});
        if (node->GetPollingTime() > 0)
            m_polled.push_back(node);
    }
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
        for (Node* dependent : closure[i]->Dependents()) {
            NodeState& state = m_states[dependent->Id()];
            if (state.visitMark == mark)
                continue;
            state.visitMark = mark;
            closure.push_back(dependent);
        }
    }
}

void NodeMap::NotifyChanged(Node* origin) {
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
