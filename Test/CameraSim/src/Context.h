// A libusb context: the completion queue that libusb_handle_events* drains, the
// transfer time-outs, and the hotplug callbacks. Completions and hotplug callbacks run
// only inside event handling of the owning context, on the thread that handles events.
#pragma once

#include <libusb-1.0/libusb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Transfer.h"

namespace camsim {
class UsbDevice;
// Milliseconds that the next round of event handling with completions to deliver waits first
// (camsim_stall_event_handling): a host event thread that the system does not schedule.
extern std::atomic<uint32_t> eventStallMs;
}

struct libusb_context {
public:
    libusb_context();
    ~libusb_context();

    // Queues a finished transfer (status and actual_length already set) for the next
    // round of event handling. Safe from any thread, also under an endpoint lock.
    void enqueueCompletion(camsim::Transfer* t);
    // Registers a submitted transfer whose time-out is not 0.
    void watchTimeout(camsim::Transfer* t);
    void unwatchTimeout(camsim::Transfer* t);

    // One round of event handling, as libusb_handle_events_timeout_completed.
    int handleEvents(const struct timeval* tv, int* completed);
    void interrupt();
    // True on the thread that is handling this context's events right now (inside a
    // completion or hotplug callback).
    bool handlingOnThisThread();

    int registerHotplug(int events, int flags, int vendorId, int productId, int devClass,
                        libusb_hotplug_callback_fn cb, void* userData,
                        libusb_hotplug_callback_handle* handle);
    void deregisterHotplug(libusb_hotplug_callback_handle handle);
    void* hotplugUserData(libusb_hotplug_callback_handle handle);
    // This context's libusb_device for a plugged USB device (one per device, so the
    // pointer stays the same while the device stays plugged); referenced for the caller.
    libusb_device* wrap(const std::shared_ptr<camsim::UsbDevice>& usb);
    // A device arrived or left (called by the bus): queues the hotplug callbacks.
    void deviceEvent(const std::shared_ptr<camsim::UsbDevice>& usb, libusb_hotplug_event event);

    // Handles opened in this context, kept until the context ends so that a callback
    // running after libusb_close still finds a valid dev_handle. Retiring a handle drops
    // its finished transfers that no event handling has taken yet: libusb never reaps
    // them once the handle is closed.
    void addHandle(libusb_device_handle* h);
    void retireHandle(libusb_device_handle* h);

    int logLevel = 0;

private:
    struct Hotplug {
        int handle;
        int events;
        int vendorId;
        int productId;
        int devClass;
        libusb_hotplug_callback_fn cb;
        void* userData;
        bool armed;
    };
    struct HotplugNote {
        libusb_device* dev;
        libusb_hotplug_event event;
    };
    bool matches(const Hotplug& h, libusb_device* dev, libusb_hotplug_event event) const;
    void runHotplug(libusb_device* dev, libusb_hotplug_event event);
    void expireTimeouts(std::vector<camsim::Transfer*>& expired);
    void sendOverdueAcknowledges();

    std::mutex m_;
    std::condition_variable cv_;
    camsim::Transfer* doneHead_ = nullptr;
    camsim::Transfer* doneTail_ = nullptr;
    std::set<camsim::Transfer*> timed_;
    bool handlerActive_ = false;
    std::thread::id handlerThread_;
    bool handlerSleeping_ = false;
    std::chrono::steady_clock::time_point handlerWake_;  // when the sleeping handler wakes by itself
    int waiters_ = 0;
    bool interrupted_ = false;
    unsigned long rounds_ = 0;

    std::mutex hotplugMutex_;  // guards hotplugs_ (callbacks run without it)
    std::vector<Hotplug> hotplugs_;
    int nextHotplug_ = 1;
    std::vector<HotplugNote> hotplugNotes_;  // guarded by m_

    std::mutex devicesMutex_;
    std::vector<libusb_device*> devices_;  // one reference each

    std::mutex handlesMutex_;
    std::vector<libusb_device_handle*> handles_;
    std::vector<libusb_device_handle*> retired_;
};
