/*
 * Fills a device record from its USB configuration and device-info descriptors, and guards its
 * attached open objects, each behind its own mutex. Attach refuses a second object, and detach by
 * handle leaves another open untouched. CloseDevice takes every object out under its lock and
 * closes it outside, channels first, then the device. InUse lives in info under infoLock_;
 * SetInUse is called while deviceLock is held, so the lock order is deviceLock, then infoLock_.
 */
#include "U3vDeviceInfo.h"

#include <cstring>

#include "U3vControl.h"
#include "U3vDevice.h"
#include "U3vEvent.h"
#include "U3vStream.h"

namespace {

// Bytes of the device-info descriptor that are read (up to and including SpeedSupport).
constexpr int kDeviceInfoDescriptorLength = 20;

// Values of bInterfaceProtocol that select how GetDeviceInfo records an interface.
enum : uint8_t { kProtocolControl = 0, kProtocolEvent = 1, kProtocolStream = 2 };

// The object attached in `slot`, which is left empty.
template <typename Object>
std::shared_ptr<Object> Take(std::mutex& lock, std::shared_ptr<Object>& slot) {
    std::lock_guard<std::mutex> guard(lock);
    // Moving out leaves the slot empty, so a second Take of the same slot answers none.
    return std::move(slot);
}

// The same, only when the attached object has this handle.
template <typename Object>
std::shared_ptr<Object> TakeHandle(std::mutex& lock, std::shared_ptr<Object>& slot, U3V_HANDLE handle) {
    std::lock_guard<std::mutex> guard(lock);
    // A different handle means another open replaced the one the caller knew, and it stays
    // attached.
    if (!slot || slot->Id() != handle) return nullptr;
    return std::move(slot);
}

template <typename Object>
U3V_API_STATUS Put(std::mutex& lock, std::shared_ptr<Object>& slot, const std::shared_ptr<Object>& object) {
    std::lock_guard<std::mutex> guard(lock);
    // The caller still holds its object and must close it.
    if (slot) return U3V_API_STS_ALREADY_OPENED;
    slot = object;
    return U3V_API_STS_SUCCESS;
}

// Little-endian: bytes 01 00 02 00 give 0x00020001.
uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void ReadString(libusb_device_handle* handle, uint8_t index, char* field, int width) {
    // Index 0 means the device has no such string; the field keeps what it held.
    if (index == 0) return;
    int n = libusb_get_string_descriptor_ascii(handle, index, reinterpret_cast<unsigned char*>(field), width);
    if (n < 0) {
        memset(field, 0, static_cast<size_t>(width));
        return;
    }
    // Always terminated, whatever the device sent.
    field[n < width ? n : width - 1] = '\0';
}

}  // namespace

U3V_DeviceInfo::U3V_DeviceInfo(libusb_device* usbDevice)
    : usbDevice_(usbDevice != nullptr ? libusb_ref_device(usbDevice) : nullptr) {}

U3V_DeviceInfo::~U3V_DeviceInfo() {
    // Closes channels and device before the USB device reference is released.
    CloseDevice();
    if (usbDevice_ != nullptr) libusb_unref_device(usbDevice_);
}

std::shared_ptr<U3V_Device> U3V_DeviceInfo::Device() {
    std::lock_guard<std::mutex> lock(deviceLock);
    return device;
}
std::shared_ptr<U3V_Control> U3V_DeviceInfo::Control() {
    std::lock_guard<std::mutex> lock(controlLock);
    return control;
}
std::shared_ptr<U3V_Stream> U3V_DeviceInfo::Stream() {
    std::lock_guard<std::mutex> lock(streamLock);
    return stream;
}
std::shared_ptr<U3V_Event> U3V_DeviceInfo::Event() {
    std::lock_guard<std::mutex> lock(eventLock);
    return event;
}

