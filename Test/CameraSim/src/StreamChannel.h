// The device side of the stream interface: a thread that asks the camera model for
// due frames and, while SI Control is on, sends each as a leader, the payload cut as
// the SIRM transfer registers say, and a trailer, on the stream endpoint.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "CameraModel.h"
#include "InterfaceThread.h"

namespace camsim {

class CameraSlot;
class InEndpoint;
class RegisterSpace;

class StreamChannel {
public:
    StreamChannel(CameraSlot& slot, RegisterSpace& registers, CameraModel& model, InEndpoint& endpoint);
    ~StreamChannel();
    StreamChannel(const StreamChannel&) = delete;
    StreamChannel& operator=(const StreamChannel&) = delete;

    void start();
    void stop() { thread_.stop(); }
    pid_t threadId() const { return thread_.threadId(); }
    // SI Control changed.
    void streamControlChanged(bool enabled) { thread_.controlChanged(enabled); }
    // A register write, reset or outside stimulus may have made a frame due.
    void wake() { thread_.wake(); }

private:
    void run();
    void sendFrame(uint64_t blockId);
    bool send(const uint8_t* data, size_t length);  // paced by the link rate
    void holdForUnplug();

    CameraSlot& slot_;
    RegisterSpace& registers_;
    CameraModel& model_;
    InEndpoint& endpoint_;

    ImageCache image_;                 // sent from straight into the host's transfers
    std::vector<uint8_t> extraBytes_;  // the bytes a long-payload fault appends
    double linkRate_ = 0;
    bool frameCounted_ = false;        // the current frame has put its first transfer out
    std::chrono::steady_clock::time_point linkFree_;
    InterfaceThread thread_;           // last: stopped before the members it uses go
};

}  // namespace camsim
