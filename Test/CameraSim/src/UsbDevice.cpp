/*
 * Routes one simulated camera's libusb calls to its endpoints, channels and register space. Bulk
 * transfers to the three IN endpoints are handed to those endpoints. A command on the OUT endpoint
 * goes whole to the control channel and completes at once. Control transfers are answered
 * synchronously by control(), which serves standard requests from the descriptors and the halt
 * state. finishNow completes a transfer by queueing it on its context. The test hold is passed at
 * fixed points in claim, submit, cancel and clearHalt, before their checks, so a test can pause a
 * call and change the camera underneath it.
 */
#include "UsbDevice.h"

#include <cstring>

#include "CameraSlot.h"
#include "camsim.h"
#include "Context.h"
#include "UsbObjects.h"

namespace camsim {
namespace {

// A configured vendor id of zero means unset, so it falls back to the default U3V vendor id.
uint16_t vendorIdOf(const CameraConfig& config) {
    return config.vendorId ? config.vendorId : uint16_t(ORVU_U3V_VENDOR_ID);
}

// Completes a transfer that no endpoint queues: it records status and length, then hands the
// transfer to its context, whose event handling runs the callback.
void finishNow(Transfer* t, libusb_transfer_status status, size_t length) {
    t->filled = length;
    libusb_transfer* pub = t->pub();
    pub->status = status;
    pub->actual_length = int(length);
    t->ctx->enqueueCompletion(t);
}

// The configuration a camera powers up with: the configured identity, but the
// user-defined name it keeps in flash.
CameraConfig poweredUpConfig(const CameraConfig& configured, const CameraModel& model) {
    CameraConfig config = configured;
    config.userDefinedName = model.userDefinedName();
    return config;
}

}  // namespace

// Members are built in declaration order, so config_ exists before descriptors_ and registers_
// read it, and the three endpoints exist before the channels take references to them.
UsbDevice::UsbDevice(CameraSlot& slot, uint64_t powerUpNs, uint8_t bus, uint8_t port, uint8_t addr)
    : busNumber(bus),
      portNumber(port),
      address(addr),
      slot_(slot),
      model_(slot.model()),
      config_(poweredUpConfig(slot.config, *model_)),
      descriptors_(config_, vendorIdOf(config_)),
      registers_(*model_, config_, powerUpNs),
      control_(slot, registers_, *model_, controlIn_),
      stream_(slot, registers_, *model_, streamIn_),
      events_(slot, registers_, *model_, eventIn_) {
    // Power-up: event timestamps count from here, like the leaders' (deviceTimeNs).
    model_->reset();
    model_->setTimestampOrigin(powerUpNs);
    // These hooks let register writes (stream and event enable, test event, model writes) reach
    // the channels. They capture this and are installed before the channels start.
    RegisterSpace::Hooks hooks;
    hooks.streamControl = [this](bool on) { stream_.streamControlChanged(on); };
    hooks.eventControl = [this](bool on) { events_.eventControlChanged(on); };
    hooks.eventTest = [this] { events_.requestTestEvent(); };
    hooks.modelWritten = [this] { stream_.wake(); };
    registers_.setHooks(std::move(hooks));
    control_.start();
    stream_.start();
    events_.start();
}

// Disconnecting first stops the channel threads while every member they use still exists.
UsbDevice::~UsbDevice() { disconnect(); }

void UsbDevice::disconnect() {
    // This is cleared first so that later submit, claim, open and control calls answer NO_DEVICE
    // instead of reaching endpoints that are being torn down.
    connected_ = false;
    controlIn_.disconnect();
    eventIn_.disconnect();
    streamIn_.disconnect();
    // A call held by a test goes on and finds the camera gone.
    slot_.hold.release();
    control_.stop();
    stream_.stop();
    events_.stop();
}

std::vector<pid_t> UsbDevice::threadIds() const {
    std::vector<pid_t> ids;
    // A zero id is skipped, so the list holds only threads that report an id.
    for (pid_t id : {control_.threadId(), stream_.threadId(), events_.threadId()}) {
        if (id != 0) ids.push_back(id);
    }
    return ids;
}

// Maps an address to one of the three IN endpoints. The OUT endpoint and unknown addresses give
// null, and callers then test for kControlOutEndpoint themselves.
InEndpoint* UsbDevice::inEndpoint(uint8_t address) {
    switch (address) {
    case kControlInEndpoint:
        return &controlIn_;
    case kEventEndpoint:
        return &eventIn_;
    case kStreamEndpoint:
        return &streamIn_;
    default:
        return nullptr;
    }
}

// Presence is checked before access, so an unplugged camera answers NO_DEVICE even when the slot
// denies access.
int UsbDevice::open() {
    if (!connected_) return LIBUSB_ERROR_NO_DEVICE;
    if (slot_.accessDenied) return LIBUSB_ERROR_ACCESS;
    return LIBUSB_SUCCESS;
}

int UsbDevice::claim(libusb_device_handle* h, int interface) {
    // The hold is passed before any check, so a test can unplug the camera while the claim waits,
    // and the claim then finds it gone.
    slot_.hold.pass(CAMSIM_HOLD_CLAIM);
    if (!connected_) return LIBUSB_ERROR_NO_DEVICE;
    // Interfaces 0 to 2 index claims_; any other number is NOT_FOUND.
    if (interface < 0 || interface > 2) return LIBUSB_ERROR_NOT_FOUND;
    // Only the control interface answers BUSY when the slot is held by another process.
    if (interface == kControlInterface && slot_.heldByOther) return LIBUSB_ERROR_BUSY;
    std::lock_guard<std::mutex> lock(m_);
    // Claiming again with the same handle succeeds. A different handle gets BUSY until the owner
    // releases.
    if (claims_[interface] && claims_[interface] != h) return LIBUSB_ERROR_BUSY;
    claims_[interface] = h;
    return LIBUSB_SUCCESS;
}

int UsbDevice::release(libusb_device_handle* h, int interface) {
    if (interface < 0 || interface > 2) return LIBUSB_ERROR_NOT_FOUND;
    std::lock_guard<std::mutex> lock(m_);
    // Releasing an interface this handle does not own is NOT_FOUND.
    if (claims_[interface] != h) return LIBUSB_ERROR_NOT_FOUND;
    claims_[interface] = nullptr;
    // After an unplug the claim is still dropped, but the result is NO_DEVICE.
    return connected_ ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
}

void UsbDevice::releaseAll(libusb_device_handle* h) {
    std::lock_guard<std::mutex> lock(m_);
    for (auto& owner : claims_) {
        if (owner == h) owner = nullptr;
    }
}

// Example: a bulk transfer to the OUT endpoint passes the command hold, is posted to the control
// channel and completes at once with its full length. A bulk transfer to an IN endpoint is handed
// to that endpoint.
int UsbDevice::submit(Transfer* t) {
    libusb_transfer* pub = t->pub();
    if (pub->type == LIBUSB_TRANSFER_TYPE_BULK) {
        if (pub->endpoint == kControlOutEndpoint) slot_.hold.pass(CAMSIM_HOLD_COMMAND);
        // A completed transfer that the host submits again from its callback is no new reader.
        if (pub->endpoint == kControlInEndpoint && !t->ctx->handlingOnThisThread())
            slot_.hold.pass(CAMSIM_HOLD_ACK_ARM);
    }
    if (!connected_) return LIBUSB_ERROR_NO_DEVICE;
    if (pub->type == LIBUSB_TRANSFER_TYPE_CONTROL) return submitControl(t);
    // Interrupt, isochronous and any other types are NOT_SUPPORTED.
    if (pub->type != LIBUSB_TRANSFER_TYPE_BULK) return LIBUSB_ERROR_NOT_SUPPORTED;
    // A zero-length transfer may have no buffer. A negative length, or data with no buffer, is
    // rejected.
    if (pub->length < 0 || (pub->length > 0 && !pub->buffer)) return LIBUSB_ERROR_INVALID_PARAM;
    // IN endpoints queue the transfer themselves and return their own result.
    if (InEndpoint* ep = inEndpoint(pub->endpoint)) return ep->submit(t);
    if (pub->endpoint != kControlOutEndpoint) return LIBUSB_ERROR_NOT_FOUND;
    bool halted;
    {
        // The halt flag is read under m_ because SET_FEATURE, CLEAR_FEATURE and clearHalt change
        // it under the same lock.
        std::lock_guard<std::mutex> lock(m_);
        halted = controlOutHalted_;
    }
    if (halted) {
        // A halted OUT endpoint still accepts the submission but completes it as a STALL with no
        // bytes, and the command is not posted.
        finishNow(t, LIBUSB_TRANSFER_STALL, 0);
        return LIBUSB_SUCCESS;
    }
    // The device takes the whole command at once.
    control_.post(pub->buffer, size_t(pub->length));
    finishNow(t, LIBUSB_TRANSFER_COMPLETED, size_t(pub->length));
    return LIBUSB_SUCCESS;
}

// The buffer starts with the 8-byte setup packet, and the data follows it. wLength must fit the
// space after the setup: a 72-byte buffer allows wLength up to 64.
int UsbDevice::submitControl(Transfer* t) {
    libusb_transfer* pub = t->pub();
    if (pub->length < int(LIBUSB_CONTROL_SETUP_SIZE) || !pub->buffer) return LIBUSB_ERROR_INVALID_PARAM;
    libusb_control_setup* setup = libusb_control_transfer_get_setup(pub);
    uint16_t wLength = libusb_le16_to_cpu(setup->wLength);
    if (wLength > pub->length - LIBUSB_CONTROL_SETUP_SIZE) return LIBUSB_ERROR_INVALID_PARAM;
    int r = control(setup->bmRequestType, setup->bRequest, libusb_le16_to_cpu(setup->wValue),
                    libusb_le16_to_cpu(setup->wIndex), pub->buffer + LIBUSB_CONTROL_SETUP_SIZE, wLength);
    // A failed request still counts as submitted. NO_DEVICE maps to a NO_DEVICE completion, and
    // every other error maps to STALL, with no data.
    if (r < 0) {
        finishNow(t, r == LIBUSB_ERROR_NO_DEVICE ? LIBUSB_TRANSFER_NO_DEVICE : LIBUSB_TRANSFER_STALL, 0);
    } else {
        finishNow(t, LIBUSB_TRANSFER_COMPLETED, size_t(r));
    }
    return LIBUSB_SUCCESS;
}

int UsbDevice::cancel(Transfer* t) {
    // The endpoint itself decides, under its lock, whether the transfer still waits.
    InEndpoint* ep = t->owner;
    // With no owning IN endpoint there is nothing to cancel, so the result is NOT_FOUND.
    if (!ep) return LIBUSB_ERROR_NOT_FOUND;
    if (ep == &controlIn_) slot_.hold.pass(CAMSIM_HOLD_ACK_CANCEL);
    return ep->cancel(t, LIBUSB_TRANSFER_CANCELLED);
}

int UsbDevice::clearHalt(uint8_t endpoint) {
    // The hold is passed only for the two control endpoints.
    if (endpoint == kControlOutEndpoint || endpoint == kControlInEndpoint) slot_.hold.pass(CAMSIM_HOLD_CLEAR_HALT);
    if (!connected_) return LIBUSB_ERROR_NO_DEVICE;
    // An IN endpoint clears its own halt. The OUT endpoint's flag lives here under m_.
    if (InEndpoint* ep = inEndpoint(endpoint)) {
        ep->clearHalt();
        return LIBUSB_SUCCESS;
    }
    if (endpoint != kControlOutEndpoint) return LIBUSB_ERROR_NOT_FOUND;
    std::lock_guard<std::mutex> lock(m_);
    controlOutHalted_ = false;
    return LIBUSB_SUCCESS;
}

int UsbDevice::resetDevice() {
    // Unlike the other calls, an unplugged device answers NOT_FOUND here.
    if (!connected_) return LIBUSB_ERROR_NOT_FOUND;
    // A port reset ends streaming and events and abandons whatever the device was
    // sending; claimed interfaces stay claimed.
    registers_.disableInterfaces();
    model_->reset();
    // The stream channel is woken so it sees the disabled interfaces and the reset model.
    stream_.wake();
    controlIn_.clearHalt();
    eventIn_.clearHalt();
    streamIn_.clearHalt();
    std::lock_guard<std::mutex> lock(m_);
    controlOutHalted_ = false;
    return LIBUSB_SUCCESS;
}

// Only standard requests are served; class and vendor requests stall. answer copies at most length
// bytes and returns the count, so a short wLength truncates: a device descriptor request with
// length 8 returns its first 8 bytes.
int UsbDevice::control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                       unsigned char* data, uint16_t length) {
    if (!connected_) return LIBUSB_ERROR_NO_DEVICE;
    // The low five bits select device, interface or endpoint as recipient.
    const uint8_t recipient = requestType & 0x1F;
    // Bits 5 and 6 hold the request type.
    const bool standard = (requestType & 0x60) == LIBUSB_REQUEST_TYPE_STANDARD;
    if (!standard) return LIBUSB_ERROR_PIPE;
    auto answer = [&](const uint8_t* bytes, size_t n) {
        size_t k = std::min<size_t>(n, length);
        if (k) std::memcpy(data, bytes, k);
        return int(k);
    };
    switch (request) {
    case LIBUSB_REQUEST_GET_DESCRIPTOR: {
        if (!(requestType & LIBUSB_ENDPOINT_IN)) return LIBUSB_ERROR_PIPE;
        // The high byte of wValue is the descriptor type, and the low byte is its index.
        uint8_t type = uint8_t(value >> 8), descIndex = uint8_t(value);
        if (type == LIBUSB_DT_DEVICE) return answer(descriptors_.rawDevice().data(), descriptors_.rawDevice().size());
        if (type == LIBUSB_DT_CONFIG && descIndex == 0) {
            return answer(descriptors_.rawConfig().data(), descriptors_.rawConfig().size());
        }
        if (type == LIBUSB_DT_STRING) {
            if (descIndex == 0) {
                // String index 0 is the language table, with one language id, 0x0409.
                const uint8_t langs[] = {4, LIBUSB_DT_STRING, 0x09, 0x04};
                return answer(langs, sizeof langs);
            }
            std::string text;
            // A slot can make the vendor string stall.
            if (descIndex == kVendorStringIndex && slot_.vendorStringBroken) return LIBUSB_ERROR_PIPE;
            if (!descriptors_.string(descIndex, &text)) return LIBUSB_ERROR_PIPE;
            // A string descriptor is 2 header bytes plus one UTF-16LE unit per character, capped
            // at 126 characters so bLength fits a byte. For example, "CAM1" gives 10 bytes.
            std::vector<uint8_t> d(2 + 2 * std::min<size_t>(text.size(), 126));
            d[0] = uint8_t(d.size());
            d[1] = LIBUSB_DT_STRING;
            // Each character goes into the low byte of its unit; the high byte stays zero from the
            // vector's initialization.
            for (size_t i = 0; 2 + 2 * i < d.size(); ++i) d[2 + 2 * i] = uint8_t(text[i]);
            return answer(d.data(), d.size());
        }
        return LIBUSB_ERROR_PIPE;
    }
    case LIBUSB_REQUEST_SET_FEATURE:
    case LIBUSB_REQUEST_CLEAR_FEATURE: {
        // Only the endpoint-halt feature, selector 0, on an endpoint recipient is supported.
        // wIndex carries the endpoint address.
        if (recipient != LIBUSB_RECIPIENT_ENDPOINT || value != 0 /* ENDPOINT_HALT */) return LIBUSB_ERROR_PIPE;
        uint8_t address = uint8_t(index);
        const bool set = request == LIBUSB_REQUEST_SET_FEATURE;
        if (InEndpoint* ep = inEndpoint(address)) {
            if (set) {
                ep->setHalt();
            } else {
                ep->clearHalt();
            }
            return 0;
        }
        if (address != kControlOutEndpoint) return LIBUSB_ERROR_PIPE;
        std::lock_guard<std::mutex> lock(m_);
        controlOutHalted_ = set;
        return 0;
    }
    case LIBUSB_REQUEST_GET_STATUS: {
        // Device and interface status is two zero bytes. For an endpoint, bit 0 of the first byte
        // is its halt.
        uint8_t status[2] = {0, 0};
        if (recipient == LIBUSB_RECIPIENT_ENDPOINT) {
            uint8_t address = uint8_t(index);
            if (InEndpoint* ep = inEndpoint(address)) {
                status[0] = ep->halted() ? 1 : 0;
            } else if (address == kControlOutEndpoint) {
                std::lock_guard<std::mutex> lock(m_);
                status[0] = controlOutHalted_ ? 1 : 0;
            } else {
                return LIBUSB_ERROR_PIPE;
            }
        }
        return answer(status, 2);
    }
    case LIBUSB_REQUEST_GET_CONFIGURATION: {
        // The device has a single configuration, numbered 1.
        uint8_t one = 1;
        return answer(&one, 1);
    }
    case LIBUSB_REQUEST_SET_CONFIGURATION:
        // Configuration 0 and configuration 1 are accepted, with no effect.
        return value <= 1 ? 0 : LIBUSB_ERROR_PIPE;
    case LIBUSB_REQUEST_SET_INTERFACE:
        // Only alternate setting 0 of interfaces 0 to 2 is accepted.
        return (value == 0 && index <= 2) ? 0 : LIBUSB_ERROR_PIPE;
    default:
        return LIBUSB_ERROR_PIPE;
    }
}

