#pragma once
// The handles of all registered node callbacks with the node each is registered on, so that
// Deregister can refuse a handle that is unknown or already removed instead of following a
// dangling pointer, also while another thread removes the same callback.
#include "GenApi/Types.h"

namespace GenApi {

class CNodeCallback;

class CallbackRegistry {
public:
    static void Add(CNodeCallback* cb, INode* node);
    static void Remove(CNodeCallback* cb);
    // The node a live handle is registered on, or null.
    static INode* NodeOf(CallbackHandleType h);
    // Forgets the handle and destroys the callback.
    static void Destroy(CNodeCallback* cb);
};

} // namespace GenApi
