#include "GenApi/NodeCallback.h"

namespace GenApi {

bool Deregister(CallbackHandleType hCallback)
{
    CNodeCallback* cb = reinterpret_cast<CNodeCallback*>(hCallback);
    if (!cb || !cb->GetNode()) return false;
    return cb->GetNode()->DeregisterCallback(hCallback);
}

} // namespace GenApi
