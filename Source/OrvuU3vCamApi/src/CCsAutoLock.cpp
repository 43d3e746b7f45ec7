#include "CCsAutoLock.h"

namespace Orvu {

// The section is taken through a const reference so that a const object can guard its
// own state; locking does not change what the section protects.
CCsAutoLock::CCsAutoLock(const CMyCriticalSection& section, bool bWait)
    : m_pSection(const_cast<CMyCriticalSection*>(&section)), m_bHeld(false)
{
    Take(bWait);
}

CCsAutoLock::CCsAutoLock(const CMyCriticalSection* section, bool bWait)
    : m_pSection(const_cast<CMyCriticalSection*>(section)), m_bHeld(false)
{
    Take(bWait);
}

CCsAutoLock::~CCsAutoLock()
{
    if (m_bHeld)
        m_pSection->Unlock();
}

void CCsAutoLock::Take(bool bWait)
{
    if (bWait) {
        m_pSection->Lock();
        m_bHeld = true;
    } else {
        m_bHeld = m_pSection->Try();
    }
}

void CCsAutoLock::Release()
{
    if (m_bHeld) {
        m_pSection->Unlock();
        m_bHeld = false;
    }
}

}  // namespace Orvu
