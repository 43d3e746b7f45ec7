/*
 * Starts engine threads and asks for their scheduling only after creation; stops them by flag,
 * signal and join, then resets the handle and the running flag so that a second stop returns at
 * once.
 */
#include "EngineThread.h"

bool StartEngineThread(pthread_t* thread, void* (*routine)(void*), void* argument, int priority, bool fallback)
{
    if (pthread_create(thread, nullptr, routine, argument) != 0)
        return false;
    sched_param param;
    param.sched_priority = priority;
    // A refusal, with or without fallback, is not reported: true still means only that the thread
    // runs.
    if (pthread_setschedparam(*thread, SCHED_RR, &param) != 0 && fallback) {
        param.sched_priority = 1;
        pthread_setschedparam(*thread, SCHED_RR, &param);
    }
    return true;
}

void StopEngineThread(pthread_t& thread, bool& running, bool& stop, _U3V_SIG_HANDLE* signal)
{
    if (!running)
        return;
    __atomic_store_n(&stop, true, __ATOMIC_RELEASE);
    if (signal != nullptr)
        UC_SysSetSignal(signal);
    pthread_join(thread, nullptr);
    thread = pthread_t();
    running = false;
}
