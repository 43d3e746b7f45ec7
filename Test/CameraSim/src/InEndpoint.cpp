/*
 * Models a device IN endpoint as a doubly linked queue of the host's submitted transfers. Device
 * threads fill the head transfer through write or tryWrite, and finished transfers go to their
 * context's completion queue. write copies with the lock released and the transfer marked busy, so
 * cancel, halt, clear-halt and drops that meet a busy transfer only record abortStatus, which the
 * writer applies afterwards. generation_ changes on halt, clear-halt and disconnect, and a write
 * in progress then gives up.
 */
#include "InEndpoint.h"

#include <algorithm>
#include <cstring>

#include "Context.h"
#include "UsbfsMemory.h"
#include "WirePackets.h"

namespace camsim {
namespace {
// Distinct from -1 (nothing pending) and from the non-negative libusb statuses, so write() can
// tell all three apart.
constexpr int kDropSilently = -2;  // the transfer's context is gone: no completion
}

int InEndpoint::submit(Transfer* t) {
    std::lock_guard<std::mutex> lock(m_);
    if (gone_) return LIBUSB_ERROR_NO_DEVICE;
    t->endpoint = this;
    t->owner = this;
    t->filled = 0;
    t->busy = false;
    t->abortStatus = -1;
    t->next = nullptr;
    // Appended at the tail, so writes fill transfers in submission order.
    t->prev = tail_;
    if (tail_) {
        tail_->next = t;
    } else {
        head_ = t;
    }
    tail_ = t;
    if (halted_) {
        // A halted endpoint answers every token with STALL.
        unlink(t);
        finish(t, LIBUSB_TRANSFER_STALL);
        // The submission itself succeeds; the stall arrives as the completion.
        return 0;
    }
    cv_.notify_all();
    return 0;
}

void InEndpoint::unlink(Transfer* t) {
    if (t->prev) {
        t->prev->next = t->next;
    } else {
        head_ = t->next;
    }
    if (t->next) {
        t->next->prev = t->prev;
    } else {
        tail_ = t->prev;
    }
    t->prev = t->next = nullptr;
}

void InEndpoint::markFinished(Transfer* t, libusb_transfer_status status) {
    libusb_transfer* pub = t->pub();
    pub->status = status;
    pub->actual_length = int(t->filled);
    // A null endpoint marks the transfer as no longer listed here, which cancel and expire check
    // first.
    t->endpoint = nullptr;
}

void InEndpoint::finish(Transfer* t, libusb_transfer_status status) {
    markFinished(t, status);
    // Called with m_ held, unlike handOver.
    t->ctx->enqueueCompletion(t);
}

void InEndpoint::abort(Transfer* t, libusb_transfer_status status) {
    // A busy transfer is being copied into without the lock. Only the first status is kept, and
    // write() finishes the transfer with it after the copy.
    if (t->busy) {
        if (t->abortStatus == -1) t->abortStatus = status;
        return;
    }
    unlink(t);
    finish(t, status);
}

int InEndpoint::cancel(Transfer* t, libusb_transfer_status status) {
    std::lock_guard<std::mutex> lock(m_);
    // Not listed here: already finished, or belongs to another endpoint.
    if (t->endpoint != this) return LIBUSB_ERROR_NOT_FOUND;
    abort(t, status);
    return 0;
}

void InEndpoint::expire(Transfer* t) {
    std::lock_guard<std::mutex> lock(m_);
    if (t->endpoint != this) return;  // finished meanwhile
    // While a block is being sent, the transfer goes back to the context's timeout watch instead
    // of timing out.
    if (sendingBlock_) {
        t->ctx->watchTimeout(t);
        return;
    }
    abort(t, LIBUSB_TRANSFER_TIMED_OUT);
}

void InEndpoint::failAll(libusb_transfer_status status) {
    for (Transfer* t = head_; t;) {
        // Saved first, because abort unlinks t.
        Transfer* next = t->next;
        abort(t, status);
        t = next;
    }
}

void InEndpoint::setHalt() {
    std::lock_guard<std::mutex> lock(m_);
    if (gone_) return;
    halted_ = true;
    // Makes any write waiting or copying here return false.
    ++generation_;
    failAll(LIBUSB_TRANSFER_STALL);
    cv_.notify_all();
}

void InEndpoint::clearHalt() {
    std::lock_guard<std::mutex> lock(m_);
    if (gone_) return;
    halted_ = false;
    ++generation_;
    // The device drops what it was sending; a transfer that already holds part of it
    // ends there.
    if (head_ && head_->filled > 0) {
        if (head_->busy) {
            if (head_->abortStatus == -1) head_->abortStatus = LIBUSB_TRANSFER_COMPLETED;
        } else {
            Transfer* t = head_;
            unlink(t);
            finish(t, LIBUSB_TRANSFER_COMPLETED);
        }
    }
    cv_.notify_all();
}

bool InEndpoint::halted() {
    std::lock_guard<std::mutex> lock(m_);
    return halted_;
}

void InEndpoint::disconnect() {
    std::lock_guard<std::mutex> lock(m_);
    if (gone_) return;
    // From now on submits fail with NO_DEVICE, and listed transfers complete with NO_DEVICE.
    gone_ = true;
    ++generation_;
    failAll(LIBUSB_TRANSFER_NO_DEVICE);
    cv_.notify_all();
}

void InEndpoint::handOver(std::unique_lock<std::mutex>& lock, Transfer* t) {
    // The transfer is already unlinked, so dropIf cannot see it; this flag makes dropIf wait until
    // the enqueue is done.
    handingOver_ = true;
    lock.unlock();
    t->ctx->enqueueCompletion(t);
    lock.lock();
    handingOver_ = false;
    cv_.notify_all();
}

template <typename Pred>
void InEndpoint::dropIf(Pred pred) {
    std::unique_lock<std::mutex> lock(m_);
    // A transfer being handed over is no longer listed here: its context and handle must
    // stay until it has reached the context's completions.
    cv_.wait(lock, [this] { return !handingOver_; });
    for (Transfer* t = head_; t;) {
        Transfer* next = t->next;
        if (pred(t)) {
            // A busy match is only marked; write() drops it after its copy.
            if (t->busy) {
                t->abortStatus = kDropSilently;
            } else {
                // Dropped without a completion: unlisted, its usbfs memory released and its
                // timeout unwatched.
                unlink(t);
                t->endpoint = nullptr;
                t->submitted = false;
                usbfs::release(t);
                t->ctx->unwatchTimeout(t);
            }
        }
        t = next;
    }
}

void InEndpoint::forgetContext(libusb_context* ctx) {
    dropIf([ctx](Transfer* t) { return t->ctx == ctx; });
}

void InEndpoint::forgetHandle(libusb_device_handle* h) {
    dropIf([h](Transfer* t) { return t->pub()->dev_handle == h; });
}

void InEndpoint::wake() {
    std::lock_guard<std::mutex> lock(m_);
    // Lets a waiting write recheck its stop flag.
    cv_.notify_all();
}

void InEndpoint::setSendingBlock(bool sending) {
    std::lock_guard<std::mutex> lock(m_);
    sendingBlock_ = sending;
}

bool InEndpoint::tryWrite(const uint8_t* data, size_t length) {
    std::unique_lock<std::mutex> lock(m_);
    // Non-blocking, and only when the head transfer exists with no copy or deferred status on it.
    if (gone_ || halted_ || !head_ || head_->busy || head_->abortStatus != -1) return false;
    Transfer* t = head_;
    libusb_transfer* pub = t->pub();
    const size_t room = size_t(pub->length) - t->filled;
    // Accepted only if the write ends the transfer at once: a short last packet, or whole packets
    // that fill it exactly. With room for three packets, a write of two whole packets is refused
    // because the transfer would stay open.
    if (length == 0 || length > room || (length % kBulkPacketSize == 0 && length != room)) return false;
    std::memcpy(pub->buffer + t->filled, data, length);
    t->filled += length;
    unlink(t);
    markFinished(t, LIBUSB_TRANSFER_COMPLETED);
    handOver(lock, t);
    return true;
}

bool InEndpoint::write(const uint8_t* data, size_t length, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(m_);
    // If this changes, a halt, clear-halt or disconnect happened and the write stops.
    const uint64_t generation = generation_;
    size_t left = length;
    for (;;) {
        cv_.wait(lock, [&] {
            return head_ || gone_ || generation != generation_ || stop.load(std::memory_order_acquire);
        });
        if (gone_ || generation != generation_ || stop.load(std::memory_order_acquire)) return false;

        Transfer* t = head_;
        libusb_transfer* pub = t->pub();
        const size_t room = size_t(pub->length) - t->filled;
        size_t copy = 0;      // bytes that land in the buffer
        size_t consumed = 0;  // bytes of the write used up (an overflowing packet is lost)
        bool ends = false;
        libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED;
        if (left == 0) {
            ends = true;  // zero-length packet
        } else {
            // Whole packets that fit both the data left and the room. With P the packet size, left
            // 2P+100 and room P give full P and restRoom 0, so this transfer ends full and the
            // next pass continues in the next transfer.
            size_t full = std::min(left / kBulkPacketSize, room / kBulkPacketSize) * kBulkPacketSize;
            copy = consumed = full;
            size_t restWrite = left - full, restRoom = room - full;
            // When the data ends on a packet boundary, the transfer ends only if it is exactly
            // full; otherwise it stays open for the next write.
            if (restWrite == 0) {
                ends = restRoom == 0;
            } else if (restRoom == 0) {
                ends = true;
            } else {
                // Here either the write or the room is below one packet.
                size_t packet = std::min(restWrite, kBulkPacketSize);
                if (packet <= restRoom) {
                    copy += packet;  // a short packet: the transfer ends
                } else {
                    // For example, left 100 and room 50: 50 bytes land, the status is OVERFLOW,
                    // and all 100 count as consumed.
                    copy += restRoom;
                    status = LIBUSB_TRANSFER_OVERFLOW;
                }
                consumed += packet;
                ends = true;
            }
        }
        if (copy) {
            // busy makes abort, clearHalt and dropIf defer to this writer while the copy runs
            // unlocked.
            t->busy = true;
            const size_t at = t->filled;
            lock.unlock();
            std::memcpy(pub->buffer + at, data, copy);
            lock.lock();
            t->busy = false;
            t->filled += copy;
        }
        data += consumed;
        left -= consumed;
        if (t->abortStatus == kDropSilently) {
            unlink(t);
            t->endpoint = nullptr;
            t->submitted = false;
            usbfs::release(t);
            t->ctx->unwatchTimeout(t);
        } else if (t->abortStatus >= 0) {
            unlink(t);
            finish(t, libusb_transfer_status(t->abortStatus));
        } else if (ends) {
            unlink(t);
            markFinished(t, status);
            handOver(lock, t);
        }
        // Checked only after t is settled, so a halt or disconnect during the copy still completes
        // t with its recorded status.
        if (gone_ || generation != generation_) return false;
        // Done once the data is used up. A zero-length write is done after its empty packet has
        // ended one transfer.
        if (left == 0 && (consumed > 0 || length == 0)) return true;
    }
}

}  // namespace camsim
