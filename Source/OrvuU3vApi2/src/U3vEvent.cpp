#include "U3vEvent.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "LogModule.h"
#include "U3V_TimerCtrl.h"
#include "U3vControlPacket.h"
#include "U3vDevice.h"
#include "U3vDeviceInfo.h"
#include "U3vLog.h"

namespace {
constexpr uint32_t kEventTransfers = 8;

// An event that did not arrive whole or does not fit: its header fills the next request, whose
// status says that the data is missing, and the note says why. `pastMaximum`: it begins the
// bytes past a write of the camera's maximum.
void LogCutEvent(uint16_t eventId, uint32_t announced, uint32_t received, uint32_t maxEventSize,
                 bool pastMaximum = false) {
    if (!U3vLogActive()) return;
    char text[192];
    if (announced < kU3vEventHeaderSize)
        snprintf(text, sizeof text, "  Event 0x%04X announces %u bytes, less than its own header: its data is dropped.\n",
                 eventId, announced);
    else if (announced - kU3vEventHeaderSize > maxEventSize)
        snprintf(text, sizeof text,
                 "  Event 0x%04X announces %u bytes of data, more than the event size of %u: its data is dropped.\n",
                 eventId, announced - kU3vEventHeaderSize, maxEventSize);
    else if (!pastMaximum || announced > received)
        snprintf(text, sizeof text, "  Event 0x%04X announces %u bytes but %u arrived: its data is dropped.\n",
                 eventId, announced, received);
    else
        snprintf(text, sizeof text,
                 "  Event 0x%04X of %u bytes does not end its transfer of %u bytes after a write of the camera's "
                 "maximum: its data is dropped.\n",
                 eventId, announced, received);
    _U3v_WriteLog2(orvu::LOG_LEVEL_WARN, text);
}

// A whole event followed by more bytes of the same camera write: the event is kept, the bytes
// after it are none of its own.
void LogTrailingBytes(uint16_t eventId, uint32_t announced, uint32_t received, bool writeGoesOn) {
    if (!U3vLogActive()) return;
    char text[192];
    snprintf(text, sizeof text, "  Event 0x%04X of %u bytes is followed by %u more bytes%s: no event is taken from them.\n",
             eventId, announced, received - announced, writeGoesOn ? " and the rest of the camera's write" : "");
    _U3v_WriteLog2(orvu::LOG_LEVEL_WARN, text);
}

// Bytes past the camera's maximum write that hold no event ending with their transfer.
void LogBytesPastMaximum(uint32_t bytes, uint32_t cameraMaximum) {
    if (!U3vLogActive()) return;
    char text[160];
    snprintf(text, sizeof text, "  %u bytes past a write of the camera's maximum of %u bytes are dropped.\n", bytes,
             cameraMaximum);
    _U3v_WriteLog2(orvu::LOG_LEVEL_WARN, text);
}

void LogLongPacket(uint32_t transferSize) {
    if (!U3vLogActive()) return;
    char text[128];
    snprintf(text, sizeof text, "  A packet longer than the %u-byte event transfer is dropped.\n", transferSize);
    _U3v_WriteLog2(orvu::LOG_LEVEL_WARN, text);
}

// Bytes rounded up to whole packets.
uint64_t WholePackets(uint64_t bytes, uint32_t packetSize) { return (bytes + packetSize - 1) / packetSize * packetSize; }

bool StartsEvent(const uint8_t* data, uint32_t length) {
    return length >= kU3vEventHeaderSize && U3vLe32(data) == kU3vEventPrefix;
}

// The bytes that the event starting at `data` announces on the wire: its length field counts
// what follows the first 12.
uint32_t Announced(const uint8_t* data) { return static_cast<uint32_t>(kU3vAckHeaderSize) + U3vLe16(data + 8); }

// Whether the event's data fits `maxEventSize`; a length field below the 12 bytes that follow
// it counts as too large.
bool DataFits(const uint8_t* data, uint32_t maxEventSize) {
    const uint32_t announced = Announced(data);
    return announced >= kU3vEventHeaderSize && announced - kU3vEventHeaderSize <= maxEventSize;
}
}  // namespace

U3V_Event::U3V_Event(std::shared_ptr<U3V_DeviceInfo> record, std::shared_ptr<U3V_Device> device,
                     U3V_TimerCtrl* pool)
    : device_(std::move(device)), record_(std::move(record)), pool_(pool) {}

U3V_Event::~U3V_Event() { CloseEvent(); }

void U3V_Event::SetParameters(_U3V_SIG_HANDLE* signal, uint32_t maxEventSize, uint32_t cameraMaximum,
                              uint32_t packetSize) {
    std::lock_guard<std::mutex> lock(lock_);
    signal_ = signal;
    maxEventSize_ = maxEventSize;
    cameraMaximum_ = cameraMaximum;
    packetSize_ = packetSize;
    // Whole packets: a packet that overflowed its transfer would take with it what it says of
    // where the camera's write ends (a short packet ends it, a full one does not).
    transferSize_ = static_cast<uint32_t>(std::min(WholePackets(uint64_t{maxEventSize} + kU3vEventHeaderSize, packetSize),
                                                   WholePackets(cameraMaximum, packetSize)));
}

