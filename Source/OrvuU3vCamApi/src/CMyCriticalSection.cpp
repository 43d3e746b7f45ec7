/*
 * Implements the binary lock as a flag guarded by a mutex: Lock waits on the condition until the
 * flag is clear, Unlock clears it and wakes one waiter, and Try sets it without waiting.
 */
#include "CMyCriticalSection.h"

namespace Orvu {

CMyCriticalSection::CMyCriticalSection() : m_bLocked(false)
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_cond_init(&m_released, nullptr);
}

CMyCriticalSection::~CMyCriticalSection()
{
    pthread_cond_destroy(&m_released);
    pthread_mutex_destroy(&m_mutex);
}

int CMyCriticalSection::Lock()
{
    int result = pthread_mutex_lock(&m_mutex);
    if (result != 0)
        return result;
    // Looped because a condition wait may wake without a signal, or after another waiter took the
    // flag first.
    while (m_bLocked && result == 0)
        result = pthread_cond_wait(&m_released, &m_mutex);
    if (result == 0)
        m_bLocked = true;
    pthread_mutex_unlock(&m_mutex);
    return result;
}

int CMyCriticalSection::Unlock()
{
    pthread_mutex_lock(&m_mutex);
    if (m_bLocked) {
        m_bLocked = false;
        pthread_cond_signal(&m_released);
    }
    pthread_mutex_unlock(&m_mutex);
    return 0;
}

bool CMyCriticalSection::Try()
{
    pthread_mutex_lock(&m_mutex);
    const bool taken = !m_bLocked;
    m_bLocked = true;
    pthread_mutex_unlock(&m_mutex);
    return taken;
}

}  // namespace Orvu
