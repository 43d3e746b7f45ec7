#pragma once
// The handles of all registered node callbacks, so that Deregister can refuse a handle that
// is unknown or already removed instead of following a dangling pointer.
#include "GenApi/Types.h"

namespace GenApi {

class CNodeCallback;

class CallbackRegistry {
public:
    static void Add(CNodeCallback* cb);
    static void Remove(CNodeCallback* cb);
    // The callback behind a live handle, or null.
    static CNodeCallback* Find(CallbackHandleType h);
};

} // namespace GenApi
