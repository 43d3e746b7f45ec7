// The libusb-1.0 API on top of the simulated bus. Names, structs, constants and error
// codes are those of the system's libusb.h, so unchanged programs run against it.
#pragma GCC visibility push(default)
#include <libusb-1.0/libusb.h>
#pragma GCC visibility pop

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "Context.h"
#include "Descriptors.h"
#include "Simulator.h"
#include "Transfer.h"
#include "UsbDevice.h"
#include "UsbfsMemory.h"
#include "UsbObjects.h"

using camsim::Simulator;
using camsim::Transfer;
namespace usbfs = camsim::usbfs;

namespace {

// libusb callers pass null to mean the default context. Resolving it is left to
// Simulator::resolve, and every caller here treats a null result as no usable context.
libusb_context* contextOf(libusb_context* ctx) { return Simulator::instance().resolve(ctx); }

// Maps a finished transfer's status onto the error code that the synchronous calls return.
// CANCELLED, ERROR and any other unlisted status become LIBUSB_ERROR_IO.
int transferStatusToError(libusb_transfer_status status) {
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return LIBUSB_SUCCESS;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return LIBUSB_ERROR_TIMEOUT;
    case LIBUSB_TRANSFER_STALL:
        return LIBUSB_ERROR_PIPE;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return LIBUSB_ERROR_NO_DEVICE;
    case LIBUSB_TRANSFER_OVERFLOW:
        return LIBUSB_ERROR_OVERFLOW;
    default:
        return LIBUSB_ERROR_IO;
    }
}

// The flag is read by the waiting thread while the event handler's thread sets it.
void LIBUSB_CALL markCompleted(libusb_transfer* t) {
    // user_data points at syncTransfer's local int. This release store pairs with the acquire load
    // in its wait loop, so the transfer's results are visible to the waiter once it reads 1.
    __atomic_store_n(static_cast<int*>(t->user_data), 1, __ATOMIC_RELEASE);
}

// Builds the blocking bulk and interrupt calls on the asynchronous path. It allocates a transfer,
// fills it, submits it, runs the context's event handling until the callback sets the flag, then
// converts the status to an error code and frees the transfer.
int syncTransfer(libusb_device_handle* h, unsigned char endpoint, unsigned char* data, int length,
                 int* transferred, unsigned int timeout, unsigned char type) {
    // A closed handle is refused here as INVALID_PARAM, before anything is allocated.
    if (!h || h->closed) return LIBUSB_ERROR_INVALID_PARAM;
    // Inside a callback nobody else can deliver the completion we would wait for.
    if (h->ctx->handlingOnThisThread()) return LIBUSB_ERROR_BUSY;
    libusb_transfer* t = libusb_alloc_transfer(0);
    if (!t) return LIBUSB_ERROR_NO_MEM;
    // completed lives in this stack frame, so the function must not return while the transfer is
    // still queued. It returns only after a failed submit or after the callback has set the flag.
    int completed = 0;
    libusb_fill_bulk_transfer(t, h, endpoint, data, length, markCompleted, &completed, timeout);
    // libusb_fill_bulk_transfer always sets the bulk type, so this line overrides it for interrupt
    // calls.
    t->type = type;
    Transfer::of(t)->completesInline = true;
    int r = libusb_submit_transfer(t);
    // When submit fails, no callback will ever come. The transfer is freed here and the submit
    // error is returned unchanged.
    if (r < 0) {
        libusb_free_transfer(t);
        return r;
    }
    // Passing &completed lets event handling stop as soon as this transfer is done. Each pass
    // waits at most 60 s and the loop repeats until the flag is set, so the transfer's own timeout
    // bounds the wait. With timeout 0, only a completion or a cancel ends it.
    while (!__atomic_load_n(&completed, __ATOMIC_ACQUIRE)) {
        libusb_handle_events_completed(h->ctx, &completed);
    }
    // transferred is optional. It receives actual_length whatever the status, so a timed-out read
    // still reports the bytes it got.
    if (transferred) *transferred = t->actual_length;
    r = transferStatusToError(t->status);
    libusb_free_transfer(t);
    return r;
}

}  // namespace

