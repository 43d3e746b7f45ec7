/*
 * Emulates a camera's GenCP control channel. post takes a command written by the host and either
 * executes and acknowledges it at once on the caller's thread, or queues it for the control thread
 * that start launches and run drains in order. Acknowledges, PENDING_ACKs and BUSY answers all go
 * out through the acks endpoint, while the slot injects dropped, delayed or held acknowledges and
 * altered statuses or lengths. m_ guards the queue, executing_ (one command handled at a time) and
 * the busy state shared with sendOverduePending.
 */
#include "ControlChannel.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "CameraModel.h"
#include "CameraSlot.h"
#include "InEndpoint.h"
#include "RegisterSpace.h"
#include "WirePackets.h"
#include "camsim.h"

namespace camsim {
namespace {

constexpr uint32_t kPendingIntervalMs = 50;  // well inside a host's 100 ms ack time-out
constexpr uint16_t kPendingTimeoutMs = 100;
// A camera keeps the time-out its PENDING_ACKs announce whatever the host computer is doing.
// This thread shares the host's processors, so it runs round-robin real-time (below the
// priority a host's event thread takes) where the process may; else it is an ordinary thread
// and a host that starves it for more than the time-out sees a late acknowledge.
constexpr int kControlThreadPriority = 20;

// Builds an acknowledge: a GenCP header with the given status, ack id and request id, followed by
// scdLength bytes of scd.
std::vector<uint8_t> ackBytes(uint16_t status, uint16_t commandId, uint16_t requestId,
                              const uint8_t* scd, size_t scdLength) {
    std::vector<uint8_t> out(sizeof(GenCpHeader) + scdLength);
    GenCpHeader h{kControlPrefix, status, commandId, uint16_t(scdLength), requestId};
    std::memcpy(out.data(), &h, sizeof h);
    if (scdLength) std::memcpy(out.data() + sizeof h, scd, scdLength);
    return out;
}

}  // namespace

ControlChannel::ControlChannel(CameraSlot& slot, RegisterSpace& registers, CameraModel& model,
                               InEndpoint& acks)
    : slot_(slot), registers_(registers), model_(model), acks_(acks) {}

ControlChannel::~ControlChannel() { stop(); }

void ControlChannel::start() {
    // The scheduling change is tried once on the new thread and its result ignored, leaving an
    // ordinary thread where real-time is refused.
    const auto realTime = [] {
        sched_param param{};
        param.sched_priority = kControlThreadPriority;
        pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    };
    thread_.start("camsim control", realTime, [this] { run(); });
}

void ControlChannel::stop() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
        cv_.notify_all();
    }
    // Wakes the acks endpoint too, since the control thread may be inside a write there rather
    // than waiting on cv_.
    acks_.wake();
    thread_.join();
}

void ControlChannel::post(const uint8_t* data, size_t length) {
    {
        std::lock_guard<std::mutex> lock(m_);
        // The caller executes the command itself only when nothing else is executing or queued, so
        // commands keep their order.
        if (stop_ || executing_ || !queue_.empty()) {
            Job job;
            job.command.assign(data, data + length);
            queue_.push_back(std::move(job));
            cv_.notify_all();
            return;
        }
        executing_ = true;
    }
    Job job;
    job.command.assign(data, data + length);
    job.reply = execute(job.command);
    job.executed = true;
    bool done = !job.reply.send;
    // The inline path acknowledges only when there is no busy time, no delay, no PENDING_ACKs and
    // no hold, and the endpoint takes the reply without blocking; otherwise the job, already
    // executed and planned, goes to the control thread.
    if (!done && job.reply.busyMs == 0 && slot_.ackDelayMs.load() == 0) {
        job.plan = slot_.takePendingAcks();
        job.planned = true;
        // A held acknowledge waits on the channel's thread, not on the host's.
        done = job.plan.pending == 0 && !slot_.hold.armedFor(CAMSIM_HOLD_ACK) && acks_.tryWrite(job.reply.bytes.data(), job.reply.bytes.size());
    }
    std::lock_guard<std::mutex> lock(m_);
    // Commands that came meanwhile wait behind this reply.
    if (!done) queue_.push_front(std::move(job));
    executing_ = false;
    if (!queue_.empty()) cv_.notify_all();
}

bool ControlChannel::sleepFor(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_);
    return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_.load(); });
}

bool ControlChannel::sendPending(uint16_t requestId, uint16_t timeoutMs) {
    PendingAck p{};
    // A PENDING_ACK carries the request id being answered and a 4-byte payload with the time-out
    // the host should now allow.
    p.header = {kControlPrefix, kGenCpSuccess, kPendingAck, 4, requestId};
    p.timeoutMs = timeoutMs;
    return acks_.write(reinterpret_cast<const uint8_t*>(&p), sizeof p, stop_);
}

