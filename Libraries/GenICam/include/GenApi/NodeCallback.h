#pragma once

#include "LxExport.h"
#include "GenApi/INode.h"
#include "GenApi/Types.h"

namespace GenApi {

// A change callback held by a node. The node map calls it with the callback type after a
// change of the node or of a node it depends on; only callbacks of that type act.
class LX_EXPORT CNodeCallback {
public:
    CNodeCallback(INode* node, ECallbackType callbackType) : m_node(node), m_callbackType(callbackType) {}
    virtual ~CNodeCallback() = default;
    virtual void operator()(ECallbackType callbackType) const = 0;
    virtual void Destroy() = 0;
    INode* GetNode() const { return m_node; }
    ECallbackType GetCallbackType() const { return m_callbackType; }

protected:
    INode* m_node;
    ECallbackType m_callbackType;
};

// Calls a member function of a client object: void (Client::*)(INode*).
template <class Client, class Member>
class Member_NodeCallback : public CNodeCallback {
public:
    Member_NodeCallback(INode* node, Client& client, Member member, ECallbackType callbackType)
        : CNodeCallback(node, callbackType), m_client(client), m_member(member) {}
    void operator()(ECallbackType callbackType) const override {
        if (m_member && callbackType == m_callbackType)
            (m_client.*m_member)(m_node);
    }
    void Destroy() override { delete this; }

private:
    Client& m_client;
    Member m_member;
};

// Calls a free function: void (*)(INode*).
template <class Function>
class Function_NodeCallback : public CNodeCallback {
public:
    Function_NodeCallback(INode* node, Function function, ECallbackType callbackType)
        : CNodeCallback(node, callbackType), m_function(function) {}
    void operator()(ECallbackType callbackType) const override {
        if (m_function && callbackType == m_callbackType)
            m_function(m_node);
    }
    void Destroy() override { delete this; }

private:
    Function m_function;
};

template <class Client, class Member>
CNodeCallback* make_NodeCallback(INode* node, Client& client, Member member, ECallbackType callbackType) {
    return new Member_NodeCallback<Client, Member>(node, client, member, callbackType);
}

template <class Function>
CNodeCallback* make_NodeCallback(INode* node, Function function, ECallbackType callbackType) {
    return new Function_NodeCallback<Function>(node, function, callbackType);
}

template <class Client, class Member>
CallbackHandleType Register(INode* node, Client& client, Member member,
                            ECallbackType callbackType = cbPostInsideLock) {
    return node->RegisterCallback(make_NodeCallback(node, client, member, callbackType));
}

template <class Function>
CallbackHandleType Register(INode* node, Function function, ECallbackType callbackType = cbPostInsideLock) {
    return node->RegisterCallback(make_NodeCallback(node, function, callbackType));
}

inline bool Deregister(INode* node, CallbackHandleType handle) {
    return node->DeregisterCallback(handle);
}

}  // namespace GenApi
