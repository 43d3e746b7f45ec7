// The receiving side of one channel of an open device: its claimed USB interface and the
// bulk receive reader on its endpoint. The control, stream and event channels each own one.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "U3vApi.h"
#include "U3vReader.h"

class U3V_Device;

class U3V_ChannelPipe {
public:
    U3V_ChannelPipe() = default;
    ~U3V_ChannelPipe() { Close(); }
    U3V_ChannelPipe(const U3V_ChannelPipe&) = delete;
    U3V_ChannelPipe& operator=(const U3V_ChannelPipe&) = delete;

    // Claims the interface (3 when someone else holds it, 14 when the camera is gone) and
    // starts `count` transfers of `size` bytes on the endpoint (10 or 0xFFFFFFFF when that
    // fails; the claim is kept until Close).
    U3V_API_STATUS Open(const std::shared_ptr<U3V_Device>& device, uint8_t interfaceNumber, uint8_t endpoint, uint32_t size,
                        uint32_t count, U3vRxHandler handler, void* owner);
    // Replaces the reader by a fresh one with the same settings (after a pipe reset); 14
    // once the pipe is closed or when the device is gone.
    U3V_API_STATUS Restart();
    // Cancels every transfer without re-arming (U3vDevAbortPipe); nothing arrives until a
    // restart.
    void Abort();
    // Stops the reader (waiting for its running callbacks) and releases the interface.
    void Close();

private:
    U3V_API_STATUS StartReader();  // lock_ held

    std::mutex lock_;
    std::unique_ptr<U3V_Reader> reader_;
    std::shared_ptr<U3V_Device> device_;  // its readers keep the USB handle open
    libusb_device_handle* handle_ = nullptr;
    uint8_t interface_ = 0;
    uint8_t endpoint_ = 0;
    uint32_t size_ = 0;
    uint32_t count_ = 0;
    U3vRxHandler handler_ = nullptr;
    void* owner_ = nullptr;
    bool claimed_ = false;
};
