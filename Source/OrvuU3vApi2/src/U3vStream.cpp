/*
 * Each bulk transfer's bytes reach OnTransferData on the event-pump thread through
 * OUVStreamReadComplete and are classified as leader, payload or trailer. A request entry moves
 * through three deques: queued_ (filled by PutRequest), active_ (a leader took the oldest queued
 * entry) and completed_ (emptied by GetRequest). OUVStreamSetEvent is the one way into completed_,
 * and it cancels any armed time-out first. All deques are guarded by lock_. Payload copies run
 * outside lock_ with copying_ set, so FlushRequest and the time-out wait on copyDone_ before they
 * touch active entries.
 */
#include "U3vStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "U3vDeadlineList.h"
#include "U3vDevice.h"
#include "U3vDeviceInfo.h"
#include "U3vStreamPacket.h"

namespace {
// Number of bulk transfers the pipe keeps submitted; OpenStream gives each one MaxPacketSize
// bytes.
constexpr uint32_t kStreamTransfers = 64;
}

U3V_Stream::U3V_Stream(std::shared_ptr<U3V_DeviceInfo> record, std::shared_ptr<U3V_Device> device,
                       U3V_DeadlineList* deadlines)
    : device_(std::move(device)), record_(std::move(record)), deadlines_(deadlines) {}

U3V_Stream::~U3V_Stream() { CloseStream(); }

U3V_API_STATUS U3V_Stream::OpenStream(_U3V_SIG_HANDLE* signal, const _U3V_STRM_BUF_INFO& parameters) {
    // Without a stream interface on the record, nothing is stored and no pipe is opened.
    if (!record_->hasStreamInterface) return U3V_API_STS_INTERNAL_ERROR;
    // Stored before Open submits any transfer, so every completion finds the signal and
    // info_.MaxPayloadSize that OnPayload relies on.
    SetParameters(signal, parameters);
    return pipe_.Open(device_, record_->streamInterface, record_->streamEndpoint, parameters.MaxPacketSize,
                      kStreamTransfers, &OUVStreamReadComplete, this);
}

void U3V_Stream::SetParameters(_U3V_SIG_HANDLE* signal, const _U3V_STRM_BUF_INFO& parameters) {
    std::lock_guard<std::mutex> lock(lock_);
    signal_ = signal;
    info_ = parameters;
}

void U3V_Stream::CloseStream() {
    {
        // closed_ is set once under the lock, so a second call (the destructor's) returns here.
        // From then on OnTransferData drops data and PutRequest refuses.
        std::lock_guard<std::mutex> lock(lock_);
        if (closed_) return;
        closed_ = true;
    }
    // Writes FLUSH_REQUESTED and the received size into each caller's request without signalling.
    // The entries themselves are dropped below.
    FlushRequest(U3V_REQ_STS_FLUSH_REQUESTED, false);
    pipe_.Close();
    if (deadlines_ != nullptr) deadlines_->Forget(this);
    std::lock_guard<std::mutex> lock(lock_);
    queued_.clear();
    active_.clear();
    completed_.clear();
    signal_ = nullptr;
}

void U3V_Stream::AbortReader() { pipe_.Abort(); }

U3V_API_STATUS U3V_Stream::PutRequest(_U3V_STRM_REQ* request) {
    // Whatever ends the request's next block, its leader and trailer buffers then hold that
    // block's or nothing: never an earlier block's, from the request's previous round.
    if (request->pLeader != nullptr) memset(request->pLeader, 0, kU3vLeaderSize);
    if (request->pTrailer != nullptr) memset(request->pTrailer, 0, kU3vTrailerSize);
    std::lock_guard<std::mutex> lock(lock_);
    if (closed_) return U3V_API_STS_INVALID_STREAM_HANDLE;
    try {
        // A fresh entry: nothing received, no deadline, no image; a failed allocation leaves the
        // queue unchanged.
        queued_.push_back(U3V_Buffer{request, 0, 0, 0, U3vLeaderImage{}, false});
    } catch (const std::bad_alloc&) {
        return U3V_API_STS_NO_MEMORY;
    }
    return U3V_API_STS_SUCCESS;
}

U3V_API_STATUS U3V_Stream::GetRequest(_U3V_STRM_REQ** request) {
    std::lock_guard<std::mutex> lock(lock_);
    // Requests come back in the order they completed; on an empty queue `*request` is left
    // untouched.
    if (completed_.empty()) return U3V_API_STS_EMPTY_COMPLETE_QUEUE;
    U3V_Buffer entry = completed_.front();
    completed_.pop_front();
    *request = entry.request;
    return U3V_API_STS_SUCCESS;
}

