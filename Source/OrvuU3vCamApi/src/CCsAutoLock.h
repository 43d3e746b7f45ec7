// Scoped lock over a CMyCriticalSection: waits, or only tries and reports whether it got it.
#pragma once

#include "CMyCriticalSection.h"

namespace Orvu {

class CCsAutoLock {
public:
    CCsAutoLock(const CMyCriticalSection& section, bool bWait);
    CCsAutoLock(const CMyCriticalSection* section, bool bWait);
    virtual ~CCsAutoLock();
    CCsAutoLock(const CCsAutoLock&) = delete;
    CCsAutoLock& operator=(const CCsAutoLock&) = delete;

    bool IsHeld() const { return m_bHeld; }
    void Release();

private:
    void Take(bool bWait);

    CMyCriticalSection* m_pSection;
    bool m_bHeld;
};

}  // namespace Orvu