extern "C" {

// ---- Library and contexts ----------------------------------------------------------

int LIBUSB_CALL libusb_init(libusb_context** ctx) { return Simulator::instance().initContext(ctx); }

void LIBUSB_CALL libusb_exit(libusb_context* ctx) { Simulator::instance().exitContext(ctx); }

void LIBUSB_CALL libusb_set_debug(libusb_context* ctx, int level) {
    // An unresolvable context is ignored silently, since this call has no way to return an error.
    if (libusb_context* c = contextOf(ctx)) c->logLevel = level;
}

void LIBUSB_CALL libusb_set_log_cb(libusb_context*, libusb_log_cb, int) {}

// Only LOG_LEVEL takes a variadic argument, so the va_list is read only in that case.
// NO_DEVICE_DISCOVERY succeeds without changing anything, USBDK is not supported, and any other
// option is rejected.
int LIBUSB_CALL libusb_set_option(libusb_context* ctx, enum libusb_option option, ...) {
    switch (option) {
    case LIBUSB_OPTION_LOG_LEVEL: {
        va_list ap;
        va_start(ap, option);
        int level = va_arg(ap, int);
        va_end(ap);
        // The range is checked before the context is resolved. A bad level therefore fails even
        // for an unknown context, while a good level with an unresolvable context still returns
        // success.
        if (level < LIBUSB_LOG_LEVEL_NONE || level > LIBUSB_LOG_LEVEL_DEBUG) return LIBUSB_ERROR_INVALID_PARAM;
        if (libusb_context* c = contextOf(ctx)) c->logLevel = level;
        return LIBUSB_SUCCESS;
    }
    case LIBUSB_OPTION_USE_USBDK:
        return LIBUSB_ERROR_NOT_SUPPORTED;
    case LIBUSB_OPTION_NO_DEVICE_DISCOVERY:
        return LIBUSB_SUCCESS;
    default:
        return LIBUSB_ERROR_INVALID_PARAM;
    }
}

const struct libusb_version* LIBUSB_CALL libusb_get_version(void) {
    static const libusb_version version = {1, 0, 26, 11724, "", "https://libusb.info"};
    return &version;
}

// Reports the capability query itself, hotplug and kernel-driver detach as present. Every other
// capability reports 0.
int LIBUSB_CALL libusb_has_capability(uint32_t capability) {
    switch (capability) {
    case LIBUSB_CAP_HAS_CAPABILITY:
    case LIBUSB_CAP_HAS_HOTPLUG:
    case LIBUSB_CAP_SUPPORTS_DETACH_KERNEL_DRIVER:
        return 1;
    default:
        return 0;
    }
}

const char* LIBUSB_CALL libusb_error_name(int code) {
    switch (code) {
    // LIBUSB_SUCCESS and LIBUSB_TRANSFER_COMPLETED are both 0, so one case serves both. The other
    // transfer statuses are positive and cannot collide with the negative error codes.
    case LIBUSB_SUCCESS:  // also LIBUSB_TRANSFER_COMPLETED
        return "LIBUSB_SUCCESS / LIBUSB_TRANSFER_COMPLETED";
    case LIBUSB_ERROR_IO:
        return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM:
        return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS:
        return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE:
        return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND:
        return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY:
        return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT:
        return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW:
        return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE:
        return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INTERRUPTED:
        return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM:
        return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return "LIBUSB_ERROR_NOT_SUPPORTED";
    case LIBUSB_ERROR_OTHER:
        return "LIBUSB_ERROR_OTHER";
    case LIBUSB_TRANSFER_ERROR:
        return "LIBUSB_TRANSFER_ERROR";
    case LIBUSB_TRANSFER_TIMED_OUT:
        return "LIBUSB_TRANSFER_TIMED_OUT";
    case LIBUSB_TRANSFER_CANCELLED:
        return "LIBUSB_TRANSFER_CANCELLED";
    case LIBUSB_TRANSFER_STALL:
        return "LIBUSB_TRANSFER_STALL";
    case LIBUSB_TRANSFER_NO_DEVICE:
        return "LIBUSB_TRANSFER_NO_DEVICE";
    case LIBUSB_TRANSFER_OVERFLOW:
        return "LIBUSB_TRANSFER_OVERFLOW";
    default:
        return "**UNKNOWN**";
    }
}

// Unlike libusb_error_name, this function gives transfer status values the default text.
// libusb_setlocale has no effect, so these texts never change language.
const char* LIBUSB_CALL libusb_strerror(int code) {
    switch (code) {
    case LIBUSB_SUCCESS:
        return "Success";
    case LIBUSB_ERROR_IO:
        return "Input/Output Error";
    case LIBUSB_ERROR_INVALID_PARAM:
        return "Invalid parameter";
    case LIBUSB_ERROR_ACCESS:
        return "Access denied (insufficient permissions)";
    case LIBUSB_ERROR_NO_DEVICE:
        return "No such device (it may have been disconnected)";
    case LIBUSB_ERROR_NOT_FOUND:
        return "Entity not found";
    case LIBUSB_ERROR_BUSY:
        return "Resource busy";
    case LIBUSB_ERROR_TIMEOUT:
        return "Operation timed out";
    case LIBUSB_ERROR_OVERFLOW:
        return "Overflow";
    case LIBUSB_ERROR_PIPE:
        return "Pipe error";
    case LIBUSB_ERROR_INTERRUPTED:
        return "System call interrupted (perhaps due to signal)";
    case LIBUSB_ERROR_NO_MEM:
        return "Insufficient memory";
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return "Operation not supported or unimplemented on this platform";
    case LIBUSB_ERROR_OTHER:
        return "Other error";
    default:
        return "Unknown error";
    }
}

int LIBUSB_CALL libusb_setlocale(const char*) { return LIBUSB_SUCCESS; }

// ---- Devices and descriptors ---------------------------------------------------------

ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
    // The device list gets one more slot than there are devices; calloc leaves it null, and
    // libusb_free_device_list walks up to that null. The devices from the simulator carry
    // references that the list owns, which is why they are unreferenced when the allocation fails.
    libusb_context* c = contextOf(ctx);
    if (!c || !list) return LIBUSB_ERROR_INVALID_PARAM;
    std::vector<libusb_device*> devs = Simulator::instance().devices(c);
    auto** out = static_cast<libusb_device**>(std::calloc(devs.size() + 1, sizeof(libusb_device*)));
    if (!out) {
        for (libusb_device* d : devs) libusb_unref_device(d);
        return LIBUSB_ERROR_NO_MEM;
    }
    for (size_t i = 0; i < devs.size(); ++i) out[i] = devs[i];
    *list = out;
    return ssize_t(devs.size());
}

