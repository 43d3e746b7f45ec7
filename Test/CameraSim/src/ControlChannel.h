// The device side of the GenCP control channel: takes commands that arrive on the
// control OUT endpoint, runs them against the register space one at a time, and
// answers on the control IN endpoint (with PENDING_ACK while a slow write runs, and
// with the faults that tests switch on).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "CameraSlot.h"
#include "CameraThread.h"

namespace camsim {

class CameraModel;
class CameraSlot;
class InEndpoint;
class RegisterSpace;

class ControlChannel {
public:
    ControlChannel(CameraSlot& slot, RegisterSpace& registers, CameraModel& model, InEndpoint& acks);
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

    void start();
    void stop();
    pid_t threadId() const { return thread_.id(); }
    // A command transfer arrived (the bytes are copied). An idle channel answers it on
    // the sender's thread when the acknowledge can go out at once; a real device answers
    // in microseconds, and a thread hand-off here would be what benchmarks measure.
    void post(const uint8_t* data, size_t length);
    // Called where the host handles events: a PENDING_ACK that the camera owes by its own
    // clock goes out now, also when this channel's thread has not been scheduled for it
    // (a real camera does not share the host's processors). Never blocks.
    void sendOverduePending();

private:
    using Clock = std::chrono::steady_clock;
    struct Reply {
        bool send = false;
        std::vector<uint8_t> bytes;
        uint32_t busyMs = 0;
    };
    // A command, or (executed on the sender's thread) the reply still to be sent.
    struct Job {
        std::vector<uint8_t> command;
        bool executed = false;
        Reply reply;
        bool planned = false;  // the acknowledge delay is over and `plan` taken
        PendingAckPlan plan;
    };
    void run();
    bool answer(const Reply& reply, const PendingAckPlan& plan);  // false when stopping
    Reply execute(const std::vector<uint8_t>& command);
    void answerBusyWhileWaiting(Clock::time_point end);
    bool sendPendingWhenDue();  // false when stopping
    bool sendPending(uint16_t requestId, uint16_t timeoutMs);
    bool sleepFor(uint32_t ms);  // false when stopping

    CameraSlot& slot_;
    RegisterSpace& registers_;
    CameraModel& model_;
    InEndpoint& acks_;

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    bool executing_ = false;  // a command runs (on the thread or a sender's)
    // While a slow write runs: the request it answers and when its next PENDING_ACK is due.
    bool answeringBusy_ = false;
    uint16_t busyRequestId_ = 0;
    Clock::time_point nextPendingDue_;
    std::atomic<bool> stop_{false};
    CameraThread thread_;
};

}  // namespace camsim
