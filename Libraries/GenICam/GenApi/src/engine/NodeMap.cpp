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

namespace {

// While the graph is built, an entry of a node's dependents is the dependent's id shifted left,
// with how the dependent refers to the node in the low bits.
constexpr uint32_t kReadsValue = 1;
constexpr uint32_t kReadsAccess = 2;
constexpr uint32_t kRoleBits = 2;

struct DependentEdge {
    uint32_t target;
    uint32_t entry;
};

// A register at a constant address; registers at the same address are chained from the first.
struct Location {
    Node* port;
    int64_t address;
    uint32_t reg;
    uint32_t next;  // the next register at the same address, or kNone
    uint32_t size;  // how many registers share the address; set on the first only
};
constexpr uint32_t kNone = ~0u;

// Pairs grouped by their first member, each group in the order given. The lists are read node
// by node, so they are grouped already and only the check is paid.
template <class Pair>
void GroupByFirst(std::vector<Pair>& pairs) {
    auto byFirst = [](const Pair& a, const Pair& b) { return a.first < b.first; };
    if (!std::is_sorted(pairs.begin(), pairs.end(), byFirst))
        std::stable_sort(pairs.begin(), pairs.end(), byFirst);
}

// Entries ordered by dependent, for the lists that received entries out of node order (selected
// nodes): an insertion sort moves the few, a long list in disorder is sorted.
void SortEntries(uint32_t* first, uint32_t* last) {
    uint32_t* at = first == last ? last : first + 1;
    while (at != last && (at[-1] >> kRoleBits) <= (*at >> kRoleBits))
        ++at;
    if (at == last)
        return;
    if (last - first > 32) {
        std::sort(first, last, [](uint32_t a, uint32_t b) { return (a >> kRoleBits) < (b >> kRoleBits); });
        return;
    }
    for (; at != last; ++at) {
        const uint32_t entry = *at;
        uint32_t* hole = at;
        while (hole != first && (hole[-1] >> kRoleBits) > (entry >> kRoleBits)) {
            *hole = hole[-1];
            --hole;
        }
        *hole = entry;
    }
}

// Chains the registers at the same port and address (a hash table of the first of each).
void ChainLocations(std::vector<Location>& locations) {
    size_t size = 16;
    while (size < locations.size() * 2)
        size *= 2;
    std::vector<uint32_t> table(size, kNone);
    for (uint32_t at = 0; at < locations.size(); ++at) {
        Location& location = locations[at];
        uint64_t hash = (reinterpret_cast<uintptr_t>(location.port) ^
                         static_cast<uint64_t>(location.address) * 0x9E3779B97F4A7C15ull) *
                        0xFF51AFD7ED558CCDull;
        for (size_t slot = (hash >> 32) & (size - 1);; slot = (slot + 1) & (size - 1)) {
            if (table[slot] == kNone) {
                table[slot] = at;
                location.size = 1;
                break;
            }
            Location& first = locations[table[slot]];
            if (first.port == location.port && first.address == location.address) {
                location.next = first.next;
                first.next = at;
                ++first.size;
                break;
            }
        }
    }
}

}  // namespace

