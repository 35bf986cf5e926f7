#pragma once

#include "LxExport.h"
#include "GenApi/INodeMap.h"
#include "GenApi/Types.h"

namespace GenApi {

// One operation over many features of a node map, for as long as it lives: it holds the node
// map's lock (other threads wait; callbacks of the outside-lock type fire when it ends), and
// every register value read meanwhile, ahead by Prefetch or on the way, is read from the device
// at most once, also where the description does not let the value be cached. A write through
// the node map, an invalidation or a poll drops what was read before it, so that nothing read
// before a change is given out after it. Batches may be nested; the outermost one ends the
// operation.
//
//     GenApi::CReadBatch batch(nodeMap);
//     batch.Prefetch(features);        // their registers in a few stacked reads
//     for (INode* feature : features)  // then from the cache and the batch
//         ...
class LX_EXPORT CReadBatch {
public:
    explicit CReadBatch(INodeMap* nodeMap);
    CReadBatch(INodeMap* nodeMap, const node_vector& nodes, EPrefetchMode mode = PrefetchValues);
    ~CReadBatch();
    CReadBatch(const CReadBatch&) = delete;
    CReadBatch& operator=(const CReadBatch&) = delete;

    // INodeMap::Prefetch within the batch: values that may not be cached are kept until it ends.
    void Prefetch(const node_vector& nodes, EPrefetchMode mode = PrefetchValues);

private:
    INodeMap* m_nodeMap;
};

}  // namespace GenApi