U3V_API_STATUS U3V_Event::OpenEvent(_U3V_SIG_HANDLE* signal, uint32_t maxEventSize, uint32_t cameraMaximum) {
    if (!record_->hasEventInterface) return U3V_API_STS_INTERNAL_ERROR;
    const int packet = libusb_get_max_packet_size(record_->UsbDevice(), record_->eventEndpoint);
    SetParameters(signal, maxEventSize, cameraMaximum, packet > 0 ? static_cast<uint32_t>(packet) : 1024);
    return pipe_.Open(device_, record_->eventInterface, record_->eventEndpoint, transferSize_, kEventTransfers,
                      &OUVEventReadComplete, this);
}

void U3V_Event::CloseEvent() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (closed_) return;
        closed_ = true;
    }
    FlushRequest(U3V_REQ_STS_FLUSH_REQUESTED, false);
    pipe_.Close();
    if (pool_ != nullptr) pool_->WaitForCallbacks(this);
    std::lock_guard<std::mutex> lock(lock_);
    queued_.clear();
    completed_.clear();
    signal_ = nullptr;
}

void U3V_Event::AbortReader() { pipe_.Abort(); }

U3V_API_STATUS U3V_Event::PutRequest(_U3V_EVT_REQ* request) {
    std::lock_guard<std::mutex> lock(lock_);
    if (closed_) return U3V_API_STS_INVALID_EVENT_HANDLE;
    U3V_EvtBuffer entry{request, nullptr};
    const uint64_t timeout = record_->EventTimeout.load();
    if (timeout != 0) {
        entry.timer = pool_ != nullptr ? pool_->GetTimer() : nullptr;
        if (entry.timer == nullptr) return U3V_API_STS_NO_MEMORY;
    }
    try {
        queued_.push_back(entry);
    } catch (const std::bad_alloc&) {
        if (entry.timer != nullptr) pool_->PutTimer(entry.timer);
        return U3V_API_STS_NO_MEMORY;
    }
    if (entry.timer != nullptr) entry.timer->SetTimer(this, &EventRequestTimeout, timeout);
    return U3V_API_STS_SUCCESS;
}

U3V_API_STATUS U3V_Event::GetRequest(_U3V_EVT_REQ** request) {
    std::lock_guard<std::mutex> lock(lock_);
    if (completed_.empty()) return U3V_API_STS_EMPTY_COMPLETE_QUEUE;
    U3V_EvtBuffer entry = completed_.front();
    completed_.pop_front();
    if (entry.timer != nullptr) pool_->PutTimer(entry.timer);
    *request = entry.request;
    return U3V_API_STS_SUCCESS;
}

U3V_API_STATUS U3V_Event::FlushRequest(uint32_t status, bool setSignal) {
    std::lock_guard<std::mutex> lock(lock_);
    while (!queued_.empty()) {
        U3V_EvtBuffer entry = queued_.front();
        queued_.pop_front();
        OUVEventSetEvent(entry, status, setSignal);
    }
    return U3V_API_STS_SUCCESS;
}

void U3V_Event::OUVEventSetEvent(U3V_EvtBuffer entry, uint32_t status, bool setSignal) {
    if (entry.timer != nullptr) {
        pool_->PutTimer(entry.timer);
        entry.timer = nullptr;
    }
    entry.request->Status = status;
    completed_.push_back(entry);
    if (setSignal && signal_ != nullptr) orvu::SignalSet(signal_);
}

