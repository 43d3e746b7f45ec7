#include "U3vControl.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "U3vControlPacket.h"
#include "U3vDevice.h"
#include "U3vDeviceInfo.h"
#include "U3vDiscovery.h"
#include "U3vEvent.h"
#include "U3vStream.h"

namespace {
constexpr uint32_t kAckTransferSize = 16384;
constexpr uint32_t kAckTransfers = 3;
constexpr unsigned kSendTimeoutMs = 1000;
// How long a caller whose deadline passed waits for the event pump to hand it what has
// already arrived.
constexpr std::chrono::milliseconds kCatchUpLimit{1000};
}  // namespace

U3V_Control::U3V_Control(std::shared_ptr<U3V_DeviceInfo> record, std::shared_ptr<U3V_Device> device,
                         _U3V_SIG_HANDLE* removalSignal)
    : record_(std::move(record)), device_(std::move(device)), removalSignal_(removalSignal) {}

U3V_Control::~U3V_Control() { CloseControl(); }

U3V_API_STATUS U3V_Control::OpenControl() {
    return pipe_.Open(device_, record_->controlInterface, record_->controlInEndpoint, kAckTransferSize,
                      kAckTransfers, &OUVOnPipeRxComplete, this);
}

U3V_API_STATUS U3V_Control::ReConfigureReader() {
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        if (closed_) return U3V_API_STS_DEVICE_NOT_RESPONDING;
    }
    const U3V_API_STATUS status = pipe_.Restart();
    // Unplugged while the old reader stopped or the new one started: no transfer is left to
    // report it, so the rebuild does.
    if (status == U3V_API_STS_DEVICE_NOT_RESPONDING) HandleRemoval();
    return status;
}

void U3V_Control::AbortReader() { pipe_.Abort(); }

void U3V_Control::CloseControl() {
    {
        std::lock_guard<std::mutex> lock(removalLock_);
        removalSignal_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        if (closed_) return;
        closed_ = true;
    }
    // A request waiting without a deadline must still end when the channel goes.
    CompleteAllPending(U3V_API_STS_UNSUCCESSFUL);
    pipe_.Close();
}

uint16_t U3V_Control::TakeRequestId() {
    std::lock_guard<std::mutex> lock(idLock_);
    uint16_t id = static_cast<uint16_t>(nextRequestId_);
    nextRequestId_ = U3vNextRequestId(nextRequestId_);
    return id;
}

void U3V_Control::OU3V_DciSetEvent(U3V_DciReq* request, uint32_t status) {
    request->finalStatus = status;
    // Last touch: the caller may free the request as soon as it sees this.
    request->completed.store(true, std::memory_order_release);
}

bool U3V_Control::StartDeadline(U3V_DciReq* request) {
    const uint64_t timeout = record_->ControlTimeout.load();
    if (timeout == 0) return false;
    const bool wasLimited = request->limited;
    request->limited = true;
    request->deadline = Clock::now() + std::chrono::milliseconds(timeout);
    // A caller that has a deadline finds the later one when the earlier passes.
    return !wasLimited;
}

void U3V_Control::WakeWaiters() { acknowledged_.notify_all(); }

void U3V_Control::CompleteAllPending(uint32_t status) {
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        while (!pending_.empty()) {
            U3V_DciReq* request = pending_.front();
            pending_.pop_front();
            OU3V_DciSetEvent(request, status);
        }
    }
    WakeWaiters();
}

U3V_API_STATUS U3V_Control::OU3V_DciTxRequest(U3V_DciReq* request) {
    std::vector<uint8_t> command;
    try {
        command = U3vBuildControlCommand(request->commandId, request->requestId, request->ack, request->address,
                                         static_cast<uint16_t>(request->words), request->data);
    } catch (const std::bad_alloc&) {
        return U3V_API_STS_NO_MEMORY;
    }
    libusb_device_handle* handle = device_->Handle();
    const uint8_t endpoint = record_->controlOutEndpoint;
    auto send = [&]() {
        int sent = 0;
        int rc = libusb_bulk_transfer(handle, endpoint, command.data(), static_cast<int>(command.size()), &sent,
                                      kSendTimeoutMs);
        return rc == LIBUSB_SUCCESS ? U3V_API_STS_SUCCESS : U3V_API_STS_TIMEOUT;
    };
    if (!request->ack) return send();

    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        if (closed_) return U3V_API_STS_UNSUCCESSFUL;
        StartDeadline(request);
        pending_.push_back(request);
    }
    const bool sent = send() == U3V_API_STS_SUCCESS;
    // An acknowledge that came during the send is taken without the lock.
    if (sent && request->completed.load(std::memory_order_acquire)) return U3V_API_STS_SUCCESS;
    std::unique_lock<std::mutex> lock(pendingLock_);
    if (!sent) {
        auto it = std::find(pending_.begin(), pending_.end(), request);
        if (it != pending_.end()) {
            pending_.erase(it);
            OU3V_DciSetEvent(request, U3V_API_STS_TIMEOUT);
            return U3V_API_STS_TIMEOUT;
        }
        // Already completed by an acknowledge or the close: take that result.
    }
    // The deadline that the event pump was last made to catch up with.
    Clock::time_point caughtUp{};
    while (!request->completed.load(std::memory_order_relaxed)) {
        if (!request->limited) {
            acknowledged_.wait(lock);
        } else if (Clock::now() >= request->deadline && caughtUp == request->deadline) {
            DciRequestTimeout(request);
        } else if (Clock::now() >= request->deadline) {
            // A PENDING_ACK or the acknowledge may be waiting for the event pump, which this
            // thread may have outrun (or run late behind): the request times out only once
            // the pump has handled what had come by now and has not restarted the deadline.
            caughtUp = request->deadline;
            lock.unlock();
            if (U3V_Discovery* discovery = static_cast<U3V_Discovery*>(g_pDiscovery))
                discovery->CatchUp(kCatchUpLimit);
            lock.lock();
        } else {
            acknowledged_.wait_until(lock, request->deadline);
        }
    }
    return U3V_API_STS_SUCCESS;
}

