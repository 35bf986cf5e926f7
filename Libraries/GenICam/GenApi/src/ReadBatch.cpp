#include "GenApi/ReadBatch.h"

namespace GenApi {

CReadBatch::CReadBatch(INodeMap* nodeMap) : m_nodeMap(nodeMap) {
    if (m_nodeMap)
        m_nodeMap->BeginReadBatch();
}

CReadBatch::CReadBatch(INodeMap* nodeMap, const node_vector& nodes, EPrefetchMode mode)
    : CReadBatch(nodeMap) {
    Prefetch(nodes, mode);
}

CReadBatch::~CReadBatch() {
    if (m_nodeMap)
        m_nodeMap->EndReadBatch();
}

void CReadBatch::Prefetch(const node_vector& nodes, EPrefetchMode mode) {
    if (m_nodeMap)
        m_nodeMap->Prefetch(nodes, mode);
}

}  // namespace GenApi