U3V_API_STATUS U3V_Stream::FlushRequest(uint32_t status, bool setSignal) {
    std::unique_lock<std::mutex> lock(lock_);
    // No active entry may be completed while the pump thread is still copying into its payload
    // buffer.
    WaitForPayloadCopy(lock);
    while (!active_.empty()) {
        U3V_Buffer entry = active_.front();
        active_.pop_front();
        // Active entries go first, so a block already in progress completes before the requests
        // that never started; each reports the bytes it had received.
        OUVStreamSetEvent(entry, entry.received, status, setSignal);
    }
    while (!queued_.empty()) {
        U3V_Buffer entry = queued_.front();
        queued_.pop_front();
        OUVStreamSetEvent(entry, entry.received, status, setSignal);
    }
    return U3V_API_STS_SUCCESS;
}

uint64_t U3V_Stream::LostCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return lostCount_;
}

void U3V_Stream::OUVStreamSetEvent(U3V_Buffer entry, uint32_t size, uint32_t status, bool setSignal) {
    // Non-zero only when Arm ran at the leader, so deadlines_ is set here; cancelling keeps a
    // completed request from also timing out.
    if (entry.deadline != 0) {
        deadlines_->Cancel(entry.deadline);
        entry.deadline = 0;
    }
    entry.request->Status = status;
    entry.request->PayloadSize = size;
    completed_.push_back(entry);
    // Flushes pass setSignal false by default, so only the receive paths and the time-out signal
    // the caller.
    if (setSignal && signal_ != nullptr) orvu::SignalSet(signal_);
}

void U3V_Stream::WaitForPayloadCopy(std::unique_lock<std::mutex>& lock) {
    copyDone_.wait(lock, [this] { return !copying_; });
}

void U3V_Stream::OnTransferData(const uint8_t* data, uint32_t length) {
    std::unique_lock<std::mutex> lock(lock_);
    if (closed_) return;
    // A damaged leader is recognised only between blocks; inside a block the same bytes count as
    // payload.
    switch (U3vClassifyStreamPacket(data, length, !inBlock_)) {
    case U3vStreamPacketKind::Leader:
        OnLeader(data, length, false);
        break;
    case U3vStreamPacketKind::BrokenLeader:
        OnLeader(data, length, true);
        break;
    case U3vStreamPacketKind::Trailer:
        OnTrailer(data, length);
        break;
    case U3vStreamPacketKind::Payload:
        OnPayload(lock, data, length);
        break;
    }
}

uint32_t U3V_Stream::BlockStatus(const U3V_Buffer& entry, const U3vTrailerFields& trailer) {
    // Example: a leader declares 640 pixels of 8 bits, no padding, 480 lines, and the trailer says
    // 240 lines were sent. The image then needs 153600 bytes, and fewer received means
    // MISSING_PACKETS. Without an image in the leader, 0 bytes are needed, so the result is
    // success.
    if (entry.brokenLeader) return U3V_REQ_STS_MISSING_PACKETS;
    uint32_t lines = entry.image.sizeY;
    if (trailer.hasSizeY) lines = std::min(lines, trailer.sizeY);
    return entry.received < U3vImageBytes(entry.image, lines) ? U3V_REQ_STS_MISSING_PACKETS : U3V_REQ_STS_SUCCESS;
}

void U3V_Stream::OnLeader(const uint8_t* data, uint32_t length, bool broken) {
    inBlock_ = true;
    orphan_ = false;
    // At most one block is active at a time, because each leader completes the previous one here
    // before it takes a new request.
    if (!active_.empty()) {
        // Its trailer never came.
        U3V_Buffer stale = active_.front();
        active_.pop_front();
        OUVStreamSetEvent(stale, 0, U3V_REQ_STS_MISSING_PACKETS, true);
    }
    // With no queued request the whole block is lost; its payload then finds active_ empty with
    // inBlock_ set and is not counted a second time.
    if (queued_.empty()) {
        ++lostCount_;
        return;
    }
    U3V_Buffer entry = queued_.front();
    queued_.pop_front();
    entry.received = 0;
    // A broken leader may be shorter than the block id field, so its id is 0 and the trailer's id
    // check will then fail unless the camera also sent 0.
    entry.blockId = length >= kU3vLeaderMinimum ? U3vReadLeaderBlockId(data) : 0;
    entry.image = broken ? U3vLeaderImage{} : U3vReadLeaderImage(data, length);
    entry.brokenLeader = broken;
    if (entry.request->pLeader != nullptr)
        memcpy(entry.request->pLeader, data, std::min<uint32_t>(length, kU3vLeaderSize));
    const uint64_t timeout = record_->StreamTimeout.load();
    // A StreamTimeout of 0 disables the time-out; the returned id lets StreamRequestTimeout find
    // this entry again.
    if (timeout != 0 && deadlines_ != nullptr) entry.deadline = deadlines_->Arm(this, &StreamRequestTimeout, timeout);
    active_.push_back(entry);
}