void U3V_Event::OUVMakeEventData(const uint8_t* data, uint32_t length, bool overflowed) {
    const bool isEvent = StartsEvent(data, length);
    const uint32_t announced = isEvent ? Announced(data) : 0;  // the first event on the wire
    bool startsWrite = false;  // the transfer begins a write of the camera
    bool fits = false;
    bool writeGoesOn = false;
    uint32_t past = length;   // the first byte past the camera's maximum write
    uint32_t found = length;  // where an event past it begins that ends with the transfer
    uint32_t maxEventSize = 0;
    uint32_t cameraMaximum = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (closed_) return;
        maxEventSize = maxEventSize_;
        cameraMaximum = cameraMaximum_;
        const bool afterMaximum = afterMaximum_;
        startsWrite = !afterMaximum && writeBytes_ == 0;
        // A zero-length packet between writes ends nothing.
        if (startsWrite && length == 0) return;
        // Whole only when every byte that the header announces is here.
        fits = isEvent && !overflowed && announced <= length && DataFits(data, maxEventSize_);
        // The camera's write ends at a short or zero-length packet, which ends the transfer
        // before it is full, or with its maximum's last byte, after which it sends no
        // zero-length packet. The length field does not count: a write whose event announces
        // its end earlier goes on, and a bad one that announces more ends all the same.
        const bool packetEnds = !overflowed && length < transferSize_;
        const uint64_t written = uint64_t{writeBytes_} + length;
        if (afterMaximum)
            past = 0;
        else if (written > cameraMaximum_)
            past = static_cast<uint32_t>(WholePackets(cameraMaximum_ - writeBytes_, packetSize_));
        if (packetEnds) {
            writeBytes_ = 0;
            afterMaximum_ = false;
        } else if (afterMaximum || written >= cameraMaximum_) {
            writeBytes_ = 0;
            afterMaximum_ = true;
        } else {
            writeBytes_ = static_cast<uint32_t>(written);
        }
        writeGoesOn = writeBytes_ != 0;
        if (startsWrite && isEvent) DeliverEvent(data, fits);
        // Past the maximum comes more of a write that broke it, or the camera's next writes
        // (packets of both can share a transfer): only an event that ends the transfer exactly
        // where its length field says is one. An event header that begins those bytes without
        // such an end completes a request as cut.
        if (past < length) {
            found = FindEventEndingTransfer(data, length, past);
            if (found < length)
                DeliverEvent(data + found, DataFits(data + found, maxEventSize_));
            else if (StartsEvent(data + past, length - past))
                DeliverEvent(data + past, false);
        }
    }
    if (startsWrite) {
        if (!isEvent) {
            if (overflowed) LogLongPacket(maxEventSize);
        } else if (!fits) {
            LogCutEvent(U3vLe16(data + 14), announced, length, maxEventSize);
        } else if (announced < length && past == length) {
            LogTrailingBytes(U3vLe16(data + 14), announced, length, writeGoesOn);
        }
    }
    if (past >= length) return;
    if (found < length) {
        if (found > past) LogBytesPastMaximum(found - past, cameraMaximum);
        if (!DataFits(data + found, maxEventSize))
            LogCutEvent(U3vLe16(data + found + 14), Announced(data + found), length - found, maxEventSize);
    } else if (StartsEvent(data + past, length - past)) {
        LogCutEvent(U3vLe16(data + past + 14), Announced(data + past), length - past, maxEventSize, true);
    } else {
        LogBytesPastMaximum(length - past, cameraMaximum);
    }
}

uint32_t U3V_Event::FindEventEndingTransfer(const uint8_t* data, uint32_t length, uint32_t from) const {
    for (uint32_t at = from; at < length; at += packetSize_) {
        if (StartsEvent(data + at, length - at) && Announced(data + at) == length - at) return at;
    }
    return length;
}

void U3V_Event::DeliverEvent(const uint8_t* event, bool fits) {
    if (queued_.empty()) return;  // nobody waits: the event is lost
    U3V_EvtBuffer entry = queued_.front();
    queued_.pop_front();
    _U3V_EVT_REQ* request = entry.request;
    memcpy(reinterpret_cast<uint8_t*>(request) + offsetof(_U3V_EVT_REQ, prefix), event, kU3vEventHeaderSize);
    uint32_t status = U3V_REQ_STS_SUCCESS;
    if (request->pData != nullptr) {
        // The event's own data, which fits the request's buffer; bytes that follow it in the
        // transfer are none of it.
        if (fits)
            memcpy(request->pData, event + kU3vEventHeaderSize, Announced(event) - kU3vEventHeaderSize);
        else
            status = U3V_REQ_STS_BUFFER_FULL;
    }
    OUVEventSetEvent(entry, status, true);
}

void U3V_Event::EventRequestTimeout(uint32_t timerId, void* context) {
    U3V_Event* self = static_cast<U3V_Event*>(context);
    std::lock_guard<std::mutex> lock(self->lock_);
    auto it = std::find_if(self->queued_.begin(), self->queued_.end(), [timerId](const U3V_EvtBuffer& e) {
        return e.timer != nullptr && e.timer->IsCurrent(timerId);
    });
    if (it == self->queued_.end()) return;
    U3V_EvtBuffer entry = *it;
    self->queued_.erase(it);
    entry.timer->Invalidate();
    self->OUVEventSetEvent(entry, U3V_REQ_STS_REQUEST_TIMEOUT, true);
}

bool U3V_Event::OUVEventReadComplete(void* owner, libusb_transfer* transfer) {
    // A packet longer than the endpoint's packets is the camera's fault, not the channel's:
    // the transfer goes on receiving the events after it.
    const bool overflowed = transfer->status == LIBUSB_TRANSFER_OVERFLOW;
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED && !overflowed) return false;
    U3V_Event* self = static_cast<U3V_Event*>(owner);
    const uint32_t length = static_cast<uint32_t>(std::max(transfer->actual_length, 0));
    // Zero-length transfers too: a zero-length packet ends the camera's write.
    std::lock_guard<std::mutex> lock(self->record_->eventLock);
    if (self->record_->event.get() == self) self->OUVMakeEventData(transfer->buffer, length, overflowed);
    return true;
}