U3V_API_STATUS U3V_DeviceInfo::AttachStream(const std::shared_ptr<U3V_Stream>& opened) {
    return Put(streamLock, stream, opened);
}
U3V_API_STATUS U3V_DeviceInfo::AttachEvent(const std::shared_ptr<U3V_Event>& opened) {
    return Put(eventLock, event, opened);
}
std::shared_ptr<U3V_Stream> U3V_DeviceInfo::DetachStream(U3V_HANDLE handle) {
    return TakeHandle(streamLock, stream, handle);
}
std::shared_ptr<U3V_Event> U3V_DeviceInfo::DetachEvent(U3V_HANDLE handle) {
    return TakeHandle(eventLock, event, handle);
}

U3V_DEVICE_INFO U3V_DeviceInfo::CopyInfo() {
    std::lock_guard<std::mutex> lock(infoLock_);
    return info;
}

void U3V_DeviceInfo::SetInUse(uint8_t inUse) {
    std::lock_guard<std::mutex> lock(infoLock_);
    info.InUse = inUse;
}

U3V_API_STATUS U3V_DeviceInfo::AttachOpen(const std::shared_ptr<U3V_Device>& opened,
                                          const std::shared_ptr<U3V_Control>& channel) {
    // Both slots are locked so that a concurrent open sees either both attached or neither.
    std::lock_guard<std::mutex> deviceGuard(deviceLock);
    std::lock_guard<std::mutex> controlGuard(controlLock);
    if (device || control) return U3V_API_STS_ALREADY_OPENED;
    // Gone meanwhile: a discovery may have dropped the record already, and an open attached
    // now would be reachable by no handle.
    if (IsDeviceRemoved()) return U3V_API_STS_DEVICE_NOT_RESPONDING;
    device = opened;
    control = channel;
    // Restores InUse, since a RefuseOpen in between may have reset it.
    SetInUse(1);
    return U3V_API_STS_SUCCESS;
}

void U3V_DeviceInfo::RefuseOpen() {
    std::lock_guard<std::mutex> guard(deviceLock);
    // A device attached meanwhile keeps InUse at 1.
    if (!device) SetInUse(idleInUse_);
}

void U3V_DeviceInfo::CloseDevice() {
    // The event and stream channels close before the control channel, and all of them close before
    // the device they run on.
    if (auto e = Take(eventLock, event)) e->CloseEvent();
    if (auto s = Take(streamLock, stream)) s->CloseStream();
    if (auto c = Take(controlLock, control)) c->CloseControl();
    // The USB handle closes when the last channel or transfer still using it lets go of it,
    // outside the lock.
    std::shared_ptr<U3V_Device> closed;
    {
        std::lock_guard<std::mutex> guard(deviceLock);
        if (!device) return;
        closed = std::move(device);
        // Our open has ended, so a claim found held earlier no longer counts as in use once idle.
        idleInUse_ = 0;
        SetInUse(0);
    }
}

void U3V_DeviceInfo::ReadStrings(libusb_device_handle* handle, const uint8_t* descriptor) {
    std::lock_guard<std::mutex> lock(infoLock_);
    // The offsets follow the device-info descriptor layout; bytes 11 to 18 are string indexes.
    info.GenCPVersion = ReadLe32(descriptor + 3);
    info.U3VVersion = ReadLe32(descriptor + 7);
    ReadString(handle, descriptor[11], info.DeviceGUID, sizeof info.DeviceGUID);
    ReadString(handle, descriptor[12], info.VendorName, sizeof info.VendorName);
    // A device without a vendor string gets a default maker name, zero-padded and terminated.
    if (info.VendorName[0] == '\0') {
        memset(info.VendorName, 0, sizeof info.VendorName);
        strncpy(info.VendorName, ORVU_DEFAULT_MAKER, sizeof info.VendorName - 1);
    }
    ReadString(handle, descriptor[13], info.ModelName, sizeof info.ModelName);
    ReadString(handle, descriptor[14], info.FamilyName, sizeof info.FamilyName);
    ReadString(handle, descriptor[15], info.DeviceVersion, sizeof info.DeviceVersion);
    ReadString(handle, descriptor[16], info.ManufacturerInfo, sizeof info.ManufacturerInfo);
    ReadString(handle, descriptor[17], info.SerialNumber, sizeof info.SerialNumber);
    ReadString(handle, descriptor[18], info.UserDefinedName, sizeof info.UserDefinedName);
    info.SpeedSupport = descriptor[19];
}