void ControlChannel::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_);
            // Waits while post executes inline, so a queued command never runs beside it.
            cv_.wait(lock, [&] { return stop_ || (!executing_ && !queue_.empty()); });
            if (stop_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            executing_ = true;
        }
        bool go = true;
        // A job from post's inline path is already executed and perhaps planned; only the
        // remaining steps run here.
        if (!job.executed) job.reply = execute(job.command);
        if (job.reply.send && !job.planned) {
            // The injected delay comes before the PENDING_ACK plan is taken, and a stop during it
            // ends the thread.
            if (uint32_t delay = slot_.ackDelayMs.load()) go = sleepFor(delay);
            job.plan = slot_.takePendingAcks();
        }
        if (go && job.reply.send) go = answer(job.reply, job.plan);
        std::lock_guard<std::mutex> lock(m_);
        executing_ = false;
        if (!go) return;
    }
}

bool ControlChannel::answer(const Reply& reply, const PendingAckPlan& plan) {
    const uint16_t requestId = reinterpret_cast<const GenCpHeader*>(reply.bytes.data())->requestId;
    for (uint32_t i = 0; i < plan.pending; ++i) {
        // A PENDING_ACK that cannot be written ends the series, but the final acknowledge is still
        // attempted.
        if (!sendPending(requestId, plan.timeoutMs)) break;
        if (!sleepFor(plan.intervalMs)) return false;
    }
    // A slow write (user set save/load): PENDING_ACK until it is done; commands
    // that arrive meanwhile are answered BUSY.
    if (reply.busyMs) {
        const auto busyEnd = Clock::now() + std::chrono::milliseconds(reply.busyMs);
        {
            std::lock_guard<std::mutex> lock(m_);
            answeringBusy_ = true;
            busyRequestId_ = requestId;
            // Due at once, so the first PENDING_ACK goes out immediately; with busyMs 300 and a 50
            // ms interval, about six go out before the final acknowledge.
            nextPendingDue_ = Clock::now();
        }
        bool go = true;
        while (go && Clock::now() < busyEnd) {
            go = sendPendingWhenDue();
            Clock::time_point due;
            {
                std::lock_guard<std::mutex> lock(m_);
                due = nextPendingDue_;
            }
            // Between PENDING_ACKs the thread answers queued commands BUSY, waking no later than
            // the next due time or the busy end.
            if (go) answerBusyWhileWaiting(std::min(due, busyEnd));
            // An injected sender stall delays the loop; meanwhile sendOverduePending may send the
            // PENDING_ACKs that fall due.
            if (const uint32_t stall = slot_.senderStallMs.exchange(0)) go = go && sleepFor(stall);
            if (stop_) go = false;
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            answeringBusy_ = false;
        }
        if (stop_) return false;
    }
    slot_.hold.pass(CAMSIM_HOLD_ACK);
    acks_.write(reply.bytes.data(), reply.bytes.size(), stop_);
    return true;
}

bool ControlChannel::sendPendingWhenDue() {
    {
        // nextPendingDue_ is shared with sendOverduePending, so whichever runs first sends the due
        // PENDING_ACK and moves the due time 50 ms on.
        std::lock_guard<std::mutex> lock(m_);
        const auto now = Clock::now();
        if (now < nextPendingDue_) return true;  // the event handler sent it meanwhile
        nextPendingDue_ = now + std::chrono::milliseconds(kPendingIntervalMs);
    }
    return sendPending(busyRequestId_, kPendingTimeoutMs);
}

void ControlChannel::sendOverduePending() {
    std::lock_guard<std::mutex> lock(m_);
    const auto now = Clock::now();
    // Acts only during a busy answer and never blocks: a full endpoint leaves the due time
    // unchanged for the next try.
    if (!answeringBusy_ || now < nextPendingDue_) return;
    PendingAck p{};
    p.header = {kControlPrefix, kGenCpSuccess, kPendingAck, 4, busyRequestId_};
    p.timeoutMs = kPendingTimeoutMs;
    // Under the lock, so that it cannot follow the final acknowledge.
    if (acks_.tryWrite(reinterpret_cast<const uint8_t*>(&p), sizeof p))
        nextPendingDue_ = now + std::chrono::milliseconds(kPendingIntervalMs);
}

