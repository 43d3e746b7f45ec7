// A non-recursive lock that remembers whether it is held, so that an Unlock without a
// matching Lock is harmless.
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
