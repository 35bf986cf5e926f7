#pragma once

#include <unordered_set>
#include <vector>

#include "GenApi/Types.h"
#include "engine/reads/BatchStore.h"

namespace GenApi {
namespace Impl {

class Node;
class NodeMap;

// Reads ahead, in stacked reads, the registers that nodes need. Each round evaluates the nodes
// still waiting, as far as the values at hand take them: the first register that is neither
// cached nor in the batch ends a node's evaluation for the round and goes on the list to read.
// The list is read in one stacked read per port, into the batch, and the next round goes on from
// there; registers whose address or length comes from values read in a round are reached in the
// next. Only registers that the evaluation reads are read, and, where a formula goes on past a
// variable put off as if it read 0, the single registers it reads then (see BeginSpeculation):
// never a range that a device might not answer. The node map's lock and a read batch are held
// throughout.
class Prefetcher {
public:
    explicit Prefetcher(NodeMap& map) : m_map(map) {}
    Prefetcher(const Prefetcher&) = delete;
    Prefetcher& operator=(const Prefetcher&) = delete;

    void Run(const std::vector<Node*>& nodes, EPrefetchMode mode);

    // Raised through the evaluation of a node to put it off to the next round, or to give it up
    // (a register that a stacked read could not read, or one too long to read ahead).
    struct Deferral {
        bool abandon;
    };
    // Called by a register about to be read from its port while the prefetch evaluates: raises
    // Deferral to read it with the next stacked read, or returns when it is to be read now (its
    // port has no stacked reads).
    void Defer(const RegisterRange& range);
    // A formula goes on past a variable put off, as if it read 0: the registers met meanwhile may
    // not be needed, so only single registers (a word at a multiple of 4, which a device answers
    // or refuses but does not ignore) are put on the list; nested formulas count.
    void BeginSpeculation() { ++m_speculating; }
    void EndSpeculation() { --m_speculating; }

private:
    struct Target {
        Node* node;
        EPrefetchMode mode;
    };
    std::vector<Target> Targets(const std::vector<Node*>& nodes, EPrefetchMode mode) const;
    // True when the target must wait for the next round.
    bool Waits(const Target& target);
    void ReadRequested();

    NodeMap& m_map;
    // This round's registers to read, each once, in the order met.
    std::vector<RegisterRange> m_requested;
    std::unordered_set<RegisterRange, RegisterRange::Hash> m_inRequest;
    // Registers that a stacked read left unread: evaluation reads them alone and reports why.
    std::unordered_set<RegisterRange, RegisterRange::Hash> m_failed;
    int m_speculating = 0;
};

}  // namespace Impl
}  // namespace GenApi
