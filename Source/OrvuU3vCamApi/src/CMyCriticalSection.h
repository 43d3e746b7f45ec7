// A non-recursive mutex that remembers whether it is held, so that an Unlock without a
// matching Lock is harmless.
#pragma once

#include <pthread.h>

namespace Orvu {

class CMyCriticalSection {
public:
    CMyCriticalSection();
    virtual ~CMyCriticalSection();
    CMyCriticalSection(const CMyCriticalSection&) = delete;
    CMyCriticalSection& operator=(const CMyCriticalSection&) = delete;

    // Blocks until held; answers the mutex call's result.
    virtual int Lock();
    // Releases only when held; answers 0 when it was not.
    virtual int Unlock();
    // Takes the mutex when it is free; true when taken.
    virtual bool Try();

private:
    pthread_mutex_t m_mutex;
    bool m_bLocked;
};

}  // namespace Orvu
