// The open USB device of a record; its identity is the device handle. The libusb handle stays
// open while any channel, or any transfer a closed channel could not stop, still holds this
// object. So it may close after the record was closed and opened again: the record keeps its
// InUse (set by OpenDevice, cleared by the record's close or refusal of the open).
#pragma once

#include <libusb.h>

#include <memory>

#include "U3vApi.h"
#include "U3vHandle.h"

class U3V_DeviceInfo;

class U3V_Device {
public:
    U3V_Device() = default;
    ~U3V_Device();  // closes the libusb handle
    U3V_Device(const U3V_Device&) = delete;
    U3V_Device& operator=(const U3V_Device&) = delete;

    // libusb_open of the record's USB device (InUse := 1): 0, 18 without access rights, 19
    // otherwise.
    U3V_API_STATUS OpenDevice(const std::shared_ptr<U3V_DeviceInfo>& record);

    libusb_device_handle* Handle() const { return handle_; }
    U3V_HANDLE Id() const { return id_; }

private:
    const U3V_HANDLE id_ = U3vNewHandle();
    libusb_device_handle* handle_ = nullptr;
};
