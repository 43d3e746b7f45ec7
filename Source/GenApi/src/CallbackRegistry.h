#pragma once
// Every registered node callback: the node it is on and its calls under way. The registry's
// own small lock guards them, not the node map's lock, which writers take again and again: a
// callback is taken off at once, also while another thread runs it inside the map's lock, no
// call of it begins after that, and a deregistration that waits waits only for the calls that
// were running. It also refuses a handle that is unknown or already removed instead of
// following a dangling pointer.
#include <vector>

#include "GenApi/Types.h"

namespace GenApi {

class CNodeCallback;
class Node;
class NodeMap;

class CallbackRegistry {
public:
    using CallList = std::vector<CNodeCallback*>;

    static void Add(CNodeCallback* cb, Node* node);
    // Takes the callback off `node`; false when it is not registered there. With `wait`,
    // returns once no call of it runs on another thread. The callback is destroyed once it is
    // off and no call of it is running or listed.
    static bool Remove(CallbackHandleType h, const Node* node, bool wait);
    // The node a registered handle is on, or null.
    static INode* NodeOf(CallbackHandleType h);
    // Appends the node's callbacks of each kind, in the order they were registered, each as a
    // listed call: a listed callback lives on until its call is started or dropped.
    static void List(const Node* node, CallList& inside, CallList& outside);
    // Starts a listed call; false, dropping it, when the callback was taken off since.
    static bool Begin(CNodeCallback* cb);
    // Ends a started call.
    static void End(CNodeCallback* cb);
    // Destroys the callbacks of a node map that goes away.
    static void Forget(const NodeMap& map);
};

} // namespace GenApi
