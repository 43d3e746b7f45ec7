#include "CallbackRegistry.h"

#include <mutex>
#include <unordered_set>

namespace GenApi {

namespace {
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
std::unordered_set<CNodeCallback*>& registry()
{
    static std::unordered_set<CNodeCallback*> s;
    return s;
}
} // namespace

void CallbackRegistry::Add(CNodeCallback* cb)
{
    std::lock_guard<std::mutex> l(registryMutex());
    registry().insert(cb);
}

void CallbackRegistry::Remove(CNodeCallback* cb)
{
    std::lock_guard<std::mutex> l(registryMutex());
    registry().erase(cb);
}

CNodeCallback* CallbackRegistry::Find(CallbackHandleType h)
{
    std::lock_guard<std::mutex> l(registryMutex());
    auto it = registry().find(reinterpret_cast<CNodeCallback*>(h));
    return it == registry().end() ? nullptr : *it;
}

} // namespace GenApi
