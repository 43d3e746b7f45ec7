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
    uint32_t bufferedFrames() const { return buffered_; }

    void softwareTrigger(uint64_t nowNs);
    // A level change on an input line, after the line inverter.
    void lineEdge(uint32_t line, bool rising, uint64_t nowNs);

    bool takeDueFrame(uint64_t nowNs, uint64_t* waitNs);

    // Frame period of free run in ns.
    uint64_t framePeriodNs() const;

private:
    void trigger(uint64_t nowNs, uint64_t exposureNs);
    void frameTaken(uint64_t nowNs);

    const CameraSettings& settings_;
    EventQueue& events_;
    const int32_t maxFrameRateRaw_;
    bool active_ = false;
    uint32_t framesLeft_ = 0;           // 0: until stopped
    uint64_t nextFrameNs_ = 0;          // free run
    std::deque<uint64_t> triggered_;    // due times of triggered frames
    bool widthExposureOpen_ = false;    // trigger-width exposure in progress
    uint64_t widthStartNs_ = 0;
    uint32_t buffered_ = 0;
    uint32_t readout_ = 0;
    // Frames taken since power-up, counted from 0 like the stream's block ids (the two
    // part when the device drops a frame that finds its stream interface off).
    uint64_t frameId_ = 0;
};

}  // namespace camsim
