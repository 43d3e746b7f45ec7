// Signal objects made by Sys_CreateSignal: the signal record shared by the three libraries,
// kept in a registry of live records so that a handle is checked without touching its
// memory. A close waits until every waiter has left the record, and leaves a record that a
// lower library still holds (CamSignal.h) to the release of its last hold.
#include "CamSignal.h"

#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "CamApiFrame.h"
#include "SignalObject.h"

namespace Orvu {

namespace {

// Tag word of a record that Sys_CreateSignal made and Sys_CloseSignal has not closed.
constexpr uint32_t kSignalOpenTag = 0x4E474953u;  // "SIGN"

// What the registry knows of one live record besides the record itself.
struct SignalEntry {
    int waiters = 0;       // threads inside Sys_WaitForSignal on it
    int holds = 0;         // holders in the lower libraries (SignalHold)
    bool closing = false;  // closed by the caller; read by waiters under the record's mutex, written under both locks
    bool closed = false;   // the close has ended: no waiter is left, the last hold frees the record
};

std::mutex s_registryLock;
std::condition_variable s_waiterLeft;
std::unordered_map<_U3V_SIG_HANDLE*, std::unique_ptr<SignalEntry>> s_signals;

_U3V_SIG_HANDLE* AsRecord(CAM_SIGNAL_HANDLE hHandle)
{
    return reinterpret_cast<_U3V_SIG_HANDLE*>(static_cast<uintptr_t>(hHandle));
}

// The entry of a live, not closing record; nullptr otherwise. A handle beyond the address
// space names none, although its low half alone may name a live record in the 32-bit build.
// Caller holds s_registryLock.
SignalEntry* FindOpen(CAM_SIGNAL_HANDLE hHandle)
{
    _U3V_SIG_HANDLE* sig = AsRecord(hHandle);
    if (reinterpret_cast<uintptr_t>(sig) != hHandle)
        return nullptr;
    auto it = s_signals.find(sig);
    return it != s_signals.end() && !it->second->closing ? it->second.get() : nullptr;
}

enum class WaitEnd { Signalled, TimedOut, Closed, Failed };

// The wait of the shared signal object, which also ends when the record is being closed.
WaitEnd WaitOn(_U3V_SIG_HANDLE* sig, const SignalEntry& entry, uint32_t milliseconds)
{
    const bool forever = milliseconds == 0xFFFFFFFFu;
    timespec deadline{};
    if (!forever) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        deadline = orvu::SignalDeadline(now, milliseconds);
    }
    WaitEnd end = WaitEnd::Signalled;
    pthread_mutex_lock(&sig->mutex);
    while (sig->state == 0 && !entry.closing) {
        int rc = forever ? pthread_cond_wait(&sig->condition, &sig->mutex)
                         : pthread_cond_timedwait(&sig->condition, &sig->mutex, &deadline);
        if (rc == ETIMEDOUT) {
            end = WaitEnd::TimedOut;
            break;
        }
        if (rc != 0) {
            end = WaitEnd::Failed;
            break;
        }
    }
    if (entry.closing)
        end = WaitEnd::Closed;
    else if (end == WaitEnd::Signalled)
        sig->state = 0;
    pthread_mutex_unlock(&sig->mutex);
    return end;
}

}  // namespace

SignalHold::~SignalHold()
{
    ReleaseSignal(handle_);
}

bool SignalHold::Take(CAM_SIGNAL_HANDLE hSignal)
{
    if (hSignal == 0)
        return true;
    std::lock_guard<std::mutex> lock(s_registryLock);
    SignalEntry* entry = FindOpen(hSignal);
    if (entry == nullptr)
        return false;
    ++entry->holds;
    handle_ = hSignal;
    return true;
}

CAM_SIGNAL_HANDLE SignalHold::Pass()
{
    const CAM_SIGNAL_HANDLE handle = handle_;
    handle_ = 0;
    return handle;
}

void ReleaseSignal(CAM_SIGNAL_HANDLE hSignal)
{
    if (hSignal == 0)
        return;
    _U3V_SIG_HANDLE* sig = AsRecord(hSignal);
    std::lock_guard<std::mutex> lock(s_registryLock);
    auto it = s_signals.find(sig);
    if (it == s_signals.end() || --it->second->holds > 0 || !it->second->closed)
        return;
    // The caller closed it before this last holder: nothing sets or waits on it any more.
    s_signals.erase(it);
    if (orvu::SignalClose(sig) == 0)
        free(sig);
}

