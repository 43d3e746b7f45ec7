/*
 * Implements a libusb context in memory. Finished transfers go on a singly linked queue
 * (doneHead_/doneTail_ through doneNext) guarded by m_, and timed transfers sit in timed_.
 * handleEvents lets one thread at a time drain both, while other callers wait for it to finish a
 * round. Hotplug callbacks are registered under hotplugMutex_, fed by notes that deviceEvent
 * queues under m_, and run by the handling thread with no lock held. Devices are wrapped once per
 * UsbDevice and reference counted; handles are retired, not freed, until the context is destroyed.
 */
#include "Context.h"

#include <algorithm>
#include <chrono>

#include "EventGate.h"
#include "InEndpoint.h"
#include "UsbDevice.h"
#include "UsbfsMemory.h"
#include "UsbObjects.h"

using camsim::Transfer;
namespace usbfs = camsim::usbfs;
using Clock = std::chrono::steady_clock;

libusb_context::libusb_context() = default;

libusb_context::~libusb_context() {
    // Each undelivered hotplug note still holds one device reference.
    for (auto& note : hotplugNotes_) libusb_unref_device(note.dev);
    {
        std::lock_guard<std::mutex> lock(handlesMutex_);
        for (libusb_device_handle* h : handles_) {
            // Open handles join the retired ones, so the loop below deletes both kinds.
            h->dev->usb->releaseAll(h);
            retired_.push_back(h);
        }
        handles_.clear();
    }
    for (libusb_device_handle* h : retired_) {
        libusb_unref_device(h->dev);
        delete h;
    }
    std::lock_guard<std::mutex> lock(devicesMutex_);
    for (libusb_device* d : devices_) libusb_unref_device(d);
}

void libusb_context::enqueueCompletion(Transfer* t) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_);
        // A completing transfer leaves the time-out watch first, so expireTimeouts cannot report
        // it as well.
        if (t->timed) {
            timed_.erase(t);
            t->timed = false;
        }
        if (t->completesInline) {
            // Its callback only raises the waiter's flag (and the waiter may free the transfer
            // right after), so it runs here instead of on whichever thread handles events.
            libusb_transfer* pub = t->pub();
            t->submitted = false;
            usbfs::release(t);
            // With SHORT_NOT_OK, a short but otherwise complete transfer is reported as an error,
            // as handleEvents does.
            if ((pub->flags & LIBUSB_TRANSFER_SHORT_NOT_OK) && pub->status == LIBUSB_TRANSFER_COMPLETED &&
                pub->actual_length < pub->length) {
                pub->status = LIBUSB_TRANSFER_ERROR;
            }
            pub->callback(pub);
        } else {
            t->doneNext = nullptr;
            if (doneTail_) {
                doneTail_->doneNext = t;
            } else {
                doneHead_ = t;
            }
            doneTail_ = t;
        }
        // Only a sleeping handler or a thread waiting for a round needs waking; a running handler
        // checks doneHead_ before it sleeps.
        wake = handlerSleeping_ || waiters_;
    }
    // Woken once the lock is free, so that the event handler (often of higher priority,
    // preempting this thread) does not wake only to wait for it. The context outlives this
    // call: the caller still holds the endpoint's lock (under which an ending context
    // forgets its transfers) or is inside the submitting call.
    if (wake) cv_.notify_all();
}

void libusb_context::watchTimeout(Transfer* t) {
    std::lock_guard<std::mutex> lock(m_);
    // The deadline counts from registration: a 1000 ms time-out expires one second after
    // watchTimeout.
    t->deadline = Clock::now() + std::chrono::milliseconds(t->pub()->timeout);
    t->timed = true;
    timed_.insert(t);
    // Only a deadline earlier than the sleeping handler's own wake needs it sooner (as
    // libusb re-arms its timer without waking the handler); a later one it finds then.
    if (handlerSleeping_ && t->deadline < handlerWake_) cv_.notify_all();
}

void libusb_context::unwatchTimeout(Transfer* t) {
    std::lock_guard<std::mutex> lock(m_);
    // Does nothing for a transfer that was never watched or has already completed or expired.
    if (t->timed) {
        timed_.erase(t);
        t->timed = false;
    }
}

bool libusb_context::handlingOnThisThread() {
    std::lock_guard<std::mutex> lock(m_);
    return handlerActive_ && handlerThread_ == std::this_thread::get_id();
}