// Writes at most length-1 characters plus a terminating zero and returns the count without the
// zero; non-ASCII bytes become '?'. Example: "CAM0098" into 4 bytes gives "CAM" and returns 3.
int UsbDevice::stringAscii(uint8_t index, unsigned char* data, int length) {
    if (!connected_) return LIBUSB_ERROR_NO_DEVICE;
    // Index 0 is the language table, not a string.
    if (index == 0) return LIBUSB_ERROR_INVALID_PARAM;
    std::string text;
    if (index == kVendorStringIndex && slot_.vendorStringBroken) return LIBUSB_ERROR_PIPE;
    if (!descriptors_.string(index, &text)) return LIBUSB_ERROR_PIPE;
    // Checked after the lookup, so a broken or missing string answers PIPE even when there is no
    // room.
    if (length <= 0) return LIBUSB_ERROR_INVALID_PARAM;
    size_t n = std::min<size_t>({text.size(), size_t(length - 1), 126});
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        data[i] = c < 0x80 ? c : '?';
    }
    data[n] = 0;
    return int(n);
}

void UsbDevice::closeHandle(libusb_device_handle* h) {
    releaseAll(h);
    controlIn_.forgetHandle(h);
    eventIn_.forgetHandle(h);
    streamIn_.forgetHandle(h);
}

void UsbDevice::forgetContext(libusb_context* ctx) {
    controlIn_.forgetContext(ctx);
    eventIn_.forgetContext(ctx);
    streamIn_.forgetContext(ctx);
}

}  // namespace camsim