void ControlChannel::answerBusyWhileWaiting(Clock::time_point end) {
    for (;;) {
        std::vector<uint8_t> command;
        {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait_until(lock, end, [&] { return stop_ || !queue_.empty(); });
            if (stop_ || queue_.empty()) return;
            command = std::move(queue_.front().command);
            queue_.pop_front();
        }
        // Short or non-GenCP commands are dropped unanswered; GenCP ones are counted, and those
        // asking for an acknowledge get BUSY with an ack id one above the command id.
        if (command.size() < sizeof(GenCpHeader)) continue;
        GenCpHeader h;
        std::memcpy(&h, command.data(), sizeof h);
        if (h.prefix != kControlPrefix) continue;
        slot_.commandCount++;
        if (!(h.flagsOrStatus & kFlagRequestAck)) continue;
        auto ack = ackBytes(kGenCpBusy, uint16_t(h.commandId + 1), h.requestId, nullptr, 0);
        acks_.write(ack.data(), ack.size(), stop_);
    }
}

ControlChannel::Reply ControlChannel::execute(const std::vector<uint8_t>& command) {
    Reply reply;
    // Too short or not GenCP: an empty reply with send false, so nothing is answered.
    if (command.size() < sizeof(GenCpHeader)) return reply;
    GenCpHeader h;
    std::memcpy(&h, command.data(), sizeof h);
    if (h.prefix != kControlPrefix) return reply;  // not GenCP: nobody to answer
    slot_.commandCount++;

    const bool wantAck = h.flagsOrStatus & kFlagRequestAck;
    const bool headerOk = command.size() == sizeof(GenCpHeader) + h.scdLength;
    if (h.commandId == kReadMemCmd) {
        ReadMemCommand c;
        uint16_t status = kGenCpSuccess;
        std::vector<uint8_t> data;
        // A read takes a 12-byte SCD; a request longer than the largest acknowledge payload is
        // refused as an invalid parameter.
        if (!headerOk || h.scdLength != 12) {
            status = kGenCpInvalidHeader;
        } else {
            std::memcpy(&c, command.data(), sizeof c);
            slot_.noteRead(c.address, c.length);
            if (c.length > kMaxAckLength - sizeof(GenCpHeader)) {
                status = kGenCpInvalidParameter;
            } else if (uint16_t forced = slot_.statusOverride(c.address, c.length)) {
                status = forced;
            } else {
                data.resize(c.length);
                status = registers_.read(c.address, data.data(), c.length);
                if (status == kGenCpSuccess) slot_.applyValueOverrides(c.address, data.data(), c.length);
            }
            if (status != kGenCpSuccess) data.clear();
        }
        if (status == kGenCpSuccess) {
            int32_t delta = slot_.takeAckLengthDelta();
            // An injected length delta pads the data with 0xEE bytes or trims it, never below
            // zero: a delta of -10 on 4 bytes leaves none.
            if (delta > 0) data.resize(data.size() + size_t(delta), 0xEE);
            if (delta < 0) data.resize(data.size() - std::min<size_t>(data.size(), size_t(-delta)));
        }
        reply.bytes = ackBytes(status, kReadMemAck, h.requestId, data.data(), data.size());
    } else if (h.commandId == kWriteMemCmd) {
        uint16_t status = kGenCpSuccess;
        uint16_t written = 0;
        if (!headerOk || h.scdLength < 8) {
            status = kGenCpInvalidHeader;
        } else {
            WriteMemCommandHead c;
            std::memcpy(&c, command.data(), sizeof c);
            const uint8_t* data = command.data() + sizeof c;
            // The 8 bytes of the SCD head come before the data, so an SCD of 12 writes 4 bytes.
            const uint32_t length = h.scdLength - 8u;
            if (uint16_t forced = slot_.statusOverride(c.address, length)) {
                status = forced;
            } else {
                // The busy time is computed before the write and dropped when the write fails, so
                // only an accepted write is answered with PENDING_ACKs.
                reply.busyMs = model_.busyMillisecondsForWrite(c.address, data, length);
                status = registers_.write(c.address, data, length);
                if (status != kGenCpSuccess) reply.busyMs = 0;
            }
            slot_.noteWrite(c.address, data, length, status == kGenCpSuccess);
            if (status == kGenCpSuccess) written = uint16_t(length);
        }
        // The SCD reports the bytes written in its last two bytes, low byte first: 260 gives {0,
        // 0, 4, 1}.
        uint8_t scd[4] = {0, 0, uint8_t(written), uint8_t(written >> 8)};
        reply.bytes = ackBytes(status, kWriteMemAck, h.requestId, scd, sizeof scd);
    } else {
        // Any other command gets NOT_IMPLEMENTED with an ack id one above the command id.
        reply.bytes = ackBytes(kGenCpNotImplemented, uint16_t(h.commandId + 1), h.requestId, nullptr, 0);
    }
    if (slot_.takeDropAck()) return reply;  // executed, but the acknowledge is lost
    // The reply is sent only when the host set the request-acknowledge flag.
    reply.send = wantAck;
    return reply;
}

}  // namespace camsim