void libusb_context::interrupt() {
    {
        std::lock_guard<std::mutex> lock(m_);
        // The handler loop sees interrupted_ on its next check and ends the round; handleEvents
        // clears it afterwards.
        interrupted_ = true;
        cv_.notify_all();
    }
    camsim::eventGate.noteInterrupt();
}

void libusb_context::expireTimeouts(std::vector<Transfer*>& expired) {
    // Caller holds m_. Moves every transfer due by now from timed_ to `expired` and clears its
    // timed flag, so enqueueCompletion and unwatchTimeout skip it.
    auto now = Clock::now();
    for (auto it = timed_.begin(); it != timed_.end();) {
        if ((*it)->deadline <= now) {
            (*it)->timed = false;
            expired.push_back(*it);
            it = timed_.erase(it);
        } else {
            ++it;
        }
    }
}

std::atomic<uint32_t> camsim::eventStallMs{0};

// The simulator's device threads share the host's processors and may not be scheduled when
// the camera's clock says an answer is due; a camera's PENDING_ACKs come on time whatever the
// host is doing, so the ones owed by now go out whenever the host handles events.
void libusb_context::sendOverdueAcknowledges() {
    std::lock_guard<std::mutex> lock(handlesMutex_);
    for (libusb_device_handle* h : handles_) {
        if (h->dev && h->dev->usb) h->dev->usb->sendOverdueAcknowledges();
    }
}

int libusb_context::handleEvents(const struct timeval* tv, int* completed) {
    // Runs before m_ is taken, so acknowledges go out even when another thread is already handling
    // events.
    sendOverdueAcknowledges();
    // A null tv waits up to 60 seconds; tv {1, 500000} gives a limit 1.5 s from now.
    auto limit = Clock::now() + (tv ? std::chrono::seconds(tv->tv_sec) +
                                          std::chrono::microseconds(tv->tv_usec)
                                    : std::chrono::microseconds(60 * 1000000LL));
    std::unique_lock<std::mutex> lock(m_);
    if (handlerActive_ && handlerThread_ == std::this_thread::get_id()) {
        return LIBUSB_ERROR_BUSY;  // called from inside a callback, as libusb answers
    }
    if (handlerActive_) {
        // Another thread handles events: wait until it finished a round (which may have
        // completed our transfer), as libusb's event waiters do.
        unsigned long round = rounds_;
        ++waiters_;
        // Ends on a new round, on the handler leaving, on the caller's completed flag, or at the
        // limit; every case returns 0, a time-out included.
        cv_.wait_until(lock, limit, [&] {
            return rounds_ != round || !handlerActive_ || (completed && __atomic_load_n(completed, __ATOMIC_ACQUIRE));
        });
        --waiters_;
        return 0;
    }
    // From here this thread owns the round until handlerActive_ is cleared at the end.
    handlerActive_ = true;
    handlerThread_ = std::this_thread::get_id();
    std::vector<Transfer*> expired;
    for (;;) {
        if (completed && __atomic_load_n(completed, __ATOMIC_ACQUIRE)) break;
        // A round ends as soon as there is anything to deliver or an interrupt; otherwise it
        // sleeps until the nearest deadline or the limit.
        if (doneHead_ || !hotplugNotes_.empty() || interrupted_) break;
        expireTimeouts(expired);
        if (!expired.empty()) break;
        auto wake = limit;
        // Example: with the limit 2 s away and a transfer due in 300 ms, the handler wakes after
        // 300 ms and expires that transfer.
        for (Transfer* t : timed_) wake = std::min(wake, t->deadline);
        handlerSleeping_ = true;
        handlerWake_ = wake;
        cv_.wait_until(lock, wake);
        handlerSleeping_ = false;
        // Past the limit with nothing queued, due transfers are collected once more and the round
        // ends even if none are.
        if (Clock::now() >= limit && !doneHead_ && hotplugNotes_.empty()) {
            expireTimeouts(expired);
            break;
        }
    }
    interrupted_ = false;
    if (!expired.empty()) {
        // m_ is dropped while owners expire their transfers; anything they queue with
        // enqueueCompletion is taken below, as doneHead_ is read after relocking.
        lock.unlock();
        for (Transfer* t : expired) {
            if (t->owner) t->owner->expire(t);
        }
        lock.lock();
    }
    // Takes the whole queue; completions arriving during delivery start a new queue for the next
    // round.
    Transfer* done = doneHead_;
    doneHead_ = doneTail_ = nullptr;
    std::vector<HotplugNote> notes;  // stays unallocated unless a device came or went
    if (!hotplugNotes_.empty()) notes.swap(hotplugNotes_);
    lock.unlock();
    // The injected stall applies only to a round that has completions to deliver, and that round
    // consumes it.
    if (done) {
        if (uint32_t stall = camsim::eventStallMs.exchange(0))
            std::this_thread::sleep_for(std::chrono::milliseconds(stall));
    }
    camsim::eventGate.enter();

    // Hotplug callbacks run before completions; each note's device reference is dropped once its
    // callbacks have returned.
    for (auto& note : notes) {
        runHotplug(note.dev, note.event);
        libusb_unref_device(note.dev);
    }
    while (done) {
        Transfer* next = done->doneNext;
        libusb_transfer* pub = done->pub();
        done->submitted = false;
        usbfs::release(done);
        if ((pub->flags & LIBUSB_TRANSFER_SHORT_NOT_OK) && pub->status == LIBUSB_TRANSFER_COMPLETED &&
            pub->actual_length < pub->length) {
            pub->status = LIBUSB_TRANSFER_ERROR;
        }
        // Read before the callback runs, so changes the callback makes to pub->flags do not alter
        // whether it is freed.
        const bool freeIt = pub->flags & LIBUSB_TRANSFER_FREE_TRANSFER;
        if (pub->callback) pub->callback(pub);
        if (freeIt) Transfer::release(pub);
        done = next;
    }

    lock.lock();
    // Ends the round: waiters blocked at the top of handleEvents see rounds_ change and return.
    handlerActive_ = false;
    handlerThread_ = std::thread::id();
    ++rounds_;
    if (waiters_) cv_.notify_all();
    return 0;
}

