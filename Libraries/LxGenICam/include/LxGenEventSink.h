#pragma once

#include "LxExport.h"

class LxGenParameter;

// Implemented by callers that want to hear of parameter changes. The caller owns the sink and
// unregisters it before destroying it. Called on the thread that changed the node, while the node
// map's lock is held: a sink must not wait for another thread that uses the same node map.
class LX_EXPORT LxGenEventSink {
public:
    // The node of parameter (or one it depends on) changed; read the new value if needed.
    virtual void OnParameterChanged(LxGenParameter* parameter) = 0;
    virtual ~LxGenEventSink() = default;
};
