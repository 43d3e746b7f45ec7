// The acquisition state machine: started, stopped and aborted by the acquisition
// command register, it decides when the next frame is due (free run at the frame
// rate, or after a software or line trigger), counts frames for the single- and
// multi-frame modes, keeps frames in the image buffer when that is on, and raises the
// acquisition, trigger and exposure events.
#pragma once

#include <cstdint>
#include <deque>

#include "CameraSettings.h"
#include "EventQueue.h"

namespace camsim {

// Values written to the acquisition command register.
enum AcquisitionCommand : uint32_t {
    kCommandAbort = 0, kCommandStop = 1, kCommandStart = 8, kCommandStartMulti = 9, kCommandImageBufferRead = 10,
};

constexpr uint32_t kImageBufferCapacity = 32;

class Acquisition {
public:
    Acquisition(const CameraSettings& settings, EventQueue& events, int32_t maxFrameRateRaw);

    void start(uint32_t command, uint64_t nowNs);
    void stop(uint64_t nowNs);
    void abort(uint64_t nowNs);
    void readImageBuffer();
    // Power cycle: stopped, image buffer empty, frame ids from 0 again.
    void reset();
    bool active() const { return active_; }
    // Waiting for a trigger (for the FrameTriggerWait line source).
    bool waitingForTrigger() const;
    uint32_t bufferedFrames() const { return uint32_t(buffered_.size()); }
    // The id the next frame sent will carry.
    uint64_t nextFrameId() const { return readout_.empty() ? frameId_ : readout_.front(); }
    // Free-run frames whose time passed while the camera was still busy with an earlier
    // one (a reader slower than the frame rate), since power-up.
    uint64_t missedFrames() const { return missed_; }

    void softwareTrigger(uint64_t nowNs);
    // A level change on an input line, after the line inverter.
    void lineEdge(uint32_t line, bool rising, uint64_t nowNs);

    // *frameId (when given) is the id of the frame due: its block id on the stream.
    bool takeDueFrame(uint64_t nowNs, uint64_t* waitNs, uint64_t* frameId);

    // Frame period of free run in ns.
    uint64_t framePeriodNs() const;

private:
    void trigger(uint64_t nowNs, uint64_t exposureNs);
    uint64_t frameTaken(uint64_t nowNs);

    const CameraSettings& settings_;
    EventQueue& events_;
    const int32_t maxFrameRateRaw_;
    bool active_ = false;
    uint32_t framesLeft_ = 0;           // 0: until stopped
    uint64_t nextFrameNs_ = 0;          // free run
    std::deque<uint64_t> triggered_;    // due times of triggered frames
    bool widthExposureOpen_ = false;    // trigger-width exposure in progress
    uint64_t widthStartNs_ = 0;
    std::deque<uint64_t> buffered_;     // ids of the frames kept in the image buffer
    std::deque<uint64_t> readout_;      // ids of the buffered frames being read out
    // Frames taken since power-up, counted from 0. A frame's id is its block id on the
    // stream and the FrameID of its events; a frame the device drops (stream interface
    // off, image buffer full) leaves a gap in the block ids, as on a real camera.
    uint64_t frameId_ = 0;
    uint64_t missed_ = 0;
};

}  // namespace camsim
