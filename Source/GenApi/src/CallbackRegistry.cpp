#include "CallbackRegistry.h"

#include "GenApi/NodeCallback.h"

#include <mutex>
#include <unordered_map>

namespace GenApi {

namespace {
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
std::unordered_map<CNodeCallback*, INode*>& registry()
{
    static std::unordered_map<CNodeCallback*, INode*> s;
    return s;
}
} // namespace

void CallbackRegistry::Add(CNodeCallback* cb, INode* node)
{
    std::lock_guard<std::mutex> l(registryMutex());
    registry()[cb] = node;
}

void CallbackRegistry::Remove(CNodeCallback* cb)
{
    std::lock_guard<std::mutex> l(registryMutex());
    registry().erase(cb);
}

void CallbackRegistry::Destroy(CNodeCallback* cb)
{
    if (!cb) return;
    Remove(cb);
    cb->Destroy();
}

INode* CallbackRegistry::NodeOf(CallbackHandleType h)
{
    std::lock_guard<std::mutex> l(registryMutex());
    auto it = registry().find(reinterpret_cast<CNodeCallback*>(h));
    return it == registry().end() ? nullptr : it->second;
}

} // namespace GenApi
