// The device side of the event interface: a thread that collects the camera's events
// (and events injected by tests) and, while EI Control is on, sends each as one U3VE
// packet on the event endpoint.
#pragma once

#include <atomic>
#include <cstdint>

#include "InterfaceThread.h"

namespace camsim {

class CameraModel;
class CameraSlot;
class InEndpoint;
class RegisterSpace;

constexpr uint16_t kTestEventId = 0x4FFF;  // answer to a write of Event Test Control

class EventChannel {
public:
    EventChannel(CameraSlot& slot, RegisterSpace& registers, CameraModel& model, InEndpoint& endpoint);
    ~EventChannel();
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    void start();
    void stop() { thread_.stop(); }
    pid_t threadId() const { return thread_.threadId(); }
    void eventControlChanged(bool enabled) { thread_.controlChanged(enabled); }
    void requestTestEvent();

private:
    void run();

    CameraSlot& slot_;
    RegisterSpace& registers_;
    CameraModel& model_;
    InEndpoint& endpoint_;

    std::atomic<bool> testEvent_{false};
    uint16_t requestId_ = 0;
    InterfaceThread thread_;  // last: stopped before the members it uses go
};

}  // namespace camsim
