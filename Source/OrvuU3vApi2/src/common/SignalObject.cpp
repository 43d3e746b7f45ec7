#include "SignalObject.h"
namespace orvu {
int SignalCreate(_U3V_SIG_HANDLE*) { return 0; }
int SignalClose(_U3V_SIG_HANDLE*) { return 0; }
void SignalSet(_U3V_SIG_HANDLE*) {}
void SignalReset(_U3V_SIG_HANDLE*) {}
SignalWaitResult SignalWait(_U3V_SIG_HANDLE*, int64_t) { return SignalWaitResult::Failed; }
timespec SignalDeadline(const timespec& now, int64_t) { return now; }
}  // namespace orvu
