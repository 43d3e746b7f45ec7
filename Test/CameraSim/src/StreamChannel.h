// The device side of the stream interface: a thread that asks the camera model for
// due frames and, while SI Control is on, sends each as a leader, the payload cut as
// the SIRM transfer registers say, and a trailer, on the stream endpoint.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "CameraModel.h"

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
    void stop();
    // SI Control changed.
    void streamControlChanged(bool enabled);
    // A register write, reset or outside stimulus may have made a frame due.
    void wake();

private:
    void run();
    void sendFrame(uint64_t blockId);
    bool send(const uint8_t* data, size_t length);  // paced by the link rate
    void holdForUnplug();

    CameraSlot& slot_;
    RegisterSpace& registers_;
    CameraModel& model_;
    InEndpoint& endpoint_;

    std::mutex m_;
    std::condition_variable cv_;
    bool woken_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> abortFrame_{false};  // SI Control off or stopping: drop the frame
    ImageCache image_;                 // sent from straight into the host's transfers
    std::vector<uint8_t> extraBytes_;  // the bytes a long-payload fault appends
    double linkRate_ = 0;
    std::chrono::steady_clock::time_point linkFree_;
    std::thread thread_;
};

}  // namespace camsim
