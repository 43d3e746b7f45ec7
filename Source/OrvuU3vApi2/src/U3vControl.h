// Control channel of an open device: READMEM/WRITEMEM commands on the control OUT endpoint,
// acknowledges through a receive reader on the control IN endpoint, matched to their waiting
// requests by request id. Its reader is also where the removal of the camera is noticed.
#pragma once

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "SignalObject.h"
#include "U3vApi.h"
#include "U3vChannelPipe.h"

class U3V_Device;
class U3V_DeviceInfo;
class U3V_Control;

// One request of one attempt.
struct U3V_DciReq {
    U3V_Control* channel = nullptr;
    uint16_t commandId = 0;
    uint16_t requestId = 0;
    // The caller waits for its own acknowledge under its own deadline (no timer thread):
    // the deadline and its restarts are guarded by the channel's pending lock. `completed`
    // is set last, under that lock; once it reads true the request is the caller's alone.
    std::atomic<bool> completed{false};
    bool limited = false;  // a deadline applies (ControlTimeout was not 0)
    std::chrono::steady_clock::time_point deadline;
    uint32_t result = 0;  // 0, or 16 for a read acknowledge of the wrong length
    bool ack = false;
    uint64_t address = 0;
    void* data = nullptr;
    uint32_t words = 0;
    uint32_t expectedBytes = 0;
    uint32_t finalStatus = 0;
    _U3V_CTRL_HDR* header = nullptr;
    uint16_t* written = nullptr;
};

class U3V_Control {
public:
    U3V_Control(std::shared_ptr<U3V_DeviceInfo> record, std::shared_ptr<U3V_Device> device,
                _U3V_SIG_HANDLE* removalSignal);
    ~U3V_Control();
    U3V_Control(const U3V_Control&) = delete;
    U3V_Control& operator=(const U3V_Control&) = delete;

    // Claims the control interface (3 when someone else holds it, 14 when the camera is
    // gone) and starts the reader.
    U3V_API_STATUS OpenControl();
    // Completes every pending request, stops the reader and releases the interface. After
    // this the removal signal is never touched again.
    void CloseControl();

    // 14 also when the camera turns out to be gone, which it then reports as removed.
    U3V_API_STATUS ReConfigureReader();
    void AbortReader();
    // The camera is gone: the record is marked removed, the removal signal set (once per
    // channel), the stream and event requests completed with the removal status and every
    // waiting request ended with 14. Safe to call again and from any thread that holds no
    // channel lock.
    void HandleRemoval();

    // The request id of the next request; the counter advances.
    uint16_t TakeRequestId();
    // Sends one request and, when an acknowledge is wanted, waits for it on the calling
    // thread: until the acknowledge, ControlTimeout after the send or after the last
    // PENDING_ACK (13), or the removal (14) or close (0xFFFFFFFF) of the channel.
    U3V_API_STATUS OU3V_DciTxRequest(U3V_DciReq* request);

private:
    using Clock = std::chrono::steady_clock;
    void OU3V_ParseDciRxPacket(const uint8_t* buffer, uint32_t length);
    // Completes the request; pending lock held. The waiters learn of it from
    // WakeWaiters once the lock is released.
    void OU3V_DciSetEvent(U3V_DciReq* request, uint32_t status);
    // Starts (or restarts) the request's deadline from ControlTimeout; pending lock held.
    // True when the request had none, so that its caller must be woken to take it up.
    bool StartDeadline(U3V_DciReq* request);
    // Wakes every waiting caller (each checks its own request). Called without the pending
    // lock, so a woken caller does not run into it.
    void WakeWaiters();
    // The caller's deadline has passed: a request still pending ends with 13. Pending
    // lock held.
    void DciRequestTimeout(U3V_DciReq* request);
    void CompleteAllPending(uint32_t status);
    static bool OUVOnPipeRxComplete(void* owner, libusb_transfer* transfer);

    std::mutex idLock_;
    uint32_t nextRequestId_ = 0;
    std::shared_ptr<U3V_DeviceInfo> record_;
    std::shared_ptr<U3V_Device> device_;
    U3V_ChannelPipe pipe_;  // acknowledges
    std::mutex pendingLock_;
    std::deque<U3V_DciReq*> pending_;
    std::condition_variable acknowledged_;  // with pendingLock_: a request completed or got a deadline
    bool closed_ = false;  // under pendingLock_
    std::mutex removalLock_;
    _U3V_SIG_HANDLE* removalSignal_;
};
