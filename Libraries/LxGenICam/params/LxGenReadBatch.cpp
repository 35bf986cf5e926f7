#include "LxGenReadBatch.h"

#include "GenApi/INodeMap.h"
#include "LxGenParameterArray.h"

LxGenReadBatch::LxGenReadBatch(const LxGenParameterArray& array) : m_nodeMap(array.GetNodeMap()) {
    if (m_nodeMap)
        m_nodeMap->BeginReadBatch();
}

LxGenReadBatch::~LxGenReadBatch() {
    if (m_nodeMap)
        m_nodeMap->EndReadBatch();
}
