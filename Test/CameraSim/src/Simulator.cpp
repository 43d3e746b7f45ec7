#include "Simulator.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "Context.h"
#include "MonotonicClock.h"
#include "SimConfig.h"
#include "UsbDevice.h"
#include "UsbfsMemory.h"
#include "UsbObjects.h"
#include "camsim.h"

namespace camsim {
namespace {

Simulator* g_instance = nullptr;
std::mutex g_instanceMutex;


// Runs when the library is unloaded (dlclose) or the process exits, whichever comes first.
// Once no libusb context is left nobody can reach the bus, so it goes with the library:
// after an unload nothing else could ever free it. A context still open means a caller
// may still be inside a call, so then the devices are only stopped.
void releaseAtExit() {
    std::unique_lock<std::mutex> lock(g_instanceMutex);
    Simulator* sim = g_instance;
    if (!sim) return;
    if (sim->hasContexts()) {
        sim->shutdown();
        return;
    }
    g_instance = nullptr;
    lock.unlock();
    delete sim;  // joins the devices' threads
}

// A static of this library whose destructor releases the bus: the compiler registers it
// with this library, so it runs at dlclose. std::atexit would do the same, except where a
// sanitizer intercepts it and moves it to process exit, after the library is unmapped.
struct ReleaseAtExit {
    ~ReleaseAtExit() { releaseAtExit(); }
};

void forgetInChild() {
    // Threads do not survive fork: a child starts with a fresh bus of its own (the
    // parent's objects are leaked, never touched again).
    g_instance = nullptr;
    new (&g_instanceMutex) std::mutex();
}

}  // namespace

Simulator& Simulator::instance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) {
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            static ReleaseAtExit releaser;
            pthread_atfork(nullptr, nullptr, forgetInChild);
        }
        g_instance = new Simulator();
    }
    return *g_instance;
}

Simulator::Simulator() {
    std::lock_guard<std::mutex> lock(m_);
    loadSlots();
}

void Simulator::loadSlots() {
    std::vector<CameraConfig> configs = loadSimConfig();
    for (auto& s : slots_) retiredSlots_.push_back(std::move(s));
    slots_.clear();
    plugged_.assign(configs.size(), nullptr);
    for (size_t i = 0; i < configs.size(); ++i) {
        slots_.push_back(std::make_unique<CameraSlot>(int(i), configs[i]));
    }
    for (size_t i = 0; i < configs.size(); ++i) plugLocked(int(i));
}

void Simulator::plugLocked(int camera) {
    auto usb = std::make_shared<UsbDevice>(*slots_[size_t(camera)], monotonicNs(), 2,
                                           uint8_t(camera + 1), nextAddress_);
    nextAddress_ = nextAddress_ >= 127 ? 2 : uint8_t(nextAddress_ + 1);
    plugged_[size_t(camera)] = usb;
    announce(usb, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
}

std::shared_ptr<UsbDevice> Simulator::unplugLocked(int camera) {
    std::shared_ptr<UsbDevice> usb = std::move(plugged_[size_t(camera)]);
    plugged_[size_t(camera)] = nullptr;
    if (usb) {
        usb->disconnect();
        announce(usb, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    }
    return usb;
}

void Simulator::announce(const std::shared_ptr<UsbDevice>& usb, libusb_hotplug_event event) {
    for (libusb_context* ctx : contexts_) ctx->deviceEvent(usb, event);
}

int Simulator::initContext(libusb_context** ctx) {
    std::lock_guard<std::mutex> lock(m_);
    if (!ctx) {
        if (!defaultContext_) {
            defaultContext_ = new libusb_context();
            contexts_.push_back(defaultContext_);
        }
        ++defaultRefs_;
        return LIBUSB_SUCCESS;
    }
    *ctx = new libusb_context();
    contexts_.push_back(*ctx);
    return LIBUSB_SUCCESS;
}

void Simulator::exitContext(libusb_context* ctx) {
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!ctx) {
            if (!defaultContext_ || --defaultRefs_ > 0) return;
            ctx = defaultContext_;
            defaultContext_ = nullptr;
        }
        contexts_.erase(std::remove(contexts_.begin(), contexts_.end(), ctx), contexts_.end());
        for (auto& usb : plugged_) {
            if (usb) usb->forgetContext(ctx);
        }
    }
    delete ctx;
}