bool libusb_context::matches(const Hotplug& h, libusb_device* dev, libusb_hotplug_event event) const {
    // A field set to LIBUSB_HOTPLUG_MATCH_ANY matches any value; a device whose descriptor cannot
    // be read matches nothing.
    if (!(h.events & event)) return false;
    libusb_device_descriptor d;
    if (libusb_get_device_descriptor(dev, &d) != 0) return false;
    if (h.vendorId != LIBUSB_HOTPLUG_MATCH_ANY && h.vendorId != d.idVendor) return false;
    if (h.productId != LIBUSB_HOTPLUG_MATCH_ANY && h.productId != d.idProduct) return false;
    if (h.devClass != LIBUSB_HOTPLUG_MATCH_ANY && h.devClass != d.bDeviceClass) return false;
    return true;
}

void libusb_context::runHotplug(libusb_device* dev, libusb_hotplug_event event) {
    std::vector<Hotplug> targets;
    {
        std::lock_guard<std::mutex> lock(hotplugMutex_);
        for (const Hotplug& h : hotplugs_) {
            if (h.armed && matches(h, dev, event)) targets.push_back(h);
        }
    }
    for (const Hotplug& h : targets) {
        {
            std::lock_guard<std::mutex> lock(hotplugMutex_);
            auto it = std::find_if(hotplugs_.begin(), hotplugs_.end(),
                                   [&](const Hotplug& x) { return x.handle == h.handle; });
            if (it == hotplugs_.end() || !it->armed) continue;  // deregistered meanwhile
        }
        // A callback returning nonzero is deregistered, as in libusb.
        if (h.cb(this, dev, event, h.userData)) deregisterHotplug(h.handle);
    }
}

