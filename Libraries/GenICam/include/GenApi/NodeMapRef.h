#pragma once

#include <atomic>
#include <cstddef>

#include "LxExport.h"
#include "GCBase/GCException.h"
#include "GenApi/INode.h"
#include "GenApi/INodeMap.h"

namespace GenApi {

// A counted reference to a node map. Copies share the node map; the last one destroys it.
class LX_EXPORT CNodeMapRef {
public:
    explicit CNodeMapRef(const gcstring& deviceName = "Device");
    CNodeMapRef(const CNodeMapRef& other);
    CNodeMapRef& operator=(const CNodeMapRef& other);
    virtual ~CNodeMapRef();

    // Gives up the node map (destroyed when no other reference holds it).
    void _Destroy();

    // Each load raises RuntimeException "Node map already created" when a node map is held.
    void _LoadXMLFromFile(const gcstring& fileName);
    void _LoadXMLFromString(const gcstring& xmlText);
    void _LoadXMLFromZIPFile(const gcstring& zipFileName);
    void _LoadXMLFromZIPData(const void* data, size_t size);
    // Takes a node map made by CNodeMapFactory, with a new reference count of 1.
    void _Attach(INodeMap* nodeMap);

    bool _Connect(IPort* port, const gcstring& portName) const;
    bool _Connect(IPort* port) const;
    INode* _GetNode(const gcstring& name) const;
    gcstring _GetDeviceName() const;
    void _Poll(int64_t elapsedTime);
    void _InvalidateNodes() const;
    bool _ParseSwissKnifes(gcstring_vector* errorList = nullptr) const;
    bool _IsEmpty() const { return _Ptr == nullptr; }

    // The node map held, or null.
    INodeMap* _Ptr = nullptr;

private:
    void Release();
    void CheckEmpty() const;

    gcstring m_deviceName;
    std::atomic<int>* m_refCount = nullptr;
};

}  // namespace GenApi
