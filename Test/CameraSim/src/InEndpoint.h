// A bulk IN endpoint with SuperSpeed packet rules. The host queues transfers; the
// device writes byte runs ("device writes") that are cut into 1024-byte packets. A
// host transfer completes when its buffer is full, when a short packet (the end of a
// write whose length is not a multiple of 1024) or a zero-length packet arrives, or
// with LIBUSB_TRANSFER_OVERFLOW when a packet does not fit the room that is left.
// Data is copied once, straight into the host's buffer, outside the endpoint lock.
#pragma once

#include <libusb-1.0/libusb.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Transfer.h"

namespace camsim {

class InEndpoint {
public:
    explicit InEndpoint(uint8_t address) : address_(address) {}
    InEndpoint(const InEndpoint&) = delete;
    InEndpoint& operator=(const InEndpoint&) = delete;

    uint8_t address() const { return address_; }

    // Host side.
    int submit(Transfer* t);               // 0 or a LIBUSB_ERROR_*
    int cancel(Transfer* t, libusb_transfer_status status);  // LIBUSB_ERROR_NOT_FOUND if not queued
    // The host's time-out of a queued transfer has passed: it ends with TIMED_OUT, unless the
    // device is sending a block, whose bytes a real device puts on the wire at link speed
    // (the simulator's thread only was not scheduled): then it gets its time-out once more.
    void expire(Transfer* t);
    void setHalt();                        // SET_FEATURE(ENDPOINT_HALT)
    void clearHalt();                      // CLEAR_FEATURE(ENDPOINT_HALT) / libusb_clear_halt
    bool halted();
    void disconnect();                     // unplugged: everything completes with NO_DEVICE
    void forgetContext(libusb_context* ctx);  // drops transfers of a context that ends
    void forgetHandle(libusb_device_handle* h);  // drops transfers of a handle that closes

    // Device side. Sends one device write; blocks until the host has taken all of it.
    // Returns false when the write was abandoned: `stop` became true, the device was
    // unplugged, or the endpoint was halted or reset meanwhile (the rest is discarded).
    bool write(const uint8_t* data, size_t length, const std::atomic<bool>& stop);
    // Sends a short device write only if the first queued transfer takes all of it and
    // ends with it (a short packet or a full buffer); false, nothing sent, otherwise.
    bool tryWrite(const uint8_t* data, size_t length);
    // Wakes a blocked write so that it re-checks its stop flag.
    void wake();
    // The device starts or ends sending a block (leader, payload and trailer).
    void setSendingBlock(bool sending);

private:
    void unlink(Transfer* t);
    // Ends an unlinked transfer with this status; finish also hands it to the event handler.
    static void markFinished(Transfer* t, libusb_transfer_status status);
    void finish(Transfer* t, libusb_transfer_status status);
    // Ends a queued transfer with this status, or has the device's copy into it end it so.
    void abort(Transfer* t, libusb_transfer_status status);
    // Hands a finished, unlinked transfer to the event handler with the endpoint's lock
    // released, as a real host controller completes it: the handler's thread, woken by it,
    // resubmits to this endpoint at once and must not find the lock still held.
    void handOver(std::unique_lock<std::mutex>& lock, Transfer* t);
    void failAll(libusb_transfer_status status);
    template <typename Pred>
    void dropIf(Pred pred);

    const uint8_t address_;
    std::mutex m_;
    std::condition_variable cv_;
    Transfer* head_ = nullptr;
    Transfer* tail_ = nullptr;
    bool halted_ = false;
    bool gone_ = false;
    bool sendingBlock_ = false;
    uint64_t generation_ = 0;  // bumped by halt, clear and unplug: abandons device writes
    bool handingOver_ = false;  // a device write hands a finished transfer over (lock released)
};

}  // namespace camsim