// This walks to the null terminator, so it needs a list made by libusb_get_device_list. With
// unref_devices 0, the list's references pass to the caller.
void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int unref_devices) {
    if (!list) return;
    if (unref_devices) {
        for (libusb_device** d = list; *d; ++d) libusb_unref_device(*d);
    }
    std::free(list);
}

libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* dev) {
    if (dev) dev->refs.fetch_add(1);
    return dev;
}

void LIBUSB_CALL libusb_unref_device(libusb_device* dev) {
    // fetch_sub returns the count before the decrement. An old value of 1 means this call dropped
    // the last reference, so it deletes the device.
    if (dev && dev->refs.fetch_sub(1) == 1) delete dev;
}

// None of the accessors from here to libusb_get_device_address check for null; dev must be valid.
uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device* dev) { return dev->usb->busNumber; }

uint8_t LIBUSB_CALL libusb_get_port_number(libusb_device* dev) { return dev->usb->portNumber; }

int LIBUSB_CALL libusb_get_port_numbers(libusb_device* dev, uint8_t* port_numbers, int port_numbers_len) {
    if (!port_numbers || port_numbers_len <= 0) return LIBUSB_ERROR_INVALID_PARAM;
    // The device is modelled on a single port level, so the path always has length 1. Only
    // port_numbers_len > 0 is checked, and any larger buffer keeps its other entries.
    port_numbers[0] = dev->usb->portNumber;
    return 1;
}

int LIBUSB_CALL libusb_get_port_path(libusb_context*, libusb_device* dev, uint8_t* path, uint8_t path_length) {
    return libusb_get_port_numbers(dev, path, path_length);
}

// No parent hub is modelled, which matches the single-entry port path.
libusb_device* LIBUSB_CALL libusb_get_parent(libusb_device*) { return nullptr; }

uint8_t LIBUSB_CALL libusb_get_device_address(libusb_device* dev) { return dev->usb->address; }

