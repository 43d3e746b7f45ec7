#include "CMyCriticalSection.h"

namespace Orvu {

CMyCriticalSection::CMyCriticalSection() : m_bLocked(false)
{
    pthread_mutex_init(&m_mutex, nullptr);
}

CMyCriticalSection::~CMyCriticalSection()
{
    if (m_bLocked)
        pthread_mutex_unlock(&m_mutex);
    m_bLocked = false;
    pthread_mutex_destroy(&m_mutex);
}

int CMyCriticalSection::Lock()
{
    int result = pthread_mutex_lock(&m_mutex);
    m_bLocked = true;
    return result;
}

int CMyCriticalSection::Unlock()
{
    if (!m_bLocked)
        return 0;
    m_bLocked = false;
    return pthread_mutex_unlock(&m_mutex);
}

bool CMyCriticalSection::Try()
{
    if (pthread_mutex_trylock(&m_mutex) != 0)
        return false;
    m_bLocked = true;
    return true;
}

}  // namespace Orvu
