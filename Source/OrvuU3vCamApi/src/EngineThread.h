// The library's engine threads (stream receive and notification, event receive): each
// asks for real-time round-robin scheduling, and each stops by a flag and its signal.
#pragma once

#include <pthread.h>

#include "OrvuU3vCamApi.h"

// Starts routine(argument) and asks for round-robin scheduling at priority; when that is
// refused and fallback is set, at priority 1. True when the thread runs.
bool StartEngineThread(pthread_t* thread, void* (*routine)(void*), void* argument, int priority, bool fallback);

// Sets the thread's stop flag, wakes it through its signal and joins it; a thread that is
// not running is left alone.
void StopEngineThread(pthread_t& thread, bool& running, bool& stop, _U3V_SIG_HANDLE* signal);
