// The libusb objects that the host holds: a USB device as one context lists it (stable
// while the camera stays plugged) and an open device handle.
#pragma once

#include <libusb-1.0/libusb.h>

#include <atomic>
#include <memory>

namespace camsim {
class UsbDevice;
}

struct libusb_device {
    std::atomic<int> refs{1};
    std::shared_ptr<camsim::UsbDevice> usb;
    libusb_context* ctx = nullptr;
};

struct libusb_device_handle {
    libusb_device* dev = nullptr;  // referenced while the handle exists
    libusb_context* ctx = nullptr;
    bool closed = false;
    bool autoDetach = false;
};
