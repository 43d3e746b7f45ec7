// The open USB device of a record; its identity is the device handle. The libusb handle stays
// open while any channel, or any transfer a closed channel could not stop, still holds this
// object.
#pragma once

#include <libusb.h>

#include <memory>

#include "U3vApi.h"
#include "U3vHandle.h"

class U3V_DeviceInfo;

class U3V_Device {
public:
    U3V_Device() = default;
    ~U3V_Device();  // closes the libusb handle and clears the record's InUse
    U3V_Device(const U3V_Device&) = delete;
    U3V_Device& operator=(const U3V_Device&) = delete;

    // libusb_open of the record's USB device: 0, 18 without access rights, 19 otherwise.
    U3V_API_STATUS OpenDevice(const std::shared_ptr<U3V_DeviceInfo>& record);

    // The open failed further up: the record's InUse goes back to what it was before.
    void CancelOpen() { restoreInUse_ = true; }

    libusb_device_handle* Handle() const { return handle_; }
    U3V_HANDLE Id() const { return id_; }

private:
    const U3V_HANDLE id_ = U3vNewHandle();
    libusb_device_handle* handle_ = nullptr;
    std::shared_ptr<U3V_DeviceInfo> owner_;
    uint8_t previousInUse_ = 0;
    bool restoreInUse_ = false;
};