CAM_API_STATUS Sys_CreateSignal(CAM_SIGNAL_HANDLE* phHandle)
{
    ApiCall call("Sys_CreateSignal");
    call.Enter(" phHandle=0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(phHandle)));
    return call.Run([&] {
        if (!call.Pointer(phHandle))
            return;
        auto* sig = static_cast<_U3V_SIG_HANDLE*>(calloc(1, sizeof(_U3V_SIG_HANDLE)));
        if (sig == nullptr) {
            call.Fail(CAM_API_STS_NO_MEMORY);
            return;
        }
        if (orvu::SignalCreate(sig) != 0) {
            pthread_mutex_destroy(&sig->mutex);
            free(sig);
            call.Fail(CAM_API_STS_UNSUCCESSFUL);
            return;
        }
        sig->tag = kSignalOpenTag;
        try {
            std::lock_guard<std::mutex> lock(s_registryLock);
            s_signals.emplace(sig, std::make_unique<SignalEntry>());
        } catch (const std::bad_alloc&) {
            orvu::SignalClose(sig);
            free(sig);
            call.Fail(CAM_API_STS_NO_MEMORY);
            return;
        }
        *phHandle = reinterpret_cast<uintptr_t>(sig);
        call.Outputs(", *phHandle=0x%llx", static_cast<unsigned long long>(*phHandle));
    });
}

CAM_API_STATUS Sys_CloseSignal(CAM_SIGNAL_HANDLE hHandle)
{
    ApiCall call("Sys_CloseSignal");
    return call.Run([&] {
        _U3V_SIG_HANDLE* sig = AsRecord(hHandle);
        if (sig == nullptr) {
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
            return;
        }
        std::unique_lock<std::mutex> lock(s_registryLock);
        SignalEntry* entry = FindOpen(hHandle);
        if (entry == nullptr) {
            call.Fail(CAM_API_STS_UNSUCCESSFUL);
            return;
        }
        // Wake every waiter with the closing mark, then free only after the last has left.
        pthread_mutex_lock(&sig->mutex);
        entry->closing = true;
        sig->state = 1;
        pthread_cond_broadcast(&sig->condition);
        pthread_mutex_unlock(&sig->mutex);
        s_waiterLeft.wait(lock, [&] { return entry->waiters == 0; });
        entry->closed = true;
        sig->tag = 0;
        // A lower library still holds it and may set it: the last release frees it.
        if (entry->holds > 0)
            return;
        if (orvu::SignalClose(sig) != 0) {
            // The record stays allocated (and set); the handle is no longer accepted.
            s_signals.erase(sig);
            call.Fail(CAM_API_STS_UNSUCCESSFUL);
            return;
        }
        s_signals.erase(sig);
        free(sig);
    });
}

CAM_API_STATUS Sys_WaitForSignal(CAM_SIGNAL_HANDLE hHandle, uint32_t uiMilliseconds)
{
    ApiCall call("Sys_WaitForSignal");
    return call.Run([&] {
        _U3V_SIG_HANDLE* sig = AsRecord(hHandle);
        if (sig == nullptr) {
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
            return;
        }
        SignalEntry* entry;
        {
            std::lock_guard<std::mutex> lock(s_registryLock);
            entry = FindOpen(hHandle);
            if (entry == nullptr) {
                call.Fail(CAM_API_STS_UNSUCCESSFUL);
                return;
            }
            ++entry->waiters;
        }
        WaitEnd end = WaitOn(sig, *entry, uiMilliseconds);
        {
            std::lock_guard<std::mutex> lock(s_registryLock);
            if (--entry->waiters == 0)
                s_waiterLeft.notify_all();
        }
        if (end == WaitEnd::TimedOut)
            call.Fail(CAM_API_STS_TIMEOUT);
        else if (end != WaitEnd::Signalled)
            call.Fail(CAM_API_STS_UNSUCCESSFUL);
    });
}

namespace {

// Set and reset write no trace lines; the registry lock keeps the record alive meanwhile.
CAM_API_STATUS ChangeSignal(CAM_SIGNAL_HANDLE hHandle, bool set)
{
    _U3V_SIG_HANDLE* sig = AsRecord(hHandle);
    if (sig == nullptr)
        return CAM_API_STS_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(s_registryLock);
    if (FindOpen(hHandle) == nullptr)
        return CAM_API_STS_UNSUCCESSFUL;
    if (set)
        orvu::SignalSet(sig);
    else
        orvu::SignalReset(sig);
    return CAM_API_STS_SUCCESS;
}

}  // namespace

CAM_API_STATUS Sys_SetSignal(CAM_SIGNAL_HANDLE hHandle)
{
    return ChangeSignal(hHandle, true);
}

CAM_API_STATUS Sys_ResetSignal(CAM_SIGNAL_HANDLE hHandle)
{
    return ChangeSignal(hHandle, false);
}

}  // namespace Orvu
