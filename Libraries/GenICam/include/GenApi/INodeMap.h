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

    virtual ~INodeMap() = default;
};

}  // namespace GenApi