int libusb_context::registerHotplug(int events, int flags, int vendorId, int productId, int devClass,
                                    libusb_hotplug_callback_fn cb, void* userData,
                                    libusb_hotplug_callback_handle* handle) {
    // The real handle is assigned under the lock; numbering starts at 1 and only increases.
    Hotplug h{0, events, vendorId, productId, devClass, cb, userData, true};
    {
        std::lock_guard<std::mutex> lock(hotplugMutex_);
        h.handle = nextHotplug_++;
        hotplugs_.push_back(h);
    }
    if (handle) *handle = h.handle;
    // With ENUMERATE, ARRIVED is reported for devices already present before this returns,
    // stopping once the callback is no longer registered.
    if ((flags & LIBUSB_HOTPLUG_ENUMERATE) && (events & LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)) {
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(this, &list);
        for (ssize_t i = 0; i < n; ++i) {
            {
                std::lock_guard<std::mutex> lock(hotplugMutex_);
                auto it = std::find_if(hotplugs_.begin(), hotplugs_.end(),
                                       [&](const Hotplug& x) { return x.handle == h.handle; });
                if (it == hotplugs_.end() || !it->armed) break;
            }
            if (matches(h, list[i], LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) &&
                cb(this, list[i], LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, userData)) {
                deregisterHotplug(h.handle);
            }
        }
        if (n >= 0) libusb_free_device_list(list, 1);
    }
    return LIBUSB_SUCCESS;
}

void libusb_context::deregisterHotplug(libusb_hotplug_callback_handle handle) {
    std::lock_guard<std::mutex> lock(hotplugMutex_);
    hotplugs_.erase(std::remove_if(hotplugs_.begin(), hotplugs_.end(),
                                   [&](const Hotplug& h) { return h.handle == handle; }),
                    hotplugs_.end());
}

void* libusb_context::hotplugUserData(libusb_hotplug_callback_handle handle) {
    std::lock_guard<std::mutex> lock(hotplugMutex_);
    for (const Hotplug& h : hotplugs_) {
        if (h.handle == handle) return h.userData;
    }
    return nullptr;
}

libusb_device* libusb_context::wrap(const std::shared_ptr<camsim::UsbDevice>& usb) {
    std::lock_guard<std::mutex> lock(devicesMutex_);
    // Devices are matched by the UsbDevice they share, so a second wrap returns the same pointer
    // with one more reference.
    for (libusb_device* d : devices_) {
        if (d->usb == usb) {
            libusb_ref_device(d);
            return d;
        }
    }
    auto* d = new libusb_device();
    d->usb = usb;
    d->ctx = this;
    devices_.push_back(d);  // the list's reference
    libusb_ref_device(d);   // the caller's
    return d;
}

void libusb_context::deviceEvent(const std::shared_ptr<camsim::UsbDevice>& usb, libusb_hotplug_event event) {
    libusb_device* dev = wrap(usb);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT) {
        // A departing device leaves the list now; the reference taken by wrap above travels with
        // the note.
        std::lock_guard<std::mutex> lock(devicesMutex_);
        auto it = std::find(devices_.begin(), devices_.end(), dev);
        if (it != devices_.end()) {
            devices_.erase(it);
            libusb_unref_device(dev);  // the list's reference; the caller's remains
        }
    }
    bool wanted;
    {
        std::lock_guard<std::mutex> lock(hotplugMutex_);
        wanted = !hotplugs_.empty();
    }
    // With no callbacks registered, no note is queued and wrap's reference is dropped at once.
    if (!wanted) {
        libusb_unref_device(dev);
        return;
    }
    std::lock_guard<std::mutex> lock(m_);
    hotplugNotes_.push_back({dev, event});  // keeps the reference until delivered
    cv_.notify_all();
}

void libusb_context::addHandle(libusb_device_handle* h) {
    std::lock_guard<std::mutex> lock(handlesMutex_);
    handles_.push_back(h);
}

void libusb_context::retireHandle(libusb_device_handle* h) {
    {
        std::lock_guard<std::mutex> lock(m_);
        // Rebuilds the completion queue without h's transfers: A(h), B, C(h) leave B as both head
        // and tail.
        Transfer* kept = nullptr;
        doneTail_ = nullptr;
        for (Transfer* t = doneHead_; t;) {
            Transfer* next = t->doneNext;
            if (t->pub()->dev_handle == h) {
                t->submitted = false;
                usbfs::release(t);
            } else {
                (doneTail_ ? doneTail_->doneNext : kept) = t;
                doneTail_ = t;
            }
            t = next;
        }
        if (doneTail_) doneTail_->doneNext = nullptr;
        doneHead_ = kept;
    }
    std::lock_guard<std::mutex> lock(handlesMutex_);
    handles_.erase(std::remove(handles_.begin(), handles_.end(), h), handles_.end());
    // The handle stays allocated until the destructor deletes it.
    retired_.push_back(h);
}
