#include "U3vDiscovery.h"

#include <algorithm>
#include <cstring>

#include "LogModule.h"
#include "ThreadPriority.h"
#include "U3vControl.h"
#include "U3vDevice.h"
#include "U3vEvent.h"
#include "U3vLog.h"
#include "U3vReader.h"
#include "U3vStream.h"

namespace {

bool IsCandidate(const libusb_device_descriptor& d) {
    return d.bDeviceClass == 0xEF && d.bDeviceSubClass == 0x02 && d.bDeviceProtocol == 0x01 &&
           d.idVendor == ORVU_U3V_VENDOR_ID;
}

// Ascending model name, then serial number, each as 64 unsigned bytes.
bool ModelSerialLess(const std::shared_ptr<U3V_DeviceInfo>& a, const std::shared_ptr<U3V_DeviceInfo>& b) {
    int byModel = memcmp(a->info.ModelName, b->info.ModelName, sizeof a->info.ModelName);
    if (byModel != 0) return byModel < 0;
    return memcmp(a->info.SerialNumber, b->info.SerialNumber, sizeof a->info.SerialNumber) < 0;
}

}  // namespace

// A time-out armed away from the pump (none of the library's are) wakes it.
U3V_Discovery::U3V_Discovery() : deadlines_([] { libusb_interrupt_event_handler(nullptr); }) {
    orvu::SignalCreate(&startSignal_);
}

U3V_Discovery::~U3V_Discovery() {
    {
        std::lock_guard<std::mutex> lock(listLock_);
        while (!records_.empty()) {
            DeleteRecord(records_.back());
            records_.pop_back();
        }
        removed_.clear();
        if (deviceList_ != nullptr) libusb_free_device_list(deviceList_, 1);
        deviceList_ = nullptr;
        deviceCount_ = 0;
    }
    // A channel that could not stop its transfers in time left them to end here, on the
    // event thread; their USB handles close as they do.
    if (!U3V_Reader::WaitForOrphans(std::chrono::milliseconds(1000)) && U3vLogActive())
        _U3v_WriteLog2(orvu::LOG_LEVEL_WARN, "  Transfers of closed channels never ended: their USB handles stay open.\n");
    EndPoll();
    orvu::SignalClose(&startSignal_);
}

void U3V_Discovery::DeleteRecord(const std::shared_ptr<U3V_DeviceInfo>& record) { record->CloseDevice(); }

bool U3V_Discovery::StartPoll(uint32_t sliceMilliseconds) {
    sliceMilliseconds_ = sliceMilliseconds;
    stop_ = false;
    try {
        pumpThread_ = std::thread(&U3V_Discovery::PollEvent, this);
    } catch (...) {
        return false;
    }
    // A thread that was created starts; on a loaded computer that can take seconds, and a
    // time limit here would fail the initialisation of a library that works.
    return orvu::SignalWait(&startSignal_, orvu::kSignalWaitForever) == orvu::SignalWaitResult::Signalled;
}

void U3V_Discovery::EndPoll() {
    stop_ = true;
    if (pumpThread_.joinable()) pumpThread_.join();
}

void U3V_Discovery::PollEvent() {
    orvu::SetOwnRoundRobinPriority(30);
    orvu::SignalSet(&startSignal_);
    const std::chrono::milliseconds slice(sliceMilliseconds_);
    while (!stop_) {
        // Each round waits for the next completion, at most one slice, and no longer than the
        // next stream time-out (rounded up: a time-out never comes early).
        const auto wait =
            std::chrono::ceil<std::chrono::microseconds>(deadlines_.RunDue(slice));
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(wait.count() / 1000000);
        tv.tv_usec = static_cast<suseconds_t>(wait.count() % 1000000);
        libusb_handle_events_timeout_completed(nullptr, &tv, nullptr);
        {
            std::lock_guard<std::mutex> lock(roundLock_);
            ++rounds_;
        }
        roundDone_.notify_all();
    }
}

void U3V_Discovery::CatchUp(std::chrono::milliseconds limit) {
    if (!pumpThread_.joinable() || pumpThread_.get_id() == std::this_thread::get_id()) return;
    const auto end = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(roundLock_);
    // The round under way may have looked before the last completion; the next one has not.
    const uint64_t target = rounds_ + 2;
    while (rounds_ < target && !stop_) {
        // Each round cut short, so that an idle pump does not wait out its slice.
        const uint64_t seen = rounds_;
        libusb_interrupt_event_handler(nullptr);
        if (!roundDone_.wait_until(lock, end, [&] { return rounds_ != seen || stop_; })) return;
    }
}

