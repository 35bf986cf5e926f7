#include "engine/reads/Prefetcher.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "engine/NodeMap.h"
#include "engine/nodes/Enumeration.h"
#include "engine/nodes/Port.h"
#include "engine/nodes/RegisterBase.h"

namespace GenApi {
namespace Impl {

namespace {
// Far beyond the chains of registers of real descriptions; what is left after them is read when
// it is evaluated.
constexpr int kMaxRounds = 64;

// How much a mode reads: access modes, then the values of some nodes, then of all readable ones.
int Reads(EPrefetchMode mode) {
    return mode == PrefetchAccessModes ? 0 : mode == PrefetchWritableValues ? 1 : 2;
}
}  // namespace

// Each node once; with it the entries of an enumeration, whose access modes decide what it offers
// and which entry a value stands for, and with values the selectors of a node, which its value
// is read under.
std::vector<Prefetcher::Target> Prefetcher::Targets(const std::vector<Node*>& nodes,
                                                    EPrefetchMode mode) const {
    std::vector<Target> targets;
    targets.reserve(nodes.size());
    std::vector<int32_t> at(m_map.Nodes().size(), -1);
    // The modes rank by what they read: a node asked for twice gets the more.
    auto add = [&](Node* node, EPrefetchMode wanted) {
        int32_t& place = at[node->Id()];
        if (place < 0) {
            place = static_cast<int32_t>(targets.size());
            targets.push_back({node, wanted});
        } else if (Reads(wanted) > Reads(targets[static_cast<size_t>(place)].mode)) {
            targets[static_cast<size_t>(place)].mode = wanted;
        }
    };
    for (Node* node : nodes)
        add(node, mode);
    for (size_t i = 0; i < targets.size(); ++i) {
        Node* node = targets[i].node;
        if (auto* enumeration = dynamic_cast<EnumerationNode*>(node))
            for (EnumEntryNode* entry : enumeration->Entries())
                add(entry, PrefetchAccessModes);
        if (targets[i].mode != PrefetchAccessModes)
            for (Node* selector : node->Selecting())
                add(selector, targets[i].mode);
    }
    return targets;
}

void Prefetcher::Run(const std::vector<Node*>& nodes, EPrefetchMode mode) {
    std::vector<Target> waiting = Targets(nodes, mode);
    for (int round = 0; round < kMaxRounds && !waiting.empty(); ++round) {
        size_t kept = 0;
        for (const Target& target : waiting)
            if (Waits(target))
                waiting[kept++] = target;
        waiting.resize(kept);
        if (m_requested.empty())
            break;
        ReadRequested();
    }
}

bool Prefetcher::Waits(const Target& target) {
    try {
        const EAccessMode access = target.node->InternalAccessMode();
        if (target.mode == PrefetchAccessModes || !IsReadable(access) ||
            (target.mode == PrefetchWritableValues && !IsWritable(access)))
            return false;
        const EInterfaceType type = target.node->GetPrincipalInterfaceType();
        if (type == intfICommand || type == intfICategory)
            return false;
        if (auto* value = dynamic_cast<ValueNode*>(target.node))
            value->InternalToString(false, false);
        return false;
    } catch (const Deferral& deferral) {
        return !deferral.abandon;
    } catch (const std::exception&) {
        // Evaluated again when asked for, which reports it.
        return false;
    }
}

void Prefetcher::Defer(const RegisterRange& range) {
    if (range.length > RegisterBase::kMaxCachedLength)
        throw Deferral{true};
    if (!range.port->Stacked())
        return;
    if (m_failed.count(range))
        throw Deferral{true};
    if (m_speculating > 0 && (range.length != 4 || range.address % 4 != 0))
        throw Deferral{false};
    if (m_inRequest.insert(range).second)
        m_requested.push_back(range);
    throw Deferral{false};
}

void Prefetcher::ReadRequested() {
    BatchStore* batch = m_map.Batch();
    std::stable_sort(m_requested.begin(), m_requested.end(),
                     [](const RegisterRange& a, const RegisterRange& b) { return a.port < b.port; });
    for (auto first = m_requested.begin(); first != m_requested.end();) {
        auto last = std::find_if(first, m_requested.end(),
                                 [&](const RegisterRange& range) { return range.port != first->port; });
        const size_t count = static_cast<size_t>(last - first);
        size_t total = 0;
        for (auto range = first; range != last; ++range)
            total += static_cast<size_t>(range->length);
        std::vector<uint8_t> bytes(total);
        std::vector<PORT_REGISTER_STACK_ENTRY> entries(count);
        size_t offset = 0;
        for (size_t i = 0; i < count; ++i) {
            entries[i] = {static_cast<uint64_t>(first[i].address), bytes.data() + offset,
                          static_cast<size_t>(first[i].length)};
            offset += entries[i].Size;
        }
        std::unique_ptr<bool[]> filled(new bool[count]());
        try {
            first->port->InternalReadStacked(entries.data(), count, filled.get());
        } catch (const GenICam::GenericException&) {
            std::fill(filled.get(), filled.get() + count, false);
        }
        for (size_t i = 0; i < count; ++i) {
            if (filled[i] && batch)
                batch->Put(first[i], static_cast<const uint8_t*>(entries[i].pBuffer));
            else
                m_failed.insert(first[i]);
        }
        first = last;
    }
    m_requested.clear();
    m_inRequest.clear();
}

}  // namespace Impl
}  // namespace GenApi