int LIBUSB_CALL libusb_get_device_speed(libusb_device*) { return LIBUSB_SPEED_SUPER; }

int LIBUSB_CALL libusb_get_max_packet_size(libusb_device*, unsigned char endpoint) {
    // Every endpoint address Descriptors knows gets 1024, the packet size InEndpoint cuts device
    // writes into. An unknown address gives NOT_FOUND, and the isochronous query below gives the
    // same answer.
    return camsim::Descriptors::interfaceOf(endpoint) < 0 ? LIBUSB_ERROR_NOT_FOUND : 1024;
}

int LIBUSB_CALL libusb_get_max_iso_packet_size(libusb_device* dev, unsigned char endpoint) {
    return libusb_get_max_packet_size(dev, endpoint);
}

int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* dev, struct libusb_device_descriptor* desc) {
    if (!dev || !desc) return LIBUSB_ERROR_INVALID_PARAM;
    *desc = dev->usb->descriptors().device();
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_get_config_descriptor(libusb_device* dev, uint8_t config_index,
                                             struct libusb_config_descriptor** config) {
    if (!dev || !config) return LIBUSB_ERROR_INVALID_PARAM;
    // Only one configuration exists, at index 0 with value 1.
    // libusb_get_config_descriptor_by_value maps value 1 to that index, and
    // libusb_get_active_config_descriptor always asks for index 0.
    if (config_index != 0) return LIBUSB_ERROR_NOT_FOUND;
    *config = camsim::Descriptors::parse(dev->usb->descriptors().rawConfig());
    return *config ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_MEM;
}

int LIBUSB_CALL libusb_get_active_config_descriptor(libusb_device* dev, struct libusb_config_descriptor** config) {
    return libusb_get_config_descriptor(dev, 0, config);
}

int LIBUSB_CALL libusb_get_config_descriptor_by_value(libusb_device* dev, uint8_t value,
                                                      struct libusb_config_descriptor** config) {
    if (value != 1) return LIBUSB_ERROR_NOT_FOUND;
    return libusb_get_config_descriptor(dev, 0, config);
}

void LIBUSB_CALL libusb_free_config_descriptor(struct libusb_config_descriptor* config) {
    camsim::Descriptors::release(config);
}

int LIBUSB_CALL libusb_get_ss_endpoint_companion_descriptor(
    libusb_context*, const struct libusb_endpoint_descriptor* endpoint,
    struct libusb_ss_endpoint_companion_descriptor** ep_comp) {
    if (!endpoint || !ep_comp) return LIBUSB_ERROR_INVALID_PARAM;
    // Walks the endpoint's extra bytes one descriptor at a time: p[0] is each descriptor's length
    // and p[1] its type. The walk stops when fewer than 2 bytes are left, when a length below 2
    // would not advance, or when a length runs past the end. Example: with extra_length 13 and a
    // 7-byte descriptor of another type first, left drops from 13 to 6 and the following 6-byte
    // companion matches.
    const unsigned char* p = endpoint->extra;
    int left = endpoint->extra_length;
    while (p && left >= 2 && p[0] >= 2 && p[0] <= left) {
        if (p[1] == LIBUSB_DT_SS_ENDPOINT_COMPANION && p[0] >= LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE) {
            // The result is allocated with malloc because
            // libusb_free_ss_endpoint_companion_descriptor frees it with free.
            auto* c = static_cast<libusb_ss_endpoint_companion_descriptor*>(std::malloc(sizeof **ep_comp));
            if (!c) return LIBUSB_ERROR_NO_MEM;
            c->bLength = p[0];
            c->bDescriptorType = p[1];
            c->bMaxBurst = p[2];
            c->bmAttributes = p[3];
            // wBytesPerInterval is stored low byte first. The reads of p[2] to p[5] stay inside
            // the descriptor because bLength is at least the companion size and no longer than
            // left.
            c->wBytesPerInterval = uint16_t(p[4] | (p[5] << 8));
            *ep_comp = c;
            return LIBUSB_SUCCESS;
        }
        left -= p[0];
        p += p[0];
    }
    return LIBUSB_ERROR_NOT_FOUND;
}

void LIBUSB_CALL libusb_free_ss_endpoint_companion_descriptor(struct libusb_ss_endpoint_companion_descriptor* c) {
    std::free(c);
}

int LIBUSB_CALL libusb_get_bos_descriptor(libusb_device_handle*, struct libusb_bos_descriptor**) {
    return LIBUSB_ERROR_PIPE;  // the camera has no BOS descriptor
}
void LIBUSB_CALL libusb_free_bos_descriptor(struct libusb_bos_descriptor* bos) { std::free(bos); }
int LIBUSB_CALL libusb_get_usb_2_0_extension_descriptor(libusb_context*, struct libusb_bos_dev_capability_descriptor*,
                                                        struct libusb_usb_2_0_extension_descriptor**) {
    return LIBUSB_ERROR_NOT_FOUND;
}
void LIBUSB_CALL libusb_free_usb_2_0_extension_descriptor(struct libusb_usb_2_0_extension_descriptor* d) { std::free(d); }
int LIBUSB_CALL libusb_get_ss_usb_device_capability_descriptor(libusb_context*, struct libusb_bos_dev_capability_descriptor*,
                                                               struct libusb_ss_usb_device_capability_descriptor**) {
    return LIBUSB_ERROR_NOT_FOUND;
}
void LIBUSB_CALL libusb_free_ss_usb_device_capability_descriptor(struct libusb_ss_usb_device_capability_descriptor* d) {
    std::free(d);
}
int LIBUSB_CALL libusb_get_container_id_descriptor(libusb_context*, struct libusb_bos_dev_capability_descriptor*,
                                                   struct libusb_container_id_descriptor**) {
    return LIBUSB_ERROR_NOT_FOUND;
}
void LIBUSB_CALL libusb_free_container_id_descriptor(struct libusb_container_id_descriptor* d) { std::free(d); }

// ---- Open devices ------------------------------------------------------------------

int LIBUSB_CALL libusb_wrap_sys_device(libusb_context*, intptr_t, libusb_device_handle**) {
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

// The device's own open check runs first, so a refused open allocates nothing. The handle takes
// its own device reference and is registered with the device's context.
int LIBUSB_CALL libusb_open(libusb_device* dev, libusb_device_handle** dev_handle) {
    if (!dev || !dev_handle) return LIBUSB_ERROR_INVALID_PARAM;
    int r = dev->usb->open();
    if (r != LIBUSB_SUCCESS) return r;
    auto* h = new libusb_device_handle();
    h->dev = libusb_ref_device(dev);
    h->ctx = dev->ctx;
    h->ctx->addHandle(h);
    *dev_handle = h;
    return LIBUSB_SUCCESS;
}

libusb_device_handle* LIBUSB_CALL libusb_open_device_with_vid_pid(libusb_context* ctx, uint16_t vendor_id,
                                                                  uint16_t product_id) {
    // Only the first matching device is opened; if that open fails, the result is null and later
    // matches are not tried. Freeing the list with unref_devices 1 drops the list's references,
    // while an opened handle keeps its own from libusb_open.
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    libusb_device_handle* found = nullptr;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d;
        if (libusb_get_device_descriptor(list[i], &d) == 0 && d.idVendor == vendor_id && d.idProduct == product_id) {
            if (libusb_open(list[i], &found) != 0) found = nullptr;
            break;
        }
    }
    // n is negative on error, and then list was never filled in, so there is nothing to free.
    if (n >= 0) libusb_free_device_list(list, 1);
    return found;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* dev_handle) {
    // A handle that is already closed returns at once, so a second close does nothing. closed is
    // set before closeHandle, so submits and synchronous calls on this handle are refused from
    // then on.
    if (!dev_handle || dev_handle->closed) return;
    dev_handle->closed = true;
    dev_handle->dev->usb->closeHandle(dev_handle);
    // The handle stays allocated until its context ends: completions of transfers
    // that were still pending may still name it.
    dev_handle->ctx->retireHandle(dev_handle);
}

libusb_device* LIBUSB_CALL libusb_get_device(libusb_device_handle* dev_handle) { return dev_handle->dev; }

int LIBUSB_CALL libusb_get_configuration(libusb_device_handle* dev_handle, int* config) {
    // While the device is connected, the configuration is always reported as 1.
    if (!dev_handle->dev->usb->connected()) return LIBUSB_ERROR_NO_DEVICE;
    if (config) *config = 1;
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_set_configuration(libusb_device_handle* dev_handle, int configuration) {
    if (!dev_handle->dev->usb->connected()) return LIBUSB_ERROR_NO_DEVICE;
    // Value 1 is the only configuration. 0 and -1, libusb's unconfigured state, are accepted but
    // change nothing.
    return (configuration == 1 || configuration == -1 || configuration == 0) ? LIBUSB_SUCCESS : LIBUSB_ERROR_NOT_FOUND;
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* dev_handle, int interface_number) {
    return dev_handle->dev->usb->claim(dev_handle, interface_number);
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle* dev_handle, int interface_number) {
    return dev_handle->dev->usb->release(dev_handle, interface_number);
}

int LIBUSB_CALL libusb_set_interface_alt_setting(libusb_device_handle* dev_handle, int interface_number,
                                                 int alternate_setting) {
    if (!dev_handle->dev->usb->connected()) return LIBUSB_ERROR_NO_DEVICE;
    // Interfaces 0 to 2 each have only alternate setting 0, so this call only validates and never
    // changes state.
    if (interface_number < 0 || interface_number > 2 || alternate_setting != 0) return LIBUSB_ERROR_NOT_FOUND;
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_clear_halt(libusb_device_handle* dev_handle, unsigned char endpoint) {
    return dev_handle->dev->usb->clearHalt(endpoint);
}

int LIBUSB_CALL libusb_reset_device(libusb_device_handle* dev_handle) {
    return dev_handle->dev->usb->resetDevice();
}

int LIBUSB_CALL libusb_alloc_streams(libusb_device_handle*, uint32_t, unsigned char*, int) {
    return LIBUSB_ERROR_NOT_SUPPORTED;
}
int LIBUSB_CALL libusb_free_streams(libusb_device_handle*, unsigned char*, int) { return LIBUSB_ERROR_NOT_SUPPORTED; }
unsigned char* LIBUSB_CALL libusb_dev_mem_alloc(libusb_device_handle*, size_t) { return nullptr; }
int LIBUSB_CALL libusb_dev_mem_free(libusb_device_handle*, unsigned char*, size_t) { return LIBUSB_ERROR_NOT_SUPPORTED; }

int LIBUSB_CALL libusb_kernel_driver_active(libusb_device_handle* dev_handle, int) {
    // No kernel driver is ever bound. Active reports 0, and detach and attach report NOT_FOUND
    // while the device is connected.
    return dev_handle->dev->usb->connected() ? 0 : LIBUSB_ERROR_NO_DEVICE;
}
int LIBUSB_CALL libusb_detach_kernel_driver(libusb_device_handle* dev_handle, int) {
    return dev_handle->dev->usb->connected() ? LIBUSB_ERROR_NOT_FOUND : LIBUSB_ERROR_NO_DEVICE;
}
int LIBUSB_CALL libusb_attach_kernel_driver(libusb_device_handle* dev_handle, int) {
    return dev_handle->dev->usb->connected() ? LIBUSB_ERROR_NOT_FOUND : LIBUSB_ERROR_NO_DEVICE;
}
int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle* dev_handle, int enable) {
    dev_handle->autoDetach = enable != 0;
    return LIBUSB_SUCCESS;
}

// ---- Transfers ----------------------------------------------------------------------

struct libusb_transfer* LIBUSB_CALL libusb_alloc_transfer(int iso_packets) { return Transfer::allocate(iso_packets); }

void LIBUSB_CALL libusb_free_transfer(struct libusb_transfer* transfer) { Transfer::release(transfer); }

// Order matters here. The call rejects a transfer already in flight, charges the usbfs memory
// budget, marks the transfer submitted and watches its timeout before handing it to the device, so
// a completion or expiry during usb->submit finds it set up. On refusal, those steps are undone in
// reverse order.
int LIBUSB_CALL libusb_submit_transfer(struct libusb_transfer* transfer) {
    if (!transfer || !transfer->dev_handle) return LIBUSB_ERROR_INVALID_PARAM;
    Transfer* t = Transfer::of(transfer);
    if (t->submitted) return LIBUSB_ERROR_BUSY;
    libusb_device_handle* h = transfer->dev_handle;
    if (h->closed) return LIBUSB_ERROR_NO_DEVICE;
    // A negative length is charged as 0. If the charge fails, the call returns NO_MEM before any
    // transfer state changes.
    if (!usbfs::charge(t, uint64_t(std::max(transfer->length, 0)))) return LIBUSB_ERROR_NO_MEM;
    t->ctx = h->ctx;
    t->owner = nullptr;
    t->submitted = true;
    // Resets the count so that a resubmitted transfer starts from zero bytes received.
    transfer->actual_length = 0;
    // A timeout of 0 means no timeout, so such a transfer is never watched.
    if (transfer->timeout) t->ctx->watchTimeout(t);
    int r = h->dev->usb->submit(t);
    if (r != LIBUSB_SUCCESS) {
        t->ctx->unwatchTimeout(t);
        t->submitted = false;
        usbfs::release(t);
    }
    return r;
}

int LIBUSB_CALL libusb_cancel_transfer(struct libusb_transfer* transfer) {
    if (!transfer || !transfer->dev_handle) return LIBUSB_ERROR_INVALID_PARAM;
    // The device decides the result. InEndpoint::cancel answers NOT_FOUND for a transfer that is
    // not queued on it.
    return transfer->dev_handle->dev->usb->cancel(Transfer::of(transfer));
}

// Bulk streams are not supported, so stream ids are ignored and always read back as 0.
void LIBUSB_CALL libusb_transfer_set_stream_id(struct libusb_transfer*, uint32_t) {}
uint32_t LIBUSB_CALL libusb_transfer_get_stream_id(struct libusb_transfer*) { return 0; }

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* dev_handle, uint8_t request_type, uint8_t bRequest,
                                        uint16_t wValue, uint16_t wIndex, unsigned char* data, uint16_t wLength,
                                        unsigned int) {
    // The timeout argument is never passed to usb->control. A nonzero wLength needs a buffer,
    // while wLength 0 may come with a null data pointer.
    if (!dev_handle || dev_handle->closed) return LIBUSB_ERROR_INVALID_PARAM;
    if (wLength && !data) return LIBUSB_ERROR_INVALID_PARAM;
    return dev_handle->dev->usb->control(request_type, bRequest, wValue, wIndex, data, wLength);
}

int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle* dev_handle, unsigned char endpoint, unsigned char* data,
                                     int length, int* actual_length, unsigned int timeout) {
    return syncTransfer(dev_handle, endpoint, data, length, actual_length, timeout, LIBUSB_TRANSFER_TYPE_BULK);
}

