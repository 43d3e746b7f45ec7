// Auto-reset event shared by the three stack libraries.
//
// One library may create the record and another set or wait on it, so every layer uses this
// one definition. The state byte is touched only under the record's own mutex.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

struct _U3V_SIG_HANDLE {
    pthread_mutex_t mutex;     // guards state
    pthread_cond_t condition;  // waiters sleep here (wall-clock deadlines)
    uint8_t state;             // 0 clear, 1 set
    uint32_t tag;              // open tag of objects made by the camera API; others leave it alone
};

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(pthread_mutex_t) == 40 && sizeof(pthread_cond_t) == 48, "unexpected pthread sizes");
static_assert(offsetof(_U3V_SIG_HANDLE, mutex) == 0, "mutex offset");
static_assert(offsetof(_U3V_SIG_HANDLE, condition) == 40, "condition offset");
static_assert(offsetof(_U3V_SIG_HANDLE, state) == 88, "state offset");
static_assert(offsetof(_U3V_SIG_HANDLE, tag) == 92, "tag offset");
static_assert(sizeof(_U3V_SIG_HANDLE) == 96, "signal record is 96 bytes in the 64-bit build");
#else
static_assert(sizeof(pthread_mutex_t) == 24 && sizeof(pthread_cond_t) == 48, "unexpected pthread sizes");
static_assert(offsetof(_U3V_SIG_HANDLE, condition) == 24, "condition offset");
static_assert(offsetof(_U3V_SIG_HANDLE, state) == 72, "state offset");
static_assert(offsetof(_U3V_SIG_HANDLE, tag) == 76, "tag offset");
static_assert(sizeof(_U3V_SIG_HANDLE) == 80, "signal record is 80 bytes in the 32-bit build");
#endif

namespace orvu {

// Wait without a deadline.
constexpr int64_t kSignalWaitForever = -1;

enum class SignalWaitResult : uint32_t {
    Signalled,  // the state was (or became) set and has been cleared
    TimedOut,   // the deadline passed with the state clear
    Failed,     // the condition wait reported another error
};

// Initialises mutex and condition with default attributes and clears the state (the tag is
// left alone). Returns the result of the condition's initialisation.
int SignalCreate(_U3V_SIG_HANDLE* sig);

// Destroys the mutex, then the condition. Returns 0, or the first non-zero destruction result.
int SignalClose(_U3V_SIG_HANDLE* sig);

// Sets the state and wakes one waiter. Sets on an already set object add nothing.
void SignalSet(_U3V_SIG_HANDLE* sig);

// Clears the state, so that an earlier set is forgotten.
void SignalReset(_U3V_SIG_HANDLE* sig);

// Waits until the state is set and clears it. kSignalWaitForever (-1) waits without limit;
// 0 (and any other negative value) only tests and clears. The deadline is taken once on the
// wall clock; spurious wakes wait again.
SignalWaitResult SignalWait(_U3V_SIG_HANDLE* sig, int64_t milliseconds);

// The absolute wall-clock deadline of a wait starting at `now` (used by SignalWait; exposed
// so the microsecond carry can be checked).
timespec SignalDeadline(const timespec& now, int64_t milliseconds);

}  // namespace orvu
