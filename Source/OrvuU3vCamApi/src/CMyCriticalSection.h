// A non-recursive lock that remembers whether it is held, so that an Unlock without a
// matching Lock is harmless.
//
// Lock order of the camera library and the camera API, first to last:
//   1. a camera's node map lock (recursive): every node call, event delivery, a writing
//      feature function's writes (UC_Nd_LockNodeMap), event registration; callbacks of the
//      default kind run inside it;
//   2. the locks of the engines: an event channel's, a stream's callback lock, image slots,
//      a stream's lock; the category list lock;
//   3. leaves, under which nothing else is taken: a camera's register lock (taken inside the
//      node map by its port), the camera list, the logs, the last GenICam error.
// A thread that holds a lock of 2 or 3 never waits for a node map's lock. A thread inside a
// node map's lock never waits for a thread that may wait for it: closes answer BUSY there,
// a stream's callback setter does not wait for a running callback, GetImage only tries the
// newest slot, and taking a node callback off does not wait for other threads' calls of it.
//
// It is a binary lock (a guarded flag and a condition), not a bare mutex: an image slot
// that an application thread locked may have to be released by the thread that closes
// the stream, and a POSIX mutex may only be released by its owner.
#pragma once

#include <pthread.h>

namespace Orvu {

class CMyCriticalSection {
public:
    CMyCriticalSection();
    virtual ~CMyCriticalSection();
    CMyCriticalSection(const CMyCriticalSection&) = delete;
    CMyCriticalSection& operator=(const CMyCriticalSection&) = delete;

    // Blocks until held; answers 0, or the failing mutex call's result.
    virtual int Lock();
    // Releases only when held; answers 0 when it was not.
    virtual int Unlock();
    // Takes the lock when it is free; true when taken.
    virtual bool Try();

private:
    pthread_mutex_t m_mutex;     // guards m_bLocked only, never held for long
    pthread_cond_t m_released;
    bool m_bLocked;
};

}  // namespace Orvu