U3V_API_STATUS U3V_Discovery::Discovery() {
    // One discovery at a time. The list lock is held only to read and to publish the list:
    // reading a new camera's strings takes milliseconds, and the handle lookups of threads
    // that stream meanwhile must not wait for it.
    std::lock_guard<std::mutex> scan(discoveryLock_);
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(nullptr, &list);
    if (n < 0) {
        std::lock_guard<std::mutex> lock(listLock_);
        deviceCount_ = 0;
        return U3V_API_STS_SUCCESS;
    }
    std::vector<libusb_device*> candidates;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != LIBUSB_SUCCESS || d.bNumConfigurations == 0) {
            libusb_free_device_list(list, 1);
            return U3V_API_STS_CONFIG_DESCRIPTOR_ERROR;
        }
        if (IsCandidate(d)) candidates.push_back(list[i]);
    }
    std::sort(candidates.begin(), candidates.end());
    std::vector<std::shared_ptr<U3V_DeviceInfo>> old;
    {
        std::lock_guard<std::mutex> lock(listLock_);
        old = records_;
    }
    std::sort(old.begin(), old.end(),
              [](const std::shared_ptr<U3V_DeviceInfo>& a, const std::shared_ptr<U3V_DeviceInfo>& b) {
                  return a->UsbDevice() < b->UsbDevice();
              });

    std::vector<std::shared_ptr<U3V_DeviceInfo>> merged;
    std::vector<std::shared_ptr<U3V_DeviceInfo>> gone;
    size_t r = 0;
    size_t c = 0;
    while (c < candidates.size()) {
        if (r < old.size() && old[r]->UsbDevice() < candidates[c]) {
            gone.push_back(old[r++]);
        } else if (r < old.size() && old[r]->UsbDevice() == candidates[c]) {
            old[r]->removed = 0;
            merged.push_back(old[r++]);
            ++c;
        } else {
            auto record = std::make_shared<U3V_DeviceInfo>(candidates[c]);
            if (record->GetDeviceInfo(1) == U3V_API_STS_SUCCESS) merged.push_back(std::move(record));
            ++c;
        }
    }
    while (r < old.size()) gone.push_back(old[r++]);
    std::stable_sort(merged.begin(), merged.end(), ModelSerialLess);
    // From here on an open of a vanished record fails, so the check below sees every open
    // that succeeds.
    for (const auto& record : gone) record->removed = 1;

    libusb_device** previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(listLock_);
        records_ = std::move(merged);
        deviceCount_ = static_cast<uint16_t>(records_.size());
        previous = deviceList_;
        deviceList_ = list;
        // An application that still holds one of them open closes it later, with success.
        for (const auto& record : gone)
            if (auto device = record->Device()) removed_.push_back({device->Id(), record});
    }
    // Their handles no longer validate; now their channels close. An open camera's control
    // channel may not have heard of the unplug yet (its event has not been delivered, or its
    // reader was being rebuilt): the application's removal signal must not close with it.
    for (const auto& record : gone) {
        if (auto control = record->Control()) control->HandleRemoval();
        DeleteRecord(record);
    }
    // The records keep their own reference on their USB device.
    if (previous != nullptr) libusb_free_device_list(previous, 1);
    return U3V_API_STS_SUCCESS;
}

template <typename Object>
std::shared_ptr<U3V_DeviceInfo> U3V_Discovery::FindRecord(U3V_HANDLE handle,
                                                          std::shared_ptr<Object> (U3V_DeviceInfo::*attached)()) {
    if (handle == 0) return nullptr;
    std::lock_guard<std::mutex> lock(listLock_);
    for (const auto& record : records_) {
        auto object = ((*record).*attached)();
        if (object && object->Id() == handle) return record;
    }
    return nullptr;
}

std::shared_ptr<U3V_DeviceInfo> U3V_Discovery::IsDeviceHandleValid(U3V_HANDLE handle) {
    if (auto record = FindRecord(handle, &U3V_DeviceInfo::Device)) return record;
    std::lock_guard<std::mutex> lock(listLock_);
    for (const Removed& kept : removed_)
        if (handle != 0 && kept.handle == handle) return kept.record;
    return nullptr;
}

void U3V_Discovery::ForgetRemoved(U3V_HANDLE handle) {
    std::lock_guard<std::mutex> lock(listLock_);
    removed_.erase(std::remove_if(removed_.begin(), removed_.end(),
                                  [handle](const Removed& kept) { return kept.handle == handle; }),
                   removed_.end());
}

std::shared_ptr<U3V_DeviceInfo> U3V_Discovery::IsStreamHandleValid(U3V_HANDLE handle) {
    return FindRecord(handle, &U3V_DeviceInfo::Stream);
}

std::shared_ptr<U3V_DeviceInfo> U3V_Discovery::IsEventHandleValid(U3V_HANDLE handle) {
    return FindRecord(handle, &U3V_DeviceInfo::Event);
}

std::shared_ptr<U3V_DeviceInfo> U3V_Discovery::RecordAt(uint32_t iIdx) {
    std::lock_guard<std::mutex> lock(listLock_);
    if (iIdx == 0 || iIdx > records_.size()) return nullptr;
    return records_[iIdx - 1];
}

uint32_t U3V_Discovery::Count() {
    std::lock_guard<std::mutex> lock(listLock_);
    return deviceCount_;
}
