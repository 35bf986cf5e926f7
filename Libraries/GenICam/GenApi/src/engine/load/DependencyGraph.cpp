#include "engine/load/DependencyGraph.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/Errors.h"

namespace GenApi {
namespace Impl {

namespace {

constexpr uint32_t kNone = DependencyGraph::kNone;

// While the graph is built, an entry of a node's dependents is the dependent's id shifted left,
// with how the dependent refers to the node in the low bits.
constexpr uint32_t kReadsValue = 1;
constexpr uint32_t kReadsAccess = 2;
constexpr uint32_t kReadsLimit = 4;
constexpr uint32_t kRoleBits = 3;

// A node's caching flags, one bit per register cache policy that lets it keep its value (or its
// access mode): under RegisterCacheOn what the description allows; under RegisterCacheOff, and
// for all but registers under RegisterCacheCheck, only what is computed without the device.
constexpr uint8_t kKeptWhenOn = Node::kKeptWhenOn;
constexpr uint8_t kKeptWhenOff = Node::kKeptWhenOff;
constexpr uint8_t kKeptAlways = kKeptWhenOn | kKeptWhenOff;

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

// Every node's value references with the elements that make them, node by node.
struct ValueLinks {
    std::vector<uint32_t> start;  // node i's are [start[i], start[i + 1])
    std::vector<uint32_t> ids;
    std::vector<const char*> elements;
};

ValueLinks GatherValueLinks(const std::vector<NodePtr>& nodes) {
    ValueLinks value;
    value.start.assign(nodes.size() + 1, 0);
    std::vector<Node::Link> links;
    for (size_t i = 0; i < nodes.size(); ++i) {
        links.clear();
        nodes[i]->CollectLinks(links);
        for (const Node::Link& link : links) {
            if (link.role == LinkRole::Value) {
                value.ids.push_back(link.node->Id());
                value.elements.push_back(link.element);
            }
        }
        value.start[i + 1] = static_cast<uint32_t>(value.ids.size());
    }
    return value;
}

// The path of a cycle: from the child's place on the stack of the walk back to the child.
std::string CyclePath(const std::vector<NodePtr>& nodes, const ValueLinks& value,
                      const std::vector<std::pair<uint32_t, uint32_t>>& stack, uint32_t child) {
    std::string path;
    for (auto it = stack.begin(); it != stack.end(); ++it) {
        if (path.empty() && it->first != child)
            continue;
        size_t edge = value.start[it->first] + it->second - 1;
        path += std::string(nodes[it->first]->Name()) + " -<" + value.elements[edge] + ">-> ";
    }
    return path + nodes[child]->Name();
}

// Names the first cycle among value references; called once it is known there is one. Rare: the
// value references are gathered again, with their elements, and walked depth first in node
// order, so that the cycle named is the first one met.
void ThrowValueCycle(const std::vector<NodePtr>& nodes) {
    const size_t count = nodes.size();
    const ValueLinks value = GatherValueLinks(nodes);
    std::vector<uint8_t> color(count, 0);              // 1 on the walk's stack, 2 done
    std::vector<std::pair<uint32_t, uint32_t>> stack;  // node, and the next of its references
    for (uint32_t start = 0; start < count; ++start) {
        if (color[start])
            continue;
        stack.emplace_back(start, 0);
        color[start] = 1;
        while (!stack.empty()) {
            const uint32_t node = stack.back().first;
            uint32_t& next = stack.back().second;
            const uint32_t first = value.start[node], last = value.start[node + 1];
            if (first + next < last) {
                const uint32_t child = value.ids[first + next++];
                if (color[child] == 1)
                    Throw<GenICam::PropertyException>(
                        FormatText("Node '%s' refers to itself through its values: %s", nodes[child]->Name(),
                                   CyclePath(nodes, value, stack, child).c_str()));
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

// Builds the graph in steps over ids and local arrays; only the first touches the nodes, which
// are spread over memory, and the last hands them their lists.
class GraphBuilder {
public:
    GraphBuilder(const std::vector<NodePtr>& nodes, DependencyGraph& graph)
        : m_nodes(nodes), m_graph(graph), m_count(static_cast<uint32_t>(nodes.size())) {}

    void Build() {
        GroupListed();
        GatherLinks();
        ShareWritesAtOneAddress();
        LayOutEntries();
        SettleValues();
        SpreadUncachableThroughLimits();
        SpreadUncachableAccess();
        HandOutDependencies();
    }

private:
    // The pInvalidator and pSelected lists, grouped by owner in one array each.
    void GroupListed() {
        GroupByFirst(m_graph.listedInvalidators);
        GroupByFirst(m_graph.listedSelected);
        m_graph.invalidators.resize(m_graph.listedInvalidators.size());
        for (size_t at = 0; at < m_graph.listedInvalidators.size(); ++at)
            m_graph.invalidators[at] = m_graph.listedInvalidators[at].second;
        m_graph.selected.resize(m_graph.listedSelected.size());
        for (size_t at = 0; at < m_graph.listedSelected.size(); ++at)
            m_graph.selected[at] = m_graph.listedSelected[at].second;
    }

    // One pass over the nodes gathers everything the graph needs: each node's lists, its links
    // as edges counted per target at m_start[target + 2], its own caching, its constant address
    // and its polling. The lists are handed out here, on the way.
    void GatherLinks() {
        const uint32_t count = m_count;
        const std::vector<DependencyGraph::Listed>& invalidators = m_graph.listedInvalidators;
        const std::vector<DependencyGraph::Listed>& selectedLists = m_graph.listedSelected;
        m_start.assign(size_t(count) + 2, 0);
        m_edges.reserve(size_t(count) * 4);
        m_valueChildren.resize(count);
        m_cachable.resize(count);
        m_accessCachable.assign(count, kKeptAlways);
        m_outOfOrder.assign(count, 0);
        std::vector<Node::Link> links;
        links.reserve(64);
        // The next owner of a listed node in each list, to skip the many nodes without any.
        size_t invalidator = 0, selected = 0;
        uint32_t nextInvalidated = invalidators.empty() ? kNone : invalidators[0].first;
        uint32_t nextSelector = selectedLists.empty() ? kNone : selectedLists[0].first;
        for (uint32_t i = 0; i < count; ++i) {
            Node* node = m_nodes[i].get();
            const size_t firstInvalidator = invalidator, firstSelected = selected;
            if (nextInvalidated == i) {
                while (invalidator < invalidators.size() && invalidators[invalidator].first == i)
                    ++invalidator;
                nextInvalidated = invalidator < invalidators.size() ? invalidators[invalidator].first : kNone;
            }
            if (nextSelector == i) {
                while (selected < selectedLists.size() && selectedLists[selected].first == i)
                    ++selected;
                nextSelector = selected < selectedLists.size() ? selectedLists[selected].first : kNone;
            }
            node->SetLists(
                NodeSpan{m_graph.invalidators.data() + firstInvalidator,
                         m_graph.invalidators.data() + invalidator},
                NodeSpan{m_graph.selected.data() + firstSelected, m_graph.selected.data() + selected});
            links.clear();
            node->CollectLinks(links);
            uint32_t values = 0;
            for (const Node::Link& link : links)
                values += AddLink(i, link);
            m_valueChildren[i] = values;
            m_cachable[i] =
                node->OwnValueCachable() ? (node->OwnValueFromDevice() ? kKeptWhenOn : kKeptAlways) : 0;
            Node* port = nullptr;
            int64_t address = 0;
            if (node->ConstantLocation(port, address))
                m_locations.push_back({port, address, i, kNone, 0});
            if (node->GetPollingTime() > 0)
                m_graph.polled.push_back(node);
        }
        std::vector<DependencyGraph::Listed>().swap(m_graph.listedInvalidators);
        std::vector<DependencyGraph::Listed>().swap(m_graph.listedSelected);
    }

    // The edge of one link of node i; 1 when the link reads a value.
    uint32_t AddLink(uint32_t i, const Node::Link& link) {
        const uint32_t target = link.node->Id();
        if (link.role == LinkRole::Selected) {
            // The selected node depends on its selector.
            if (target != i) {
                m_edges.push_back({i, target << kRoleBits});
                ++m_start[i + 2];
                m_outOfOrder[i] = 1;
            }
            m_selecting.push_back({target, i});
            return 0;
        }
        uint32_t reads = 0;
        if (link.role == LinkRole::Value)
            reads = kReadsValue;
        else if (link.role == LinkRole::Access)
            reads = kReadsAccess;
        else if (link.role == LinkRole::Limit)
            reads = kReadsLimit;
        if (target != i) {
            m_edges.push_back({target, (i << kRoleBits) | reads});
            ++m_start[target + 2];
            m_limits = m_limits || reads == kReadsLimit;
        } else if (reads == kReadsAccess) {
            m_ownAccess.push_back(i);
        }
        return reads == kReadsValue;
    }

    // Registers at the same constant address of the same port see each other's writes: they
    // share one shadow and form a ring that invalidation follows (see NodeMap::CollectClosure).
    // Edges between every pair would grow with the square of the group, 992 for a StructReg of
    // 32 bits.
    void ShareWritesAtOneAddress() {
        if (m_locations.size() < 2)
            return;
        ChainLocations(m_locations);
        std::vector<uint32_t> group;
        for (const Location& first : m_locations) {
            if (first.size < 2)
                continue;
            auto shadow = std::make_shared<std::vector<uint8_t>>();
            group.clear();
            for (uint32_t a = static_cast<uint32_t>(&first - m_locations.data()); a != kNone;
                 a = m_locations[a].next) {
                m_nodes[m_locations[a].reg]->ShareWrites(shadow);
                group.push_back(m_locations[a].reg);
            }
            if (m_graph.sharingNext.empty())
                m_graph.sharingNext.assign(m_count, kNone);
            std::sort(group.begin(), group.end());
            for (size_t at = 0; at < group.size(); ++at)
                m_graph.sharingNext[group[at]] = group[(at + 1) % group.size()];
        }
    }

    // Every node's entries in one array, by a counting sort: node t's are
    // [m_start[t], m_start[t + 1]).
    void LayOutEntries() {
        for (size_t t = 1; t < m_start.size(); ++t)
            m_start[t] += m_start[t - 1];
        m_entries.resize(m_edges.size());
        for (const DependentEdge& edge : m_edges)
            m_entries[m_start[edge.target + 1]++] = edge.entry;
        std::vector<DependentEdge>().swap(m_edges);
    }

    // Value references must not form a cycle: evaluation would never end. Nodes are settled once
    // all their value inputs are; a node's value is cachable (under a policy) when its own and all
    // inputs are.
    void SettleValues() {
        const uint32_t count = m_count;
        const uint32_t* start = m_start.data();
        const uint32_t* entries = m_entries.data();
        uint32_t* valueChildren = m_valueChildren.data();
        uint8_t* cachable = m_cachable.data();
        m_work.resize(count);
        uint32_t* work = m_work.data();
        uint32_t settled = 0, waiting = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (!valueChildren[i])
                work[waiting++] = i;
        while (settled < waiting) {
            const uint32_t node = work[settled++];
            const uint8_t nodeCachable = cachable[node];
            for (uint32_t at = start[node]; at != start[node + 1]; ++at) {
                if (!(entries[at] & kReadsValue))
                    continue;
                const uint32_t reader = entries[at] >> kRoleBits;
                cachable[reader] &= nodeCachable;
                if (--valueChildren[reader] == 0)
                    work[waiting++] = reader;
            }
        }
        if (settled != count)
            ThrowValueCycle(m_nodes);
    }

    // Limits are no values, but a node is kept only when its limits may be kept too: a formula
    // that reads them (X.Max) keeps its result.
    void SpreadUncachableThroughLimits() {
        if (m_limits)
            SpreadCleared(m_cachable.data(), kReadsLimit, kReadsValue | kReadsLimit, {});
    }

    // An access mode may be kept when everything it is computed from may be kept: the access
    // modes of its value children, and the values and access modes of its access children.
    void SpreadUncachableAccess() {
        SpreadCleared(m_accessCachable.data(), kReadsAccess, kReadsValue | kReadsAccess, m_ownAccess);
    }

    // Clears caching bits in every node that reads, through entries of `first`, a value that may
    // not be kept under those policies, and in the listed nodes whose own value may not be; then
    // in every node that reads those through entries of `then`. References of these kinds can
    // form loops, so the bits are spread node by node, each bit of a node once.
    void SpreadCleared(uint8_t* flags, uint32_t first, uint32_t then, const std::vector<uint32_t>& listed) {
        const uint32_t count = m_count;
        const uint32_t* start = m_start.data();
        const uint32_t* entries = m_entries.data();
        const uint8_t* cachable = m_cachable.data();
        // A node comes back at most once per bit: two entries each, the bits in the low ones.
        m_work.resize(size_t(count) * 2);
        uint32_t* work = m_work.data();
        uint32_t pending = 0;
        auto spreadTo = [&](uint32_t node, uint8_t bits) {
            bits &= flags[node];
            if (bits) {
                flags[node] &= static_cast<uint8_t>(~bits);
                work[pending++] = node << 2 | bits;
            }
        };
        for (uint32_t node = 0; node < count; ++node) {
            const uint8_t cleared = static_cast<uint8_t>(~cachable[node] & kKeptAlways);
            if (!cleared)
                continue;
            for (uint32_t at = start[node]; at != start[node + 1]; ++at)
                if (entries[at] & first)
                    spreadTo(entries[at] >> kRoleBits, cleared);
        }
        for (uint32_t node : listed)
            spreadTo(node, static_cast<uint8_t>(~cachable[node] & kKeptAlways));
        while (pending) {
            const uint32_t item = work[--pending];
            const uint32_t node = item >> 2;
            const uint8_t bits = static_cast<uint8_t>(item & kKeptAlways);
            for (uint32_t at = start[node]; at != start[node + 1]; ++at)
                if (entries[at] & then)
                    spreadTo(entries[at] >> kRoleBits, bits);
        }
    }

    // Dependents ordered by node, each once, for a stable notification order; selecting nodes
    // in the order read. Each node gets them with its caching flags.
    void HandOutDependencies() {
        const uint32_t count = m_count;
        GroupByFirst(m_selecting);
        m_graph.selecting.resize(m_selecting.size());
        m_graph.dependents.resize(m_entries.size());
        Node** dependent = m_graph.dependents.data();
        size_t selector = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t* first = m_entries.data() + m_start[i];
            uint32_t* last = m_entries.data() + m_start[i + 1];
            if (m_outOfOrder[i])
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
            for (; selector < m_selecting.size() && m_selecting[selector].first == i; ++selector)
                m_graph.selecting[selector] = m_nodes[m_selecting[selector].second].get();
            Node* node = m_nodes[i].get();
            node->SetCaching(m_cachable[i], m_accessCachable[i]);
            node->SetDependencies(
                NodeSpan{firstDependent, dependent},
                NodeSpan{m_graph.selecting.data() + firstSelector, m_graph.selecting.data() + selector});
        }
        m_graph.dependents.resize(static_cast<size_t>(dependent - m_graph.dependents.data()));
    }

    const std::vector<NodePtr>& m_nodes;
    DependencyGraph& m_graph;
    const uint32_t m_count;
    std::vector<uint32_t> m_start;  // edges per target while gathering, then where entries start
    std::vector<DependentEdge> m_edges;
    std::vector<uint32_t> m_entries;
    std::vector<uint32_t> m_valueChildren;
    std::vector<uint8_t> m_cachable, m_accessCachable;
    bool m_limits = false;  // whether any node reads another's value as a limit
    // Entries arrive in node order, except in the lists marked here.
    std::vector<uint8_t> m_outOfOrder;
    std::vector<std::pair<uint32_t, uint32_t>> m_selecting;  // selected node, selecting node
    std::vector<uint32_t> m_ownAccess;                       // nodes whose access depends on themselves
    std::vector<Location> m_locations;
    std::vector<uint32_t> m_work;
};

}  // namespace

void BuildDependencyGraph(const std::vector<NodePtr>& nodes, DependencyGraph& graph) {
    GraphBuilder(nodes, graph).Build();
}

}  // namespace Impl
}  // namespace GenApi
