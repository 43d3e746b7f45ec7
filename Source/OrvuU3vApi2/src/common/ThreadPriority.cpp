/*
 * Moves the calling thread to round-robin real-time scheduling, retrying once at priority 1 and
 * ignoring a second refusal.
 */
#include "ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

namespace orvu {

void SetOwnRoundRobinPriority(int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0)
        return;
    param.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);
}

}  // namespace orvu