U3V_API_STATUS U3V_DeviceInfo::GetDeviceInfo(int configurations) {
    libusb_device_handle* handle = nullptr;
    // A handle of its own, closed before return, so discovery never depends on an open of the
    // record.
    int rc = libusb_open(usbDevice_, &handle);
    if (rc != LIBUSB_SUCCESS) return rc == LIBUSB_ERROR_ACCESS ? U3V_API_STS_ACCESS_ERROR : U3V_API_STS_USB_OPEN_ERROR;

    U3V_API_STATUS remembered = U3V_API_STS_SUCCESS;
    for (int c = 0; c < configurations; ++c) {
        libusb_config_descriptor* config = nullptr;
        // Nothing was allocated, so there is nothing to free; the configurations left are skipped.
        if (libusb_get_config_descriptor(usbDevice_, static_cast<uint8_t>(c), &config) != LIBUSB_SUCCESS) {
            remembered = U3V_API_STS_CONFIG_DESCRIPTOR_ERROR;
            break;
        }
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface& itf = config->interface[i];
            // An interface without alternate settings has nothing to read.
            if (itf.num_altsetting < 1) continue;
            const libusb_interface_descriptor& alt = itf.altsetting[0];
            switch (alt.bInterfaceProtocol) {
            case kProtocolControl: {
                if (alt.bNumEndpoints != 2) {
                    remembered = U3V_API_STS_CONTROL_INTERFACE_ERROR;
                    // This continue goes to the next interface and skips the descriptor check
                    // below for this one.
                    continue;
                }
                controlInterface = alt.bInterfaceNumber;
                hasControlInterface = true;
                for (int e = 0; e < 2; ++e) {
                    uint8_t address = alt.endpoint[e].bEndpointAddress;
                    // The direction bit of each address tells which of the two endpoints is IN.
                    if (address & LIBUSB_ENDPOINT_IN) controlInEndpoint = address;
                    else controlOutEndpoint = address;
                }
                // Someone else holding the control interface shows as "in use".
                if (libusb_claim_interface(handle, controlInterface) == LIBUSB_SUCCESS) {
                    // Releasing at once keeps the test from holding the interface.
                    libusb_release_interface(handle, controlInterface);
                } else {
                    // deviceLock orders this against RefuseOpen and CloseDevice, which read and
                    // write idleInUse_.
                    std::lock_guard<std::mutex> guard(deviceLock);
                    idleInUse_ = 1;
                    SetInUse(1);
                }
                break;
            }
            case kProtocolEvent:
                if (alt.bNumEndpoints != 1) {
                    remembered = U3V_API_STS_EVENT_INTERFACE_ERROR;
                    continue;
                }
                eventInterface = alt.bInterfaceNumber;
                eventEndpoint = alt.endpoint[0].bEndpointAddress;
                hasEventInterface = true;
                break;
            case kProtocolStream:
                if (alt.bNumEndpoints != 1) {
                    remembered = U3V_API_STS_STREAM_INTERFACE_ERROR;
                    continue;
                }
                streamInterface = alt.bInterfaceNumber;
                streamEndpoint = alt.endpoint[0].bEndpointAddress;
                hasStreamInterface = true;
                break;
            default:
                break;  // nothing to record, but it may carry the device-info descriptor
            }
            // After any interface error the remaining descriptors are not read. The length check
            // keeps every read up to offset 19 inside the extra bytes.
            if (remembered == U3V_API_STS_SUCCESS && alt.extra != nullptr &&
                alt.extra_length >= kDeviceInfoDescriptorLength)
                ReadStrings(handle, alt.extra);
        }
        libusb_free_config_descriptor(config);
    }
    libusb_close(handle);
    // The first error seen stays recorded, while later interfaces are still parsed.
    return remembered;
}
