#pragma once

#include "LxExport.h"

class LxGenParameterArray;

namespace GenApi {
struct INodeMap;
}

// One operation over many parameters of an array, for as long as it lives (GenApi::CReadBatch on
// the array's node map): the node map's lock is held, so other threads wait; every register read
// meanwhile, ahead by LxGenParameterArray::Prefetch or on the way, is read from the device once,
// also where its value may not be kept beyond the batch; a write drops what was read before it.
//
//     LxGenReadBatch batch(parameters);
//     parameters.Prefetch();                          // every parameter, in a few stacked reads
//     for (uint32_t i = 0; i < parameters.GetCount(); ++i)
//         parameters.Get(i)->ToString(value);          // without waiting on the device
class LX_EXPORT LxGenReadBatch {
public:
    explicit LxGenReadBatch(const LxGenParameterArray& array);
    ~LxGenReadBatch();
    LxGenReadBatch(const LxGenReadBatch&) = delete;
    LxGenReadBatch& operator=(const LxGenReadBatch&) = delete;

private:
    GenApi::INodeMap* m_nodeMap;
};
