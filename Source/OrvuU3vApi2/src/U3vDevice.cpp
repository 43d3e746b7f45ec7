/*
 * Opens a record's USB device and owns the resulting libusb handle until destruction.
 */
#include "U3vDevice.h"

#include "U3vDeviceInfo.h"

U3V_Device::~U3V_Device() {
    if (handle_ != nullptr) libusb_close(handle_);
}

U3V_API_STATUS U3V_Device::OpenDevice(const std::shared_ptr<U3V_DeviceInfo>& record) {
    int rc = libusb_open(record->UsbDevice(), &handle_);
    if (rc != LIBUSB_SUCCESS) {
        // A failed open leaves no handle for the destructor to close.
        handle_ = nullptr;
        return rc == LIBUSB_ERROR_ACCESS ? U3V_API_STS_ACCESS_ERROR : U3V_API_STS_USB_OPEN_ERROR;
    }
    record->SetInUse(1);
    return U3V_API_STS_SUCCESS;
}
