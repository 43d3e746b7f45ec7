/*
 * Claims one USB interface and runs a U3V_Reader on one of its endpoints, storing the Open
 * settings so that StartReader can rebuild the reader later. Each public method takes lock_, so
 * opening, restarting, aborting and closing never interleave on one pipe.
 */
#include "U3vChannelPipe.h"

#include <new>

#include "U3vDevice.h"

U3V_API_STATUS U3V_ChannelPipe::Open(const std::shared_ptr<U3V_Device>& device, uint8_t interfaceNumber, uint8_t endpoint,
                                     uint32_t size, uint32_t count, U3vRxHandler handler, void* owner) {
    std::lock_guard<std::mutex> lock(lock_);
    libusb_device_handle* handle = device->Handle();
    const int claim = libusb_claim_interface(handle, interfaceNumber);
    // A camera unplugged since the USB open is not one that someone else holds.
    if (claim == LIBUSB_ERROR_NO_DEVICE) return U3V_API_STS_DEVICE_NOT_RESPONDING;
    if (claim != LIBUSB_SUCCESS) return U3V_API_STS_ALREADY_OPENED;
    device_ = device;
    handle_ = handle;
    interface_ = interfaceNumber;
    endpoint_ = endpoint;
    size_ = size;
    count_ = count;
    handler_ = handler;
    owner_ = owner;
    // Set before the reader starts, so a failed StartReader still leaves the release of the
    // interface to Close.
    claimed_ = true;
    return StartReader();
}

U3V_API_STATUS U3V_ChannelPipe::StartReader() {
    reader_.reset(new (std::nothrow) U3V_Reader(device_));
    if (!reader_) return U3V_API_STS_NO_MEMORY;
    const U3V_API_STATUS status =
        reader_->OUVConfigureContinuousReader(handle_, endpoint_, size_, count_, handler_, owner_);
    // A reader that failed to configure is dropped, so Abort finds nothing to disarm and Restart
    // starts afresh.
    if (status != U3V_API_STS_SUCCESS) reader_.reset();
    return status;
}

U3V_API_STATUS U3V_ChannelPipe::Restart() {
    std::lock_guard<std::mutex> lock(lock_);
    // The old reader goes before the new one is built, so two readers never run on the endpoint at
    // once.
    reader_.reset();
    if (!claimed_) return U3V_API_STS_DEVICE_NOT_RESPONDING;
    return StartReader();
}

void U3V_ChannelPipe::Abort() {
    std::lock_guard<std::mutex> lock(lock_);
    if (reader_) reader_->OUVDisarmPipeRx();
}

void U3V_ChannelPipe::Close() {
    std::lock_guard<std::mutex> lock(lock_);
    reader_.reset();
    if (claimed_) libusb_release_interface(handle_, interface_);
    claimed_ = false;
}
