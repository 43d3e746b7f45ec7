#include "SignalObject.h"

#include <cerrno>
#include <ctime>
#include <limits>

namespace orvu {

int SignalCreate(_U3V_SIG_HANDLE* sig)
{
    pthread_mutex_init(&sig->mutex, nullptr);
    sig->state = 0;
    return pthread_cond_init(&sig->condition, nullptr);
}

int SignalClose(_U3V_SIG_HANDLE* sig)
{
    const int mutexResult = pthread_mutex_destroy(&sig->mutex);
    const int condResult = pthread_cond_destroy(&sig->condition);
    return mutexResult != 0 ? mutexResult : condResult;
}

void SignalSet(_U3V_SIG_HANDLE* sig)
{
    pthread_mutex_lock(&sig->mutex);
    sig->state = 1;
    pthread_cond_signal(&sig->condition);
    pthread_mutex_unlock(&sig->mutex);
}

void SignalReset(_U3V_SIG_HANDLE* sig)
{
    pthread_mutex_lock(&sig->mutex);
    sig->state = 0;
    pthread_mutex_unlock(&sig->mutex);
}

timespec SignalDeadline(const timespec& now, int64_t milliseconds)
{
    // Whole seconds go to the seconds, the rest to the nanoseconds, with one carry.
    timespec deadline;
    const int64_t seconds = milliseconds / 1000;
    const time_t latest = std::numeric_limits<time_t>::max() - 1;
    if (seconds > static_cast<int64_t>(latest - now.tv_sec)) {
        // Beyond the clock's range: as good as no limit, but never a deadline in the past.
        deadline.tv_sec = latest;
        deadline.tv_nsec = 0;
        return deadline;
    }
    deadline.tv_sec = now.tv_sec + static_cast<time_t>(seconds);
    long nsec = now.tv_nsec + static_cast<long>(milliseconds % 1000) * 1000000L;
    if (nsec >= 1000000000L) {
        nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    deadline.tv_nsec = nsec;
    return deadline;
}

SignalWaitResult SignalWait(_U3V_SIG_HANDLE* sig, int64_t milliseconds)
{
    const bool forever = milliseconds == kSignalWaitForever;
    if (milliseconds < 0 && !forever)
        milliseconds = 0;  // a deadline in the past: only test and clear
    pthread_mutex_lock(&sig->mutex);
    timespec deadline{};
    if (!forever) {
        // The condition uses its default clock, the wall clock.
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        deadline = SignalDeadline(now, milliseconds);
    }
    for (;;) {
        if (sig->state != 0) {
            sig->state = 0;
            pthread_mutex_unlock(&sig->mutex);
            return SignalWaitResult::Signalled;
        }
        const int rc = forever ? pthread_cond_wait(&sig->condition, &sig->mutex)
                                        : pthread_cond_timedwait(&sig->condition, &sig->mutex, &deadline);
        if (sig->state != 0)
            continue;  // consumed at the top of the loop
        if (rc == ETIMEDOUT) {
            pthread_mutex_unlock(&sig->mutex);
            return SignalWaitResult::TimedOut;
        }
        if (rc != 0) {
            pthread_mutex_unlock(&sig->mutex);
            return SignalWaitResult::Failed;
        }
    }
}

}  // namespace orvu
