// The lock classes: the locked flag makes a stray Unlock harmless, and a scoped lock that
// did not get the section never releases it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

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
        if (!m_forget)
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
    // Never release: the section may be gone by then.
    void Forget() { m_forget = true; }

private:
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_forget{false};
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

#ifndef ORVU_UNDER_SANITIZER
// Results of the pthread object destructions that the watching thread makes. (Under a
// sanitizer these stay with the sanitizer, which reports a locked destroy itself.)
namespace {
thread_local bool t_watchDestroys = false;
thread_local std::vector<int> t_destroyResults;

// Destroys through the C library and notes the result when the thread watches.
template <class Object>
int ForwardDestroy(const char* name, Object* object)
{
    static const auto next = reinterpret_cast<int (*)(Object*)>(dlsym(RTLD_NEXT, name));
    const int result = next(object);
    if (t_watchDestroys)
        t_destroyResults.push_back(result);
    return result;
}
}  // namespace

extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex)
{
    return ForwardDestroy("pthread_mutex_destroy", mutex);
}

extern "C" int pthread_cond_destroy(pthread_cond_t* condition)
{
    return ForwardDestroy("pthread_cond_destroy", condition);
}
#endif

TEST(Locks, DestroyingAHeldSectionIsClean)
{
    // An image slot that an application thread left locked is freed with its stream: the
    // section holds no mutex while it is held, so destroying it neither fails nor waits.
    auto* section = new CMyCriticalSection();
    Holder holder(*section);
    holder.Forget();  // the section goes away while held
    // Shared with the destroyer, which may outlive the test when it hangs.
    auto destroyed = std::make_shared<std::promise<std::vector<int>>>();
    std::future<std::vector<int>> results = destroyed->get_future();
    std::thread destroyer([section, destroyed] {
#ifndef ORVU_UNDER_SANITIZER
        t_watchDestroys = true;
#endif
        delete section;
#ifndef ORVU_UNDER_SANITIZER
        t_watchDestroys = false;
        destroyed->set_value(t_destroyResults);
#else
        destroyed->set_value({0, 0});
#endif
    });
    if (results.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        destroyer.detach();
        FAIL() << "destroying a held section waits for its holder";
    }
    destroyer.join();
    const std::vector<int> seen = results.get();
    EXPECT_EQ(seen, std::vector<int>({0, 0})) << "the section's mutex and condition, each destroyed once";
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
