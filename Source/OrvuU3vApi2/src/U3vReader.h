// Bulk receive reader: keeps a fixed set of asynchronous bulk IN transfers submitted on one
// endpoint. Each completion goes to the owning channel's handler on the event-pump thread;
// the reader then submits the same transfer again, unless the slot is being cancelled or
// the handler ends it (for a failed transfer).
#pragma once

#include <libusb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "U3vApi.h"

// Consumes one finished transfer (any status) for the channel `owner`. Returns true when
// the slot may be submitted again; false ends the slot. A slot being cancelled comes here
// only when its transfer found the device gone.
using U3vRxHandler = bool (*)(void* owner, libusb_transfer* transfer);

// One receive slot.
struct _OUV_RX_CONTEXT {
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    libusb_transfer* transfer = nullptr;
    uint8_t stop = 0;       // being cancelled: never submitted again
    uint32_t index = 0;
    void* owner = nullptr;
    U3vRxHandler handler = nullptr;
    // Terminate signal: the slot's transfer has ended for good.
    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;
    bool busy = false;      // the handler runs right now
    bool orphaned = false;  // the reader is gone; the completion frees the slot
    // Set when orphaned: keeps the USB handle open until the transfer has ended, because a
    // closing handle drops its pending transfers without ever completing them.
    std::shared_ptr<const void> handleOwner;
};

class U3V_Reader {
public:
    // `handleOwner` owns the USB handle the transfers are submitted on.
    explicit U3V_Reader(std::shared_ptr<const void> handleOwner) : handleOwner_(std::move(handleOwner)) {}
    ~U3V_Reader();
    U3V_Reader(const U3V_Reader&) = delete;
    U3V_Reader& operator=(const U3V_Reader&) = delete;

    // Stores the settings and submits `count` (at most 255) transfers of `size` bytes.
    // 10 when memory runs out, 14 when a submit finds the device gone, 0xFFFFFFFF when it
    // fails otherwise (all cancelled again).
    U3V_API_STATUS OUVConfigureContinuousReader(libusb_device_handle* handle, uint8_t endpoint, uint32_t size,
                                                uint32_t count, U3vRxHandler handler, void* owner);

    // Cancels every slot and waits up to 1000 ms for each; the slots stay stopped. Must not
    // run on the event-pump thread (the cancellations complete there).
    void OUVDisarmPipeRx();

    // Waits until the transfers of every destroyed reader have ended (their completions come
    // on the event-pump thread, which must still run); false when some are still out.
    static bool WaitForOrphans(std::chrono::milliseconds timeout);

private:
    U3V_API_STATUS OUVArmPipeRx(_OUV_RX_CONTEXT* slot);
    static void LIBUSB_CALL OnTransferComplete(libusb_transfer* transfer);
    static void FreeSlot(_OUV_RX_CONTEXT* slot);

    const std::shared_ptr<const void> handleOwner_;
    std::mutex lock_;
    std::deque<_OUV_RX_CONTEXT*> slots_;
    libusb_device_handle* handle_ = nullptr;
    uint8_t endpoint_ = 0;
    uint32_t size_ = 0;
    uint32_t count_ = 0;
    U3vRxHandler handler_ = nullptr;
    void* owner_ = nullptr;
};
