#pragma once
// Node callbacks: a callable bound to one node, fired when the node's value may have changed
// (a write through the node or a node it depends on, an invalidation, an event message).
#include "GenApi/INode.h"

namespace GenApi {

class CNodeCallback {
public:
    CNodeCallback(INode* pNode, ECallbackType CallbackType) : m_pNode(pNode), m_CallbackType(CallbackType) {}
    virtual ~CNodeCallback() = default;
    virtual void operator()(ECallbackType CallbackType) const = 0;
    virtual void Destroy() { delete this; }
    INode* GetNode() const { return m_pNode; }
    ECallbackType GetCallbackType() const { return m_CallbackType; }

protected:
    INode* m_pNode;
    ECallbackType m_CallbackType;
};

template <class Function>
class Function_NodeCallback : public CNodeCallback {
public:
    Function_NodeCallback(INode* pNode, const Function& function, ECallbackType CallbackType)
        : CNodeCallback(pNode, CallbackType), m_pFunction(function) {}
    void operator()(ECallbackType CallbackType) const override {
        if (m_pFunction && CallbackType == m_CallbackType) m_pFunction(m_pNode);
    }

private:
    Function m_pFunction;
};

template <class Client, class Member>
class Member_NodeCallback : public CNodeCallback {
public:
    Member_NodeCallback(INode* pNode, Client& client, Member member, ECallbackType CallbackType)
        : CNodeCallback(pNode, CallbackType), m_Client(client), m_pMemberFunc(member) {}
    void operator()(ECallbackType CallbackType) const override {
        if (m_pMemberFunc && CallbackType == m_CallbackType) (m_Client.*m_pMemberFunc)(m_pNode);
    }

private:
    Client& m_Client;
    Member m_pMemberFunc;
};

template <class Function>
CNodeCallback* make_NodeCallback(INode* pNode, Function function, ECallbackType CallbackType)
{
    return new Function_NodeCallback<Function>(pNode, function, CallbackType);
}

template <class Client, class Member>
CNodeCallback* make_NodeCallback(INode* pNode, Client& client, Member member, ECallbackType CallbackType)
{
    return new Member_NodeCallback<Client, Member>(pNode, client, member, CallbackType);
}

// Registers a free function void f(INode*) on the node.
template <class Function>
CallbackHandleType Register(INode* pNode, Function f, ECallbackType CallbackType = cbPostInsideLock)
{
    return pNode->RegisterCallback(make_NodeCallback(pNode, f, CallbackType));
}

// Registers client.member(INode*) on the node.
template <class Client, class Member>
CallbackHandleType Register(INode* pNode, Client& client, Member member,
                            ECallbackType CallbackType = cbPostInsideLock)
{
    return pNode->RegisterCallback(make_NodeCallback(pNode, client, member, CallbackType));
}

// Removes a callback registered with Register; false for an unknown handle. No call of it
// begins once Deregister is called. Called from outside every callback, it waits until the
// calls of it that other threads are running then have ended (and for nothing else, such as
// the node map's lock), so that once it returns the callback runs no more and its target may go.
// Called from inside a node callback (of this node map or of any other), or while the thread
// holds a node map's lock (in an operation or a hold through INodeMap::GetLock), it does not
// wait: the other thread's call may need what this thread holds. It returns while that call
// may still run, and no new call starts; the callback object itself is destroyed when that
// call ends, but what it calls is the caller's: keep the function's context, or the client
// object of a member callback, alive until that call has ended (for example, until the other
// thread has left the callback).
bool Deregister(CallbackHandleType hCallback);

} // namespace GenApi
