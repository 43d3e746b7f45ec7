// One plugged-in simulated USB3 Vision camera: its descriptors, endpoints, register
// space and the control, stream and event threads, on the slot's camera model. A
// re-plug builds a new UsbDevice and powers the model up again, so everything starts
// from power-up except what the camera keeps in flash (saved user sets).
#pragma once

#include <libusb-1.0/libusb.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CameraModel.h"
#include "ControlChannel.h"
#include "Descriptors.h"
#include "EventChannel.h"
#include "InEndpoint.h"
#include "RegisterSpace.h"
#include "StreamChannel.h"

namespace camsim {

class CameraSlot;

class UsbDevice {
public:
    UsbDevice(CameraSlot& slot, uint64_t powerUpNs, uint8_t busNumber, uint8_t portNumber, uint8_t address);
    ~UsbDevice();
    UsbDevice(const UsbDevice&) = delete;
    UsbDevice& operator=(const UsbDevice&) = delete;

    CameraSlot& slot() { return slot_; }
    CameraModel& model() { return *model_; }
    RegisterSpace& registers() { return registers_; }
    const Descriptors& descriptors() const { return descriptors_; }
    uint64_t nextBlockId() const { return model_->nextFrameId(); }
    uint64_t missedFrames() const { return model_->missedFrames(); }
    // The kernel's ids of the camera's threads that run (none once it is unplugged).
    std::vector<pid_t> threadIds() const;
    // An outside stimulus (line edge) may have made a frame due.
    void wakeStream() { stream_.wake(); }

    const uint8_t busNumber;
    const uint8_t portNumber;
    const uint8_t address;

    bool connected() const { return connected_.load(); }
    // Unplug: every endpoint completes its transfers with NO_DEVICE, threads stop.
    void disconnect();

    int open();
    int claim(libusb_device_handle* h, int interface);
    int release(libusb_device_handle* h, int interface);
    void releaseAll(libusb_device_handle* h);
    int submit(Transfer* t);
    int cancel(Transfer* t);
    int clearHalt(uint8_t endpoint);
    int resetDevice();
    // A control transfer on endpoint 0; the answer's length or a LIBUSB_ERROR_*.
    int control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                unsigned char* data, uint16_t length);
    int stringAscii(uint8_t index, unsigned char* data, int length);
    // Where the host handles events: what the camera owes by its own clock goes out now.
    void sendOverdueAcknowledges() { control_.sendOverduePending(); }
    // Drops every transfer of a context that ends.
    void forgetContext(libusb_context* ctx);
    // A handle closes: its claims end and its pending transfers are dropped without
    // completion, as libusb does for transfers left in flight at close.
    void closeHandle(libusb_device_handle* h);

private:
    InEndpoint* inEndpoint(uint8_t address);
    int submitControl(Transfer* t);

    CameraSlot& slot_;
    const std::shared_ptr<CameraModel> model_;
    const CameraConfig config_;  // the slot's, with what the camera keeps in flash
    Descriptors descriptors_;
    RegisterSpace registers_;
    InEndpoint controlIn_{kControlInEndpoint};
    InEndpoint eventIn_{kEventEndpoint};
    InEndpoint streamIn_{kStreamEndpoint};
    ControlChannel control_;
    StreamChannel stream_;
    EventChannel events_;

    std::atomic<bool> connected_{true};
    std::mutex m_;
    bool controlOutHalted_ = false;
    libusb_device_handle* claims_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace camsim
