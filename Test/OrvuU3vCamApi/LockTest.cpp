// The lock classes: the locked flag makes a stray Unlock harmless, and a scoped lock that
// did not get the section never releases it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CCsAutoLock.h"
#include "CMyCriticalSection.h"

using Orvu::CCsAutoLock;
using Orvu::CMyCriticalSection;

namespace {

// Holds the section on another thread until released.
class Holder {
public:
    explicit Holder(CMyCriticalSection& section) : m_thread([this, &section] {
        section.Lock();
        m_held = true;
        while (!m_release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        section.Unlock();
    })
    {
        while (!m_held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Holder()
    {
        m_release = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

}  // namespace

TEST(Locks, UnlockOfFreeSectionDoesNothing)
{
    CMyCriticalSection section;
    EXPECT_EQ(section.Unlock(), 0);
    EXPECT_TRUE(section.Try());
    EXPECT_EQ(section.Unlock(), 0);
    // A second unlock by the holder is harmless and the section stays usable.
    EXPECT_EQ(section.Unlock(), 0);
    EXPECT_TRUE(section.Try());
    section.Unlock();
}

TEST(Locks, TryFailsWhileAnotherThreadHolds)
{
    CMyCriticalSection section;
    {
        Holder holder(section);
        EXPECT_FALSE(section.Try());
        CCsAutoLock autoLock(section, false);
        EXPECT_FALSE(autoLock.IsHeld());
        autoLock.Release();  // must not release the other thread's lock
        EXPECT_FALSE(section.Try());
    }
    EXPECT_TRUE(section.Try());
    section.Unlock();
}

TEST(Locks, ScopedLockReleasesAtEndOfScope)
{
    CMyCriticalSection section;
    {
        CCsAutoLock autoLock(&section, true);
        EXPECT_TRUE(autoLock.IsHeld());
        std::atomic<bool> taken{true};
        std::thread([&] { taken = section.Try(); }).join();
        EXPECT_FALSE(taken);
    }
    std::atomic<bool> taken{false};
    std::thread([&] {
        taken = section.Try();
        if (taken)
            section.Unlock();
    }).join();
    EXPECT_TRUE(taken);
}

TEST(Locks, ReleaseThenDestructorUnlocksOnce)
{
    CMyCriticalSection section;
    {
        CCsAutoLock autoLock(section, true);
        autoLock.Release();
        EXPECT_FALSE(autoLock.IsHeld());
        EXPECT_TRUE(section.Try());  // free again; now held by this scope directly
    }
    // The scoped lock's destructor did not unlock the section taken by Try.
    std::atomic<bool> taken{true};
    std::thread([&] { taken = section.Try(); }).join();
    EXPECT_FALSE(taken);
    section.Unlock();
}

TEST(Locks, DestroyingAHeldSectionIsClean)
{
    auto* section = new CMyCriticalSection();
    section->Lock();
    delete section;  // releases before destroying; sanitizers would flag a locked destroy
    SUCCEED();
}

TEST(Locks, AnotherThreadMayReleaseAndAWaiterThenTakesIt)
{
    // A closing stream releases image slots that an application thread left locked.
    CMyCriticalSection section;
    ASSERT_TRUE(section.Try());
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        section.Lock();
        taken = true;
        section.Unlock();
    });
    std::thread([&] { EXPECT_EQ(section.Unlock(), 0); }).join();
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(section.Try());
    section.Unlock();
}