void NodeMap::Finish() {
    const uint32_t count = static_cast<uint32_t>(m_nodes.size());
    // The pInvalidator and pSelected lists, grouped by owner in one array each.
    GroupByFirst(m_listedInvalidators);
    GroupByFirst(m_listedSelected);
    m_invalidatorsFlat.resize(m_listedInvalidators.size());
    for (size_t at = 0; at < m_listedInvalidators.size(); ++at)
        m_invalidatorsFlat[at] = m_listedInvalidators[at].second;
    m_selectedFlat.resize(m_listedSelected.size());
    for (size_t at = 0; at < m_listedSelected.size(); ++at)
        m_selectedFlat[at] = m_listedSelected[at].second;

    // One pass over the nodes gathers everything the graph needs: the node objects are spread
    // over memory, the passes after this one work on ids and local arrays only.
    // Edges are counted per target at start[target + 2] and laid out by a counting sort below.
    std::vector<uint32_t> start(size_t(count) + 2, 0);
    std::vector<DependentEdge> edges;
    edges.reserve(size_t(count) * 4);
    std::vector<uint32_t> valueChildren(count);
    std::vector<uint8_t> cachable(count), accessCachable(count, 1);
    // Entries arrive in node order, except in the lists marked here.
    std::vector<uint8_t> outOfOrder(count, 0);
    std::vector<std::pair<uint32_t, uint32_t>> selecting;  // selected node, selecting node
    std::vector<uint32_t> ownAccess;                       // nodes whose access depends on themselves
    std::vector<Location> locations;
    std::vector<Node::Link> links;
    links.reserve(64);
    // The next owner of a listed node in each list, to skip the many nodes without any.
    size_t invalidator = 0, selected = 0;
    uint32_t nextInvalidated = m_listedInvalidators.empty() ? kNone : m_listedInvalidators[0].first;
    uint32_t nextSelector = m_listedSelected.empty() ? kNone : m_listedSelected[0].first;
    for (uint32_t i = 0; i < count; ++i) {
        Node* node = m_nodes[i].get();
        const size_t firstInvalidator = invalidator, firstSelected = selected;
        if (nextInvalidated == i) {
            while (invalidator < m_listedInvalidators.size() && m_listedInvalidators[invalidator].first == i)
                ++invalidator;
            nextInvalidated =
                invalidator < m_listedInvalidators.size() ? m_listedInvalidators[invalidator].first : kNone;
        }
        if (nextSelector == i) {
            while (selected < m_listedSelected.size() && m_listedSelected[selected].first == i)
                ++selected;
            nextSelector = selected < m_listedSelected.size() ? m_listedSelected[selected].first : kNone;
        }
        node->SetLists(
            NodeSpan{m_invalidatorsFlat.data() + firstInvalidator, m_invalidatorsFlat.data() + invalidator},
            NodeSpan{m_selectedFlat.data() + firstSelected, m_selectedFlat.data() + selected});
        links.clear();
        node->CollectLinks(links);
        uint32_t values = 0;
        for (const Node::Link& link : links) {
            const uint32_t target = link.node->Id();
            if (link.role == LinkRole::Selected) {
                // The selected node depends on its selector.
                if (target != i) {
                    edges.push_back({i, target << kRoleBits});
                    ++start[i + 2];
                    outOfOrder[i] = 1;
                }
                selecting.push_back({target, i});
                continue;
            }
            uint32_t reads = 0;
            if (link.role == LinkRole::Value) {
                reads = kReadsValue;
                ++values;
            } else if (link.role == LinkRole::Access) {
                reads = kReadsAccess;
            }
            if (target != i) {
                edges.push_back({target, (i << kRoleBits) | reads});
                ++start[target + 2];
            } else if (reads == kReadsAccess) {
                ownAccess.push_back(i);
            }
        }
        valueChildren[i] = values;
        cachable[i] = node->OwnValueCachable();
        Node* port = nullptr;
        int64_t address = 0;
        if (node->ConstantLocation(port, address))
            locations.push_back({port, address, i, kNone, 0});
        if (node->GetPollingTime() > 0)
            m_polled.push_back(node);
    }
    std::vector<Edge>().swap(m_listedInvalidators);
    std::vector<Edge>().swap(m_listedSelected);

    // Registers at the same constant address of the same port see each other's writes: they
    // share one shadow and form a ring that invalidation follows (see CollectClosure). Edges
    // between every pair would grow with the square of the group, 992 for a StructReg of 32 bits.
    if (locations.size() >= 2) {
        ChainLocations(locations);
        std::vector<uint32_t> group;
        for (const Location& first : locations) {
            if (first.size < 2)
                continue;
            auto shadow = std::make_shared<std::vector<uint8_t>>();
            group.clear();
            for (uint32_t a = static_cast<uint32_t>(&first - locations.data()); a != kNone;
                 a = locations[a].next) {
                m_nodes[locations[a].reg]->ShareWrites(shadow);
                group.push_back(locations[a].reg);
            }
            if (m_sharingNext.empty())
                m_sharingNext.assign(count, kNone);
            std::sort(group.begin(), group.end());
            for (size_t at = 0; at < group.size(); ++at)
                m_sharingNext[group[at]] = group[(at + 1) % group.size()];
        }
    }

    // Every node's entries in one array: node t's are [start[t], start[t + 1]).
    for (size_t t = 1; t < start.size(); ++t)
        start[t] += start[t - 1];
    std::vector<uint32_t> entries(edges.size());
    for (const DependentEdge& edge : edges)
        entries[start[edge.target + 1]++] = edge.entry;
    std::vector<DependentEdge>().swap(edges);

    // Value references must not form a cycle: evaluation would never end. Nodes are settled once
    // all their value inputs are; a node's value is cachable when its own and all inputs are.
    std::vector<uint32_t> work(count);
    uint32_t settled = 0, waiting = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (!valueChildren[i])
            work[waiting++] = i;
    while (settled < waiting) {
        const uint32_t node = work[settled++];
        const bool nodeCachable = cachable[node] != 0;
        for (uint32_t at = start[node]; at != start[node + 1]; ++at) {
            if (!(entries[at] & kReadsValue))
                continue;
            const uint32_t reader = entries[at] >> kRoleBits;
            if (!nodeCachable)
                cachable[reader] = 0;
            if (--valueChildren[reader] == 0)
                work[waiting++] = reader;
        }
    }
    if (settled != count)
        ThrowValueCycle();

    // An access mode may be kept when everything it is computed from may be kept: the access modes
    // of its value children, and the values and access modes of its access children. Access
    // references can form loops, so "not cachable" is spread from the nodes that start it to
    // everything that reads them, each node once.
    uint32_t pending = 0;
    auto spreadTo = [&](uint32_t node) {
        if (accessCachable[node]) {
            accessCachable[node] = 0;
            work[pending++] = node;
        }
    };
    for (uint32_t node = 0; node < count; ++node) {
        if (cachable[node])
            continue;
        for (uint32_t at = start[node]; at != start[node + 1]; ++at)
            if (entries[at] & kReadsAccess)
                spreadTo(entries[at] >> kRoleBits);
    }
    for (uint32_t node : ownAccess)
        if (!cachable[node])
            spreadTo(node);
    while (pending) {
        const uint32_t node = work[--pending];
        for (uint32_t at = start[node]; at != start[node + 1]; ++at)
            if (entries[at] & (kReadsValue | kReadsAccess))
                spreadTo(entries[at] >> kRoleBits);
    }

    // Dependents ordered by node, each once, for a stable notification order; selecting nodes in
    // the order read.
    GroupByFirst(selecting);
    m_selectingFlat.resize(selecting.size());
    m_dependentsFlat.resize(entries.size());
    Node** dependent = m_dependentsFlat.data();
    size_t selector = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t* first = entries.data() + start[i];
        uint32_t* last = entries.data() + start[i + 1];
        if (outOfOrder[i])
            SortEntries(first, last);
        Node** firstDependent = dependent;
        uint32_t previous = kNone;
        for (const uint32_t* at = first; at != last; ++at) {
            const uint32_t id = *at >> kRoleBits;
            if (id != previous)
                *dependent++ = m_nodes[id].get();
            previous = id;
        }
        const size_t firstSelector = selector;
        for (; selector < selecting.size() && selecting[selector].first == i; ++selector)
            m_selectingFlat[selector] = m_nodes[selecting[selector].second].get();
        Node* node = m_nodes[i].get();
        node->SetCachable(cachable[i] != 0);
        node->SetAccessCachable(accessCachable[i] != 0);
        node->SetDependencies(
            NodeSpan{firstDependent, dependent},
            NodeSpan{m_selectingFlat.data() + firstSelector, m_selectingFlat.data() + selector});
    }
    m_dependentsFlat.resize(static_cast<size_t>(dependent - m_dependentsFlat.data()));
}