int LIBUSB_CALL libusb_interrupt_transfer(libusb_device_handle* dev_handle, unsigned char endpoint,
                                          unsigned char* data, int length, int* actual_length, unsigned int timeout) {
    return syncTransfer(dev_handle, endpoint, data, length, actual_length, timeout, LIBUSB_TRANSFER_TYPE_INTERRUPT);
}

int LIBUSB_CALL libusb_get_string_descriptor_ascii(libusb_device_handle* dev_handle, uint8_t desc_index,
                                                   unsigned char* data, int length) {
    if (!dev_handle || !data) return LIBUSB_ERROR_INVALID_PARAM;
    return dev_handle->dev->usb->stringAscii(desc_index, data, length);
}

// ---- Event handling -------------------------------------------------------------------

int LIBUSB_CALL libusb_handle_events_timeout_completed(libusb_context* ctx, struct timeval* tv, int* completed) {
    libusb_context* c = contextOf(ctx);
    if (!c) return LIBUSB_ERROR_INVALID_PARAM;
    // Rejects a timeval with a negative field or with microseconds of one full second or more. A
    // null tv goes on to handleEvents unchanged.
    if (tv && (tv->tv_sec < 0 || tv->tv_usec < 0 || tv->tv_usec >= 1000000)) return LIBUSB_ERROR_INVALID_PARAM;
    return c->handleEvents(tv, completed);
}

