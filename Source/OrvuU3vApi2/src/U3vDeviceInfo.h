// The device record: one per listed camera, owned by the device list. It holds what was read
// from the camera's descriptors, its interface and endpoint numbers, its time-outs, and the
// objects of an open camera (USB device, control, stream and event channels).
//
// Records and channel objects are reference counted: an entry point keeps the record and the
// channel it works on alive, so a discovery that drops a vanished camera never frees an object
// that another thread is using. Dropping a record closes its channels explicitly.
#pragma once

#include <libusb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "U3vApi.h"

class U3V_Device;
class U3V_Control;
class U3V_Stream;
class U3V_Event;

class U3V_DeviceInfo {
public:
    explicit U3V_DeviceInfo(libusb_device* usbDevice);  // takes a reference on the USB device
    ~U3V_DeviceInfo();
    U3V_DeviceInfo(const U3V_DeviceInfo&) = delete;
    U3V_DeviceInfo& operator=(const U3V_DeviceInfo&) = delete;

    // Reads interfaces, endpoints, the device-info descriptor and the strings of the first
    // `configurations` configurations through a temporary handle: 0, 18, 19, 22, 23, 24 or 25.
    U3V_API_STATUS GetDeviceInfo(int configurations);

    // Attaches the device and control channel of an open: 0, 3 when another thread attached
    // an open first, 14 when the camera went away meanwhile. InUse is 1 again then: an open
    // refused meanwhile may have reset it.
    U3V_API_STATUS AttachOpen(const std::shared_ptr<U3V_Device>& opened, const std::shared_ptr<U3V_Control>& channel);
    // An open refused after OpenDevice: InUse goes back to what it is while none of this
    // library's opens holds the device, unless one holds it now.
    void RefuseOpen();
    // Detaches and closes the event, stream and control channels and the open device, and
    // clears InUse (the device's USB handle may close later, see U3V_Device).
    void CloseDevice();

    bool IsDeviceRemoved() const { return removed.load() != 0; }

    // The attached objects (or none), each read under its own lock.
    std::shared_ptr<U3V_Device> Device();
    std::shared_ptr<U3V_Control> Control();
    std::shared_ptr<U3V_Stream> Stream();
    std::shared_ptr<U3V_Event> Event();

    // Attaches a channel opened on this record: 0, or 3 when another thread attached one
    // first (the caller then closes its own).
    U3V_API_STATUS AttachStream(const std::shared_ptr<U3V_Stream>& opened);
    U3V_API_STATUS AttachEvent(const std::shared_ptr<U3V_Event>& opened);
    // Detaches the channel with this handle; none when that one is not attached. The caller
    // closes it outside the record's lock.
    std::shared_ptr<U3V_Stream> DetachStream(U3V_HANDLE handle);
    std::shared_ptr<U3V_Event> DetachEvent(U3V_HANDLE handle);

    // A consistent copy of the device information (InUse changes with open and close).
    U3V_DEVICE_INFO CopyInfo();
    void SetInUse(uint8_t inUse);

    libusb_device* UsbDevice() const { return usbDevice_; }

    U3V_DEVICE_INFO info{};
    std::atomic<uint8_t> removed{0};
    uint8_t controlInterface = 0;
    uint8_t streamInterface = 0;
    uint8_t eventInterface = 0;
    uint8_t controlOutEndpoint = 0;
    uint8_t controlInEndpoint = 0;
    uint8_t streamEndpoint = 0;
    uint8_t eventEndpoint = 0;
    bool hasControlInterface = false;
    bool hasStreamInterface = false;
    bool hasEventInterface = false;

    std::mutex deviceLock;
    std::shared_ptr<U3V_Device> device;
    std::mutex controlLock;
    std::shared_ptr<U3V_Control> control;
    std::mutex streamLock;
    std::shared_ptr<U3V_Stream> stream;
    std::mutex eventLock;
    std::shared_ptr<U3V_Event> event;

    uint32_t MaxTransferSize = kU3vMaxTransferSize;
    std::atomic<uint64_t> ControlTimeout{100};
    std::atomic<uint64_t> StreamTimeout{1000};
    std::atomic<uint64_t> EventTimeout{0};

private:
    void ReadStrings(libusb_device_handle* handle, const uint8_t* descriptor);

    libusb_device* usbDevice_;
    std::mutex infoLock_;
    // InUse while none of this library's opens holds the device: 1 when the claim test found
    // it held elsewhere, 0 once an open of ours has closed. Under deviceLock.
    uint8_t idleInUse_ = 0;
};
