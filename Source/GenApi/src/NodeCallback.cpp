#include "GenApi/NodeCallback.h"

#include "CallbackRegistry.h"

namespace GenApi {

bool Deregister(CallbackHandleType hCallback)
{
    // The node is asked under its map's lock, so a handle that another thread removed in
    // the meantime is simply not found there.
    INode* node = CallbackRegistry::NodeOf(hCallback);
    return node && node->DeregisterCallback(hCallback);
}

} // namespace GenApi
