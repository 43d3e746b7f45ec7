// The device list: finds USB3 Vision cameras, keeps their records across discoveries (a
// camera still present keeps its record and open channels), orders them by model name and
// serial number, maps handles back to records, and runs the event-pump thread on which every
// transfer completion of the library is delivered, and the stream time-outs run.
#pragma once

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "SignalObject.h"
#include "U3vApi.h"
#include "U3vDeadlineList.h"
#include "U3vDeviceInfo.h"

class U3V_Discovery {
public:
    U3V_Discovery();
    ~U3V_Discovery();  // closes every record's channels, then stops the pump
    U3V_Discovery(const U3V_Discovery&) = delete;
    U3V_Discovery& operator=(const U3V_Discovery&) = delete;

    // Starts the event-pump thread; true once it has reported its start (within 1000 ms).
    bool StartPoll(uint32_t sliceMilliseconds);
    void EndPoll();
    // Stream time-outs, run on the pump thread.
    U3V_DeadlineList* Deadlines() { return &deadlines_; }
    // Returns once the pump has handled every transfer that had completed when it was
    // called (two rounds, each cut short), or after `limit`; at once on the pump itself.
    void CatchUp(std::chrono::milliseconds limit);

    // Rescans the bus and merges the result into the list: 0, or 25 when a device descriptor
    // cannot be read (the list then stays as it was).
    U3V_API_STATUS Discovery();

    // The record whose open device (stream, event) object has this identity; 0 never matches.
    // A device handle also finds the record of a camera that left the bus while it was open,
    // until ForgetRemoved: its channels are closed and it is marked removed.
    std::shared_ptr<U3V_DeviceInfo> IsDeviceHandleValid(U3V_HANDLE handle);
    std::shared_ptr<U3V_DeviceInfo> IsStreamHandleValid(U3V_HANDLE handle);
    std::shared_ptr<U3V_DeviceInfo> IsEventHandleValid(U3V_HANDLE handle);

    // The record at 1-based position iIdx, or none.
    std::shared_ptr<U3V_DeviceInfo> RecordAt(uint32_t iIdx);
    // Devices found by the last discovery (0 when the bus could not be listed).
    uint32_t Count();

    // The application has closed this device handle: a record kept for it goes.
    void ForgetRemoved(U3V_HANDLE handle);

private:
    // The first record whose object attached through `attached` has this identity.
    template <typename Object>
    std::shared_ptr<U3V_DeviceInfo> FindRecord(U3V_HANDLE handle,
                                               std::shared_ptr<Object> (U3V_DeviceInfo::*attached)());
    void PollEvent();
    // Drops a record from the list: its channels close now; the object itself goes when the
    // last entry point working on it lets go.
    static void DeleteRecord(const std::shared_ptr<U3V_DeviceInfo>& record);

    libusb_device** deviceList_ = nullptr;
    uint16_t deviceCount_ = 0;
    std::vector<std::shared_ptr<U3V_DeviceInfo>> records_;
    // Records of cameras that left the bus while open, by the device handle that the
    // application still holds. Only the record stays: no USB handle, channel or buffer.
    struct Removed {
        U3V_HANDLE handle;
        std::shared_ptr<U3V_DeviceInfo> record;
    };
    std::vector<Removed> removed_;
    std::mutex listLock_;
    std::mutex discoveryLock_;  // serialises discoveries
    std::atomic<bool> stop_{false};
    uint32_t sliceMilliseconds_ = 100;
    std::thread pumpThread_;
    std::mutex roundLock_;
    std::condition_variable roundDone_;
    uint64_t rounds_ = 0;  // under roundLock_: rounds of event handling the pump finished
    U3V_DeadlineList deadlines_;
    _U3V_SIG_HANDLE startSignal_;
};
