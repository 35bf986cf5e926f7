#pragma once

#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "GenApi/INodeMap.h"
#include "GenApi/Synch.h"
#include "engine/Node.h"
#include "engine/load/DependencyGraph.h"
#include "engine/reads/BatchStore.h"

namespace GenApi {
namespace Impl {

class PortNode;
class Prefetcher;

// A loaded description: the node graph, its store of changing state and its lock.
class NodeMap : public INodeMap {
public:
    NodeMap(const std::string& deviceName, std::unique_ptr<std::string> source,
            std::unique_ptr<pugi::xml_document> document);
    ~NodeMap() override;

    // INodeMap
    void GetNodes(NodeList_t& nodes) const override;
    INode* GetNode(const gcstring& name) const override;
    void InvalidateNodes() const override;
    bool Connect(IPort* port, const gcstring& portName) const override;
    bool Connect(IPort* port) const override;
    gcstring GetDeviceName() override { return m_deviceName; }
    void Poll(int64_t elapsedTime) override;
    CLock& GetLock() const override { return m_lock; }
    uint64_t GetNumNodes() const override { return m_nodes.size(); }
    bool ParseSwissKnifes(gcstring_vector* errorList = nullptr) const override;
    void Prefetch(const node_vector& nodes, EPrefetchMode mode = PrefetchValues) const override;
    void BeginReadBatch() const override;
    void EndReadBatch() const override;
    void SetRegisterCachePolicy(ERegisterCachePolicy policy) override;
    ERegisterCachePolicy GetRegisterCachePolicy() const override { return m_policy; }

    // --- Loading ---
    void Reserve(size_t count);
    // A node of kind T placed in the node map's blocks.
    template <class T, class... Args>
    std::unique_ptr<T, NodeDelete> Make(Args&&... args) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks are aligned for new only");
        void* place = Allocate(sizeof(T), alignof(T));
        return std::unique_ptr<T, NodeDelete>(new (place) T(std::forward<Args>(args)...));
    }
    Node* Add(NodePtr node);
    // Once every node is created, before linking: the name index and the store of states.
    void IndexNodes();
    Node* Find(std::string_view name) const;
    uint32_t NextId() const { return static_cast<uint32_t>(m_nodes.size()); }
    // Keeps a text alive as long as the node map (names made up by the loader).
    const char* Keep(std::initializer_list<std::string_view> parts);
    const std::vector<NodePtr>& Nodes() const { return m_nodes; }
    const std::string* Source() const { return m_source.get(); }
    // A pInvalidator (or pSelected) of a node, in the order read.
    void AddListed(Node* owner, Node* listed, bool selected);
    // Builds the dependency graph and the caching flags once every node is linked.
    void Finish();

    // --- Used by nodes, with the lock held ---
    NodeState& StateOf(uint32_t id) { return m_states[id]; }
    // A node changed: invalidates every node that depends on it and fires callbacks.
    void NotifyChanged(Node* origin);
    void Enter() const {
        m_lock.Lock();
        ++m_depth;
    }
    void Leave() const {
        if (--m_depth > 0 || m_pendingOutside.empty())
            m_lock.Unlock();
        else
            FireOutsideAndUnlock();
    }
    void EnterEvaluation() const;
    void LeaveEvaluation() const { --m_evaluationDepth; }
    bool Deregister(NodeState& state, CNodeCallback* callback) const;
    ERegisterCachePolicy Policy() const { return m_policy; }
    // What the open read batch read, or null outside one.
    BatchStore* Batch() const { return m_batchDepth > 0 ? &m_batch : nullptr; }
    // The prefetch evaluating ahead, or null.
    Prefetcher* Prefetching() const { return m_prefetcher; }

    // A fast hash of a text, eight bytes at a time (names, formula texts).
    static uint32_t HashOf(std::string_view name);

private:
    void* Allocate(size_t size, size_t align);
    void FireOutsideAndUnlock() const;
    void CollectClosure(Node* origin, std::vector<Node*>& closure) const;
    void FireInside(const std::vector<Node*>& nodes) const;
    void DestroyRetiredCallbacks() const;
    // Forgets what the open read batch read: after a change, it may no longer be the device's.
    void DropBatch() const {
        if (m_batchDepth > 0)
            m_batch.Clear();
    }

    std::string m_deviceName;
    std::unique_ptr<std::string> m_source;  // parsed in place: the document points into it
    std::unique_ptr<pugi::xml_document> m_document;
    // Blocks holding the nodes, declared before them so that they outlive them.
    std::vector<std::unique_ptr<unsigned char[]>> m_nodeBlocks;
    unsigned char* m_nodeNext = nullptr;
    size_t m_nodeLeft = 0;
    std::vector<NodePtr> m_nodes;
    // Name index: open addressing, linear probing, a power-of-two count of slots.
    struct Slot {
        Node* node;
        const char* name;  // the node's name, here to spare a visit to the node
        uint32_t hash;
        uint32_t length;
    };
    void GrowIndex(size_t capacity);
    std::vector<Slot> m_index;
    size_t m_indexMask = 0;
    // Texts made up by the loader, packed into large blocks.
    std::vector<std::unique_ptr<char[]>> m_textBlocks;
    char* m_textNext = nullptr;
    size_t m_textLeft = 0;
    mutable std::vector<NodeState> m_states;
    DependencyGraph m_graph;

    mutable CLock m_lock;
    mutable int m_depth = 0;
    mutable int m_evaluationDepth = 0;
    mutable int m_firing = 0;
    mutable uint32_t m_visitMark = 0;
    mutable std::vector<Node*> m_pendingOutside;
    mutable std::vector<CNodeCallback*> m_retired;
    ERegisterCachePolicy m_policy = RegisterCacheOn;
    mutable int m_batchDepth = 0;
    mutable BatchStore m_batch;
    mutable Prefetcher* m_prefetcher = nullptr;
};

inline NodeState& Node::State() const {
    return m_map.StateOf(m_id);
}

}  // namespace Impl
}  // namespace GenApi
