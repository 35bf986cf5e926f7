#pragma once

#include <cstdint>

#include "LxExport.h"
#include "GenApi/IPort.h"
#include "GenApi/Types.h"

namespace GenApi {

struct INode;
class CLock;

struct LX_EXPORT INodeMap {
    virtual void GetNodes(NodeList_t& nodes) const = 0;
    // The node of that name (with or without a "Std::"/"Cust::" prefix), or null.
    virtual INode* GetNode(const gcstring& name) const = 0;
    // Drops every cached value and access mode.
    virtual void InvalidateNodes() const = 0;
    // Connects a port to the Port node of that name; false when there is no such node.
    virtual bool Connect(IPort* port, const gcstring& portName) const = 0;
    // Connects a port to the node map's "Device" port (or its only port).
    virtual bool Connect(IPort* port) const = 0;
    virtual gcstring GetDeviceName() = 0;
    // Invalidates and notifies the nodes whose polling time has elapsed.
    virtual void Poll(int64_t elapsedTime) = 0;
    virtual CLock& GetLock() const = 0;
    virtual uint64_t GetNumNodes() const = 0;
    // Checks every formula once more; problems go into the list when one is given.
    virtual bool ParseSwissKnifes(gcstring_vector* errorList = nullptr) const = 0;

    // Reads ahead the registers that the nodes' access modes (and, with PrefetchValues, the values
    // of those readable; with PrefetchWritableValues, of those readable and writable) come from, so that they
    // then evaluate without waiting on the device: as few stacked reads as the ports allow (see
    // IPortStacked), in rounds for registers whose address or length comes from a value read in the round
    // before. Ports without stacked reads are read one register at a time, as evaluation would. Cachable
    // values go to the cache; those that may not be cached are kept only while a read batch is open
    // (CReadBatch), so outside one they serve the prefetch alone. Nothing fails: what cannot be read ahead is
    // read, and fails, when evaluated. The default does nothing.
    virtual void Prefetch(const node_vector& nodes, EPrefetchMode mode = PrefetchValues) const {
        (void)nodes;
        (void)mode;
    }
    // The start and end of a read batch; use CReadBatch, which pairs them.
    virtual void BeginReadBatch() const {}
    virtual void EndReadBatch() const {}
    // What is kept of the values read; RegisterCacheOn unless set. Setting it drops every value
    // kept.
    virtual void SetRegisterCachePolicy(ERegisterCachePolicy policy) { (void)policy; }
    virtual ERegisterCachePolicy GetRegisterCachePolicy() const { return RegisterCacheOn; }

    virtual ~INodeMap() = default;
};

}  // namespace GenApi
