#include "GenApi/NodeCallback.h"

#include "CallbackRegistry.h"

namespace GenApi {

bool Deregister(CallbackHandleType hCallback)
{
    CNodeCallback* cb = CallbackRegistry::Find(hCallback);
    if (!cb || !cb->GetNode()) return false;
    return cb->GetNode()->DeregisterCallback(hCallback);
}

} // namespace GenApi
