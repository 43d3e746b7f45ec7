#include "U3vReader.h"

#include <chrono>
#include <cstdio>
#include <new>

#include "LogModule.h"
#include "U3vLog.h"

namespace {
constexpr auto kCancelWait = std::chrono::milliseconds(1000);

// Slots whose reader is gone while libusb still owns their transfer.
struct Orphans {
    std::mutex lock;
    std::condition_variable ended;
    size_t count = 0;
} orphans;

void LogSubmitError(int rc) {
    if (!U3vLogActive()) return;
    char text[128];
    snprintf(text, sizeof text, "  OUVArmPipeRx(libusb_fill_bulk_transfer) Error! : %d(0x%X)\n", rc,
             static_cast<unsigned>(rc));
    _U3v_WriteLog2(orvu::LOG_LEVEL_ERROR, text);
}
}  // namespace

U3V_Reader::~U3V_Reader() {
    OUVDisarmPipeRx();
    std::lock_guard<std::mutex> lock(lock_);
    for (_OUV_RX_CONTEXT* slot : slots_) {
        std::unique_lock<std::mutex> slotLock(slot->mutex);
        // A handler still running finishes without re-submitting (the slot is stopped).
        slot->condition.wait(slotLock, [slot] { return !slot->busy; });
        if (slot->ended) {
            slotLock.unlock();
            FreeSlot(slot);
        } else {
            // libusb still owns the transfer: its completion frees the slot, and the handle
            // stays open until then.
            slot->orphaned = true;
            slot->handleOwner = handleOwner_;
            std::lock_guard<std::mutex> orphanLock(orphans.lock);
            ++orphans.count;
        }
    }
    slots_.clear();
}

void U3V_Reader::FreeSlot(_OUV_RX_CONTEXT* slot) {
    if (slot->transfer != nullptr) libusb_free_transfer(slot->transfer);
    delete slot;
}

U3V_API_STATUS U3V_Reader::OUVConfigureContinuousReader(libusb_device_handle* handle, uint8_t endpoint,
                                                        uint32_t size, uint32_t count, U3vRxHandler handler,
                                                        void* owner) {
    handle_ = handle;
    endpoint_ = endpoint;
    size_ = size;
    count_ = count > 255 ? 255 : count;
    handler_ = handler;
    owner_ = owner;
    for (uint32_t index = 0; index < count_; ++index) {
        _OUV_RX_CONTEXT* slot = new (std::nothrow) _OUV_RX_CONTEXT;
        if (slot != nullptr) {
            slot->buffer.reset(new (std::nothrow) uint8_t[size_ == 0 ? 1 : size_]());
            slot->transfer = libusb_alloc_transfer(0);
        }
        if (slot == nullptr || !slot->buffer || slot->transfer == nullptr) {
            if (slot != nullptr) FreeSlot(slot);
            OUVDisarmPipeRx();
            return U3V_API_STS_NO_MEMORY;
        }
        slot->size = size_;
        slot->index = index;
        slot->owner = owner_;
        slot->handler = handler_;
        {
            std::lock_guard<std::mutex> lock(lock_);
            slots_.push_back(slot);
        }
        std::unique_lock<std::mutex> slotLock(slot->mutex);
        U3V_API_STATUS status = OUVArmPipeRx(slot);
        if (status != U3V_API_STS_SUCCESS) {
            slot->ended = true;
            slotLock.unlock();
            OUVDisarmPipeRx();
            return status;
        }
    }
    return U3V_API_STS_SUCCESS;
}

// Called with the slot's mutex held.
U3V_API_STATUS U3V_Reader::OUVArmPipeRx(_OUV_RX_CONTEXT* slot) {
    libusb_fill_bulk_transfer(slot->transfer, handle_, endpoint_, slot->buffer.get(), static_cast<int>(slot->size),
                              &U3V_Reader::OnTransferComplete, slot, 0);
    int rc = libusb_submit_transfer(slot->transfer);
    if (rc == LIBUSB_SUCCESS) return U3V_API_STS_SUCCESS;
    LogSubmitError(rc);
    // A camera unplugged while its reader starts: no transfer of this reader will ever report it.
    return rc == LIBUSB_ERROR_NO_DEVICE ? U3V_API_STS_DEVICE_NOT_RESPONDING : U3V_API_STS_UNSUCCESSFUL;
}

void LIBUSB_CALL U3V_Reader::OnTransferComplete(libusb_transfer* transfer) {
    _OUV_RX_CONTEXT* slot = static_cast<_OUV_RX_CONTEXT*>(transfer->user_data);
    std::unique_lock<std::mutex> slotLock(slot->mutex);
    if (slot->orphaned) {
        slotLock.unlock();
        FreeSlot(slot);
        std::lock_guard<std::mutex> orphanLock(orphans.lock);
        if (--orphans.count == 0) orphans.ended.notify_all();
        return;
    }
    bool again = false;
    // A stopped slot's transfer is not consumed, but its channel still learns that the device
    // is gone: the slots that would have told it may all be stopped by now.
    if (!slot->stop || transfer->status == LIBUSB_TRANSFER_NO_DEVICE) {
        slot->busy = true;
        slotLock.unlock();
        again = slot->handler(slot->owner, transfer);
        slotLock.lock();
        slot->busy = false;
    }
    if (again && !slot->stop) {
        // The reader outlives its armed slots, so its settings are still in the transfer.
        int rc = libusb_submit_transfer(transfer);
        if (rc == LIBUSB_SUCCESS) {
            slot->condition.notify_all();
            return;
        }
        LogSubmitError(rc);
    }
    slot->ended = true;
    slot->condition.notify_all();
}

void U3V_Reader::OUVDisarmPipeRx() {
    std::lock_guard<std::mutex> lock(lock_);
    for (_OUV_RX_CONTEXT* slot : slots_) {
        {
            std::lock_guard<std::mutex> slotLock(slot->mutex);
            slot->stop = 1;
            if (slot->ended) continue;
        }
        libusb_cancel_transfer(slot->transfer);  // an already finished transfer answers an error
        std::unique_lock<std::mutex> slotLock(slot->mutex);
        slot->condition.wait_for(slotLock, kCancelWait, [slot] { return slot->ended; });
    }
}

bool U3V_Reader::WaitForOrphans(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(orphans.lock);
    return orphans.ended.wait_for(lock, timeout, [] { return orphans.count == 0; });
}
