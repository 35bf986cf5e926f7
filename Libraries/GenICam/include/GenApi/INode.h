#pragma once

#include "LxExport.h"
#include "GenApi/IBase.h"

namespace GenApi {

struct INodeMap;
class CNodeCallback;

struct LX_EXPORT INode : virtual public IBase {
    // The name; with fullQualified the name space prefix ("Std::" or "Cust::") is included.
    virtual gcstring GetName(bool fullQualified = false) const = 0;
    virtual ENameSpace GetNameSpace() const = 0;
    virtual EVisibility GetVisibility() const = 0;
    // Drops the cached value and access mode of this node and of every node that depends on it.
    virtual void InvalidateNode() = 0;
    virtual bool IsCachable() const = 0;
    virtual EYesNo IsAccessModeCacheable() const = 0;
    virtual ECachingMode GetCachingMode() const = 0;
    // Polling period in milliseconds, -1 when the node is not polled.
    virtual int64_t GetPollingTime() const = 0;
    virtual gcstring GetToolTip() const = 0;
    virtual gcstring GetDescription() const = 0;
    virtual gcstring GetDisplayName() const = 0;
    virtual gcstring GetDeviceName() const = 0;
    virtual gcstring GetDocuURL() const = 0;
    virtual gcstring GetEventID() const = 0;
    virtual bool IsDeprecated() const = 0;
    virtual bool IsFeature() const = 0;
    virtual bool IsStreamable() const = 0;
    virtual EInterfaceType GetPrincipalInterfaceType() const = 0;
    // The nodes this node reads from, and the nodes that read from it.
    virtual void GetChildren(node_vector& children) const = 0;
    virtual void GetParents(node_vector& parents) const = 0;
    // Takes ownership of the callback; it is destroyed with the node unless deregistered.
    virtual CallbackHandleType RegisterCallback(CNodeCallback* callback) = 0;
    // Destroys the callback; false when the handle is not registered on this node.
    virtual bool DeregisterCallback(CallbackHandleType handle) = 0;
    virtual INodeMap* GetNodeMap() const = 0;
    // The node's own attributes and elements as text: "Name", "ToolTip", "pValue" ...
    virtual bool GetProperty(const gcstring& propertyName, gcstring& valueStr, gcstring& attributeStr) = 0;
    virtual void GetPropertyNames(gcstring_vector& propertyNames) const = 0;
    virtual INode* GetAlias() const = 0;
    virtual INode* GetCastAlias() const = 0;
};

}  // namespace GenApi