void NodeMap::ThrowValueCycle() const {
    // Rare: the value children are gathered again, with their elements, and walked depth first
    // in node order, so that the cycle named is the first one met.
    const size_t count = m_nodes.size();
    std::vector<uint32_t> valueStart(count + 1, 0), valueIds;
    std::vector<const char*> valueElements;
    std::vector<Node::Link> links;
    for (size_t i = 0; i < count; ++i) {
        links.clear();
        m_nodes[i]->CollectLinks(links);
        for (const Node::Link& link : links) {
            if (link.role == LinkRole::Value) {
                valueIds.push_back(link.node->Id());
                valueElements.push_back(link.element);
            }
        }
        valueStart[i + 1] = static_cast<uint32_t>(valueIds.size());
    }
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
            color[node] = 2;
            stack.pop_back();
        }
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
        Node* node = closure[i];
        for (Node* dependent : node->Dependents()) {
            NodeState& state = m_states[dependent->Id()];
            if (state.visitMark == mark)
                continue;
            state.visitMark = mark;
            closure.push_back(dependent);
        }
        // The next register of the ring at the node's address brings in the whole ring.
        if (!m_sharingNext.empty() && m_sharingNext[node->Id()] != kNone) {
            Node* next = m_nodes[m_sharingNext[node->Id()]].get();
            NodeState& state = m_states[next->Id()];
            if (state.visitMark != mark) {
                state.visitMark = mark;
                closure.push_back(next);
            }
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