int LIBUSB_CALL libusb_handle_events_timeout(libusb_context* ctx, struct timeval* tv) {
    return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

int LIBUSB_CALL libusb_handle_events(libusb_context* ctx) {
    // Blocks for up to 60 s per call. The completed variant also passes its flag, so handleEvents
    // can stop early for it.
    struct timeval tv = {60, 0};
    return libusb_handle_events_timeout_completed(ctx, &tv, nullptr);
}

int LIBUSB_CALL libusb_handle_events_completed(libusb_context* ctx, int* completed) {
    struct timeval tv = {60, 0};
    return libusb_handle_events_timeout_completed(ctx, &tv, completed);
}

int LIBUSB_CALL libusb_handle_events_locked(libusb_context* ctx, struct timeval* tv) {
    // The locked variant does the same as the unlocked one because the event lock is taken inside
    // handleEvents.
    return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

void LIBUSB_CALL libusb_interrupt_event_handler(libusb_context* ctx) {
    if (libusb_context* c = contextOf(ctx)) c->interrupt();
}

// The event lock is internal to handleEvents; these keep the API for programs that
// drive events themselves.
int LIBUSB_CALL libusb_try_lock_events(libusb_context*) { return 0; }
// libusb_try_lock_events returning 0 means the lock was obtained, so callers go on to handle
// events themselves. libusb_event_handler_active below returns 0 for the same reason: no other
// handler is running.
void LIBUSB_CALL libusb_lock_events(libusb_context*) {}
void LIBUSB_CALL libusb_unlock_events(libusb_context*) {}
int LIBUSB_CALL libusb_event_handling_ok(libusb_context*) { return 1; }
int LIBUSB_CALL libusb_event_handler_active(libusb_context*) { return 0; }
void LIBUSB_CALL libusb_lock_event_waiters(libusb_context*) {}
void LIBUSB_CALL libusb_unlock_event_waiters(libusb_context*) {}
// This handles events instead of only waiting, and it always returns 0, which means an event
// arrived, never 1 for a timeout.
int LIBUSB_CALL libusb_wait_for_event(libusb_context* ctx, struct timeval* tv) {
    libusb_handle_events_timeout_completed(ctx, tv, nullptr);
    return 0;
}

// Timeouts are tracked inside the context through watchTimeout. There is no next timeout to
// report, and libusb_pollfds_handle_timeouts says the caller need not manage them.
int LIBUSB_CALL libusb_get_next_timeout(libusb_context*, struct timeval*) { return 0; }
int LIBUSB_CALL libusb_pollfds_handle_timeouts(libusb_context*) { return 1; }

const struct libusb_pollfd** LIBUSB_CALL libusb_get_pollfds(libusb_context*) {
    // Returns an empty array holding only its null terminator, because there are no file
    // descriptors to poll. The caller frees it with libusb_free_pollfds.
    return static_cast<const libusb_pollfd**>(std::calloc(1, sizeof(libusb_pollfd*)));
}
void LIBUSB_CALL libusb_free_pollfds(const struct libusb_pollfd** pollfds) { std::free(pollfds); }
void LIBUSB_CALL libusb_set_pollfd_notifiers(libusb_context*, libusb_pollfd_added_cb, libusb_pollfd_removed_cb, void*) {}

// ---- Hotplug --------------------------------------------------------------------------

int LIBUSB_CALL libusb_hotplug_register_callback(libusb_context* ctx, int events, int flags, int vendor_id,
                                                 int product_id, int dev_class, libusb_hotplug_callback_fn cb_fn,
                                                 void* user_data, libusb_hotplug_callback_handle* callback_handle) {
    libusb_context* c = contextOf(ctx);
    // events must be non-empty and may hold only ARRIVED and LEFT. flags and the match fields are
    // passed on to registerHotplug without checks here.
    if (!c || !cb_fn || !events ||
        (events & ~(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT))) {
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    return c->registerHotplug(events, flags, vendor_id, product_id, dev_class, cb_fn, user_data, callback_handle);
}

void LIBUSB_CALL libusb_hotplug_deregister_callback(libusb_context* ctx, libusb_hotplug_callback_handle callback_handle) {
    if (libusb_context* c = contextOf(ctx)) c->deregisterHotplug(callback_handle);
}

void* LIBUSB_CALL libusb_hotplug_get_user_data(libusb_context* ctx, libusb_hotplug_callback_handle callback_handle) {
    libusb_context* c = contextOf(ctx);
    // An unresolvable context yields null, the same value as a callback registered with no user
    // data.
    return c ? c->hotplugUserData(callback_handle) : nullptr;
}

}  // extern "C"
