/*
 * Keeps one process-wide table, under its own mutex, that maps each registered callback to its
 * node and to counters of calls listed, calls running and deregistrations waiting. A notifier
 * calls List to snapshot a node's callbacks, then Begin before and End after each call. Remove can
 * mark a callback removed at any point, and after that Begin drops its listed calls. A removed
 * entry leaves the table, and its callback is destroyed, only when all three counters are zero;
 * whichever of Remove, Begin or End gets there does it after releasing the lock. Forget clears a
 * whole map's entries regardless of the counters.
 */
#include "CallbackRegistry.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "GenApi/NodeCallback.h"
#include "Node.h"

namespace GenApi {

namespace {

struct Entry {
    Node* node;
    bool removed = false;
    int listed = 0;   // calls listed and not yet started or dropped
    int running = 0;  // calls started and not yet ended
    int waiting = 0;  // deregistrations waiting for the running calls
};

using Entries = std::unordered_map<CNodeCallback*, Entry>;

struct Registry {
    std::mutex mutex;
    std::condition_variable callEnded;
    Entries entries;
};

Registry& registry()
{
    // A function-local static, so the registry is built on first use.
    static Registry r;
    return r;
}

// Under the registry's lock: takes a removed callback that nothing refers to any more out of the
// registry, for the caller to destroy once the lock is released.
CNodeCallback* TakeIfDone(Entries::iterator it)
{
    const Entry& e = it->second;
    // All four conditions must hold. For example, a removed callback with listed 1 stays until
    // Begin drops that call.
    if (!e.removed || e.listed != 0 || e.running != 0 || e.waiting != 0) return nullptr;
    CNodeCallback* cb = it->first;
    // The entry is erased here, under the lock, so no later lookup finds it; the returned key
    // pointer is all that remains.
    registry().entries.erase(it);
    return cb;
}

// Destroyed outside the lock: a callback's destructor may itself take callbacks off.
void Destroy(CNodeCallback* cb)
{
    if (cb) cb->Destroy();
}

} // namespace

void CallbackRegistry::Add(CNodeCallback* cb, Node* node)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.mutex);
    r.entries.emplace(cb, Entry{node});
    node->m_callbacks.push_back(cb);
    // m_callbackCount mirrors the list size in an atomic and is updated here under the registry
    // lock.
    node->m_callbackCount.store(node->m_callbacks.size(), std::memory_order_relaxed);
}

bool CallbackRegistry::Remove(CallbackHandleType h, const Node* node, bool wait)
{
    CNodeCallback* doomed = nullptr;
    {
        Registry& r = registry();
        std::unique_lock<std::mutex> l(r.mutex);
        auto it = r.entries.find(reinterpret_cast<CNodeCallback*>(h));
        // An unknown handle, one already removed, or one on another node is refused without any
        // change, so a second Remove of the same handle returns false.
        if (it == r.entries.end() || it->second.removed || it->second.node != node) return false;
        Entry& e = it->second;
        e.removed = true;
        auto& list = e.node->m_callbacks;
        list.erase(std::find(list.begin(), list.end(), it->first));
        e.node->m_callbackCount.store(list.size(), std::memory_order_relaxed);
        if (wait) {
            ++e.waiting;
            // The wait releases the mutex so End can run. It waits only for calls already running;
            // listed calls not yet begun are dropped by Begin instead. While waiting is non-zero,
            // TakeIfDone on another thread cannot take this entry.
            r.callEnded.wait(l, [&] { return e.running == 0; });
            --e.waiting;
        }
        doomed = TakeIfDone(it);
    }
    // doomed is null while calls are still listed or running; the last Begin or End then destroys
    // the callback.
    Destroy(doomed);
    return true;
}

INode* CallbackRegistry::NodeOf(CallbackHandleType h)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.mutex);
    auto it = r.entries.find(reinterpret_cast<CNodeCallback*>(h));
    return it == r.entries.end() || it->second.removed ? nullptr : it->second.node;
}

void CallbackRegistry::List(const Node* node, CallList& inside, CallList& outside)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.mutex);
    for (CNodeCallback* cb : node->m_callbacks) {
        // Each increment here is balanced by exactly one Begin on that callback, which decrements
        // it whether or not the call runs.
        ++r.entries.at(cb).listed;
        (cb->GetCallbackType() == cbPostOutsideLock ? outside : inside).push_back(cb);
    }
}

bool CallbackRegistry::Begin(CNodeCallback* cb)
{
    CNodeCallback* doomed = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> l(r.mutex);
        auto it = r.entries.find(cb);
        Entry& e = it->second;
        // The listed call is consumed whether it runs or is dropped.
        --e.listed;
        if (!e.removed) {
            ++e.running;
            // The entry is not removed, so there is nothing to destroy; the lock is released on
            // return.
            return true;
        }
        doomed = TakeIfDone(it);
    }
    Destroy(doomed);
    return false;
}

void CallbackRegistry::End(CNodeCallback* cb)
{
    CNodeCallback* doomed = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> l(r.mutex);
        auto it = r.entries.find(cb);
        Entry& e = it->second;
        --e.running;
        // Waiters are woken only when a Remove with wait is blocked; each waiter rechecks its own
        // entry's running count.
        if (e.waiting != 0) r.callEnded.notify_all();
        // When the last running call of a removed callback ends, with no waiters and no listed
        // calls left, the callback is destroyed here.
        doomed = TakeIfDone(it);
    }
    Destroy(doomed);
}

void CallbackRegistry::Forget(const NodeMap& map)
{
    std::vector<CNodeCallback*> doomed;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> l(r.mutex);
        for (auto it = r.entries.begin(); it != r.entries.end();) {
            // Entries are matched by the map their node belongs to and are erased regardless of
            // their listed and running counters.
            if (&it->second.node->Map() == &map) {
                doomed.push_back(it->first);
                it = r.entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (CNodeCallback* cb : doomed) Destroy(cb);
}

} // namespace GenApi