void U3V_Stream::OnPayload(std::unique_lock<std::mutex>& lock, const uint8_t* data, uint32_t length) {
    if (active_.empty()) {
        // Data with no leader before it: a block of the camera's that the application never
        // sees. Dropped, and counted lost once.
        if (!inBlock_ && !orphan_) {
            ++lostCount_;
            orphan_ = true;
        }
        return;
    }
    const uint32_t capacity = info_.MaxPayloadSize;
    // received never exceeds capacity, because each copy is cut to room. Example: capacity 1000,
    // received 900, and a 256-byte transfer copies 100 bytes and completes the request as
    // BUFFER_FULL with size 1000.
    const uint32_t room = capacity - active_.front().received;
    const uint32_t bytes = std::min(length, room);
    uint8_t* target = static_cast<uint8_t*>(active_.front().request->pPayload) + active_.front().received;
    // The copy runs without the stream lock, so that the caller's put and get never wait for
    // it; the paths that complete active requests from other threads wait for it instead.
    copying_ = true;
    lock.unlock();
    memcpy(target, data, bytes);
    lock.lock();
    copying_ = false;
    copyDone_.notify_all();
    // Still the same entry: the other threads that remove active entries wait for copying_ to
    // clear, and OnLeader and OnTrailer run on this thread.
    U3V_Buffer& entry = active_.front();
    entry.received += bytes;
    // A transfer that exactly fills the buffer leaves the request active, waiting for its trailer.
    if (length <= room) return;
    // Beyond the buffer: the request is full and cannot be whole; the rest of the block and its
    // trailer are dropped.
    U3V_Buffer full = entry;
    // With active_ now empty and inBlock_ still set, the rest of the block and its trailer are
    // dropped and not counted lost.
    active_.pop_front();
    OUVStreamSetEvent(full, capacity, U3V_REQ_STS_BUFFER_FULL, true);
}

void U3V_Stream::OnTrailer(const uint8_t* data, uint32_t length) {
    const bool leaderless = !inBlock_;
    inBlock_ = false;
    if (active_.empty()) {
        // A block with no leader is lost unless its payload counted it already.
        if (leaderless && !orphan_) ++lostCount_;
        orphan_ = false;
        return;
    }
    U3V_Buffer entry = active_.front();
    active_.pop_front();
    if (entry.request->pTrailer != nullptr)
        memcpy(entry.request->pTrailer, data, std::min<uint32_t>(length, kU3vTrailerSize));
    const U3vTrailerFields trailer = U3vReadTrailer(data, length);
    uint32_t status = U3V_REQ_STS_SUCCESS;
    // Checks go in order: camera status, then size (received 1000 against a validPayloadSize of
    // 1200 gives UNEXPECTED_BUFFER_SIZE), then block id, then the leader's image.
    if (trailer.status != 0)
        status = U3V_REQ_STS_PACKET_STATUS_ERROR;
    else if (entry.received != trailer.validPayloadSize)
        status = U3V_REQ_STS_UNEXPECTED_BUFFER_SIZE;
    else if (trailer.blockId != entry.blockId)
        status = U3V_REQ_STS_MISSING_PACKETS;
    else
        status = BlockStatus(entry, trailer);
    OUVStreamSetEvent(entry, entry.received, status, true);
}

void U3V_Stream::StreamRequestTimeout(uint32_t deadlineId, void* context) {
    U3V_Stream* self = static_cast<U3V_Stream*>(context);
    std::unique_lock<std::mutex> lock(self->lock_);
    // Runs off the pump thread, so it must not remove an entry that a copy is still filling.
    self->WaitForPayloadCopy(lock);
    auto it = std::find_if(self->active_.begin(), self->active_.end(),
                           [deadlineId](const U3V_Buffer& e) { return e.deadline == deadlineId; });
    if (it == self->active_.end()) return;  // completed meanwhile
    U3V_Buffer entry = *it;
    self->active_.erase(it);
    // Cleared so OUVStreamSetEvent does not cancel a deadline that has already fired; the request
    // reports size 0 whatever it had received.
    entry.deadline = 0;  // it has run
    self->OUVStreamSetEvent(entry, 0, U3V_REQ_STS_REQUEST_TIMEOUT, true);
}

bool U3V_Stream::OUVStreamReadComplete(void* owner, libusb_transfer* transfer) {
    // Any failed status ends this slot: the reader does not submit it again.
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED) return false;
    U3V_Stream* self = static_cast<U3V_Stream*>(owner);
    if (transfer->actual_length > 0) {
        bool attached = false;
        {
            std::lock_guard<std::mutex> lock(self->record_->streamLock);
            // Data reaches only the stream the record still holds; bytes for a replaced or
            // detached stream are dropped.
            attached = self->record_->stream.get() == self;
        }
        // Not held any longer: a close meanwhile is seen through the channel's closed flag, and
        // the reader's destruction waits for this callback.
        if (attached) self->OnTransferData(transfer->buffer, static_cast<uint32_t>(transfer->actual_length));
    }
    // The slot is submitted again, including after zero-length transfers.
    return true;
}