libusb_context* Simulator::resolve(libusb_context* ctx) {
    if (ctx) return ctx;
    std::lock_guard<std::mutex> lock(m_);
    return defaultContext_;
}

std::vector<libusb_device*> Simulator::devices(libusb_context* ctx) {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<libusb_device*> out;
    for (auto& usb : plugged_) {
        if (usb) out.push_back(ctx->wrap(usb));
    }
    return out;
}

int Simulator::cameraCount() {
    std::lock_guard<std::mutex> lock(m_);
    return int(slots_.size());
}

CameraSlot* Simulator::slot(int camera) {
    std::lock_guard<std::mutex> lock(m_);
    if (camera < 0 || size_t(camera) >= slots_.size()) return nullptr;
    return slots_[size_t(camera)].get();
}

std::shared_ptr<UsbDevice> Simulator::device(int camera) {
    std::lock_guard<std::mutex> lock(m_);
    if (camera < 0 || size_t(camera) >= slots_.size() || !plugged_[size_t(camera)]) return nullptr;
    return plugged_[size_t(camera)];
}

int Simulator::plug(int camera) {
    std::lock_guard<std::mutex> lock(m_);
    if (camera < 0 || size_t(camera) >= slots_.size()) return CAMSIM_ERR_NO_CAMERA;
    if (plugged_[size_t(camera)]) return CAMSIM_ERR_STATE;
    plugLocked(camera);
    return CAMSIM_OK;
}

int Simulator::unplug(int camera) {
    std::shared_ptr<UsbDevice> usb;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (camera < 0 || size_t(camera) >= slots_.size()) return CAMSIM_ERR_NO_CAMERA;
        if (!plugged_[size_t(camera)]) return CAMSIM_ERR_STATE;
        usb = unplugLocked(camera);
    }
    usb.reset();  // outside the lock: the last owner joins the device's threads
    return CAMSIM_OK;
}

int Simulator::unplugMidFrame(int camera, uint32_t timeoutMs) {
    CameraSlot* s = slot(camera);
    if (!s) return CAMSIM_ERR_NO_CAMERA;
    if (isPlugged(camera) != 1) return CAMSIM_ERR_STATE;
    s->armMidFrameUnplug();
    s->waitMidFrame(timeoutMs);
    int r = unplug(camera);
    s->disarmMidFrameUnplug();
    return r;
}

int Simulator::isPlugged(int camera) {
    std::lock_guard<std::mutex> lock(m_);
    if (camera < 0 || size_t(camera) >= slots_.size()) return CAMSIM_ERR_NO_CAMERA;
    return plugged_[size_t(camera)] ? 1 : 0;
}

int Simulator::reset() {
    std::vector<std::shared_ptr<UsbDevice>> gone;
    {
        // Power-up state means a new USB device: every camera is unplugged and plugged
        // in again, faults and counters cleared.
        std::lock_guard<std::mutex> lock(m_);
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (plugged_[i]) gone.push_back(unplugLocked(int(i)));
            slots_[i]->reset();
            plugLocked(int(i));
        }
    }
    gone.clear();
    usbfs::setLimit(0);
    return CAMSIM_OK;
}

int Simulator::reloadConfig() {
    std::vector<std::shared_ptr<UsbDevice>> gone;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (plugged_[i]) gone.push_back(unplugLocked(int(i)));
        }
        loadSlots();
    }
    gone.clear();
    return CAMSIM_OK;
}

bool Simulator::hasContexts() {
    std::lock_guard<std::mutex> lock(m_);
    return !contexts_.empty();
}

void Simulator::shutdown() {
    std::lock_guard<std::mutex> lock(m_);
    for (auto& usb : plugged_) {
        if (usb) usb->disconnect();
    }
}

}  // namespace camsim