void U3V_Control::OU3V_ParseDciRxPacket(const uint8_t* buffer, uint32_t length) {
    if (length < kU3vAckHeaderSize || U3vLe32(buffer) != kU3vControlPrefix) return;
    const uint16_t commandId = U3vLe16(buffer + 6);
    const uint16_t requestId = U3vLe16(buffer + 10);
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        auto it = std::find_if(pending_.begin(), pending_.end(),
                               [requestId](const U3V_DciReq* r) { return r->requestId == requestId; });
        if (it == pending_.end()) return;  // late acknowledge of a request that has timed out
        U3V_DciReq* request = *it;
        if (commandId == kU3vCmdPendingAck) {
            // The time-out the camera announces is not used: ControlTimeout starts again.
            if (!StartDeadline(request)) return;
        } else {
            memcpy(request->header, buffer, kU3vAckHeaderSize);
            const uint16_t genCpStatus = U3vLe16(buffer + 4);
            if (request->commandId == kU3vCmdReadMem) {
                // An error acknowledge carries no data; its status travels in the header.
                if (genCpStatus != 0) {
                } else if (length - kU3vAckHeaderSize != request->expectedBytes) {
                    request->result = U3V_API_STS_INVALID_REPLY_LENGTH;
                } else if (request->data != nullptr) {
                    memcpy(request->data, buffer + kU3vAckHeaderSize, request->expectedBytes);
                }
            } else if (request->written != nullptr && length >= kU3vAckHeaderSize + 4) {
                // Whatever the status: a failed write says how much of it was done.
                *request->written = U3vLe16(buffer + 14);
            }
            pending_.erase(it);
            OU3V_DciSetEvent(request, request->result);
        }
    }
    WakeWaiters();
}

void U3V_Control::DciRequestTimeout(U3V_DciReq* request) {
    auto it = std::find(pending_.begin(), pending_.end(), request);
    if (it == pending_.end()) return;
    pending_.erase(it);
    OU3V_DciSetEvent(request, U3V_API_STS_TIMEOUT);
}

void U3V_Control::HandleRemoval() {
    // Marked first, so that anyone woken below already sees the camera as gone.
    record_->removed = 1;
    _U3V_SIG_HANDLE* removal = nullptr;
    {
        std::lock_guard<std::mutex> lock(removalLock_);
        removal = removalSignal_;
        removalSignal_ = nullptr;
    }
    if (removal != nullptr) orvu::SignalSet(removal);
    {
        std::lock_guard<std::mutex> lock(record_->streamLock);
        if (record_->stream) record_->stream->FlushRequest(U3V_REQ_STS_FLUSHED_BY_CAMERA_REMOVE, true);
    }
    {
        std::lock_guard<std::mutex> lock(record_->eventLock);
        if (record_->event) record_->event->FlushRequest(U3V_REQ_STS_FLUSHED_BY_CAMERA_REMOVE, true);
    }
    // Requests waiting without a timer end here too.
    CompleteAllPending(U3V_API_STS_DEVICE_NOT_RESPONDING);
}

bool U3V_Control::OUVOnPipeRxComplete(void* owner, libusb_transfer* transfer) {
    U3V_Control* self = static_cast<U3V_Control*>(owner);
    switch (transfer->status) {
    case LIBUSB_TRANSFER_COMPLETED:
        if (transfer->actual_length > 0) {
            std::lock_guard<std::mutex> lock(self->record_->controlLock);
            if (self->record_->control.get() == self)
                self->OU3V_ParseDciRxPacket(transfer->buffer, static_cast<uint32_t>(transfer->actual_length));
        }
        return true;
    case LIBUSB_TRANSFER_NO_DEVICE:
        self->HandleRemoval();
        return false;
    default:
        return false;
    }
}
