// The simulated USB bus: the configured cameras (slots), which of them are plugged in
// as which libusb_device, and the libusb contexts that hear about plugs and unplugs.
// One per process, created on first use, freed when the library is unloaded.
#pragma once

#include <libusb-1.0/libusb.h>

#include <memory>
#include <mutex>
#include <vector>

#include "CameraSlot.h"

namespace camsim {

class UsbDevice;

class Simulator {
public:
    static Simulator& instance();

    // libusb_init / libusb_exit bookkeeping; the default context is shared and counted.
    int initContext(libusb_context** ctx);
    void exitContext(libusb_context* ctx);
    libusb_context* resolve(libusb_context* ctx);  // NULL means the default context

    // The plugged devices in slot order as this context lists them, each referenced
    // once for the caller.
    std::vector<libusb_device*> devices(libusb_context* ctx);

    int cameraCount();
    CameraSlot* slot(int camera);
    std::shared_ptr<UsbDevice> device(int camera);  // null while unplugged

    int plug(int camera);
    int unplug(int camera);
    int isPlugged(int camera);
    int unplugMidFrame(int camera, uint32_t timeoutMs);
    int reset();
    int reloadConfig();
    // Whether any libusb context (the default one included) is still open.
    bool hasContexts();
    // Stops every device (process exit).
    void shutdown();

private:
    Simulator();
    void loadSlots();
    void plugLocked(int camera);
    std::shared_ptr<UsbDevice> unplugLocked(int camera);
    void announce(const std::shared_ptr<UsbDevice>& usb, libusb_hotplug_event event);

    std::mutex m_;
    std::vector<std::unique_ptr<CameraSlot>> slots_;
    std::vector<std::unique_ptr<CameraSlot>> retiredSlots_;  // devices may still point at them
    std::vector<std::shared_ptr<UsbDevice>> plugged_;  // per slot, null while unplugged
    std::vector<libusb_context*> contexts_;
    libusb_context* defaultContext_ = nullptr;
    int defaultRefs_ = 0;
    uint8_t nextAddress_ = 2;
};

}  // namespace camsim
