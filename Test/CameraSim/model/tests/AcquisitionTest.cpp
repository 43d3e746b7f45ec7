// Acquisition: when frames are due in free run, single and multi-frame mode, after
// software and line triggers, with the image buffer, and which events that raises.
// Times are passed in explicitly, far enough apart that a loaded machine cannot blur them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "EventQueue.h"
#include "ModelTestSupport.h"
#include "MonotonicClock.h"

namespace camsim {
namespace {

using test::write32;
using test::writeValue;

// Times are monotonic nanoseconds, so one millisecond is 1,000,000.
constexpr uint64_t kMs = 1000000, kSecond = 1000 * kMs;

uint64_t now() { return monotonicNs(); }

// Counts the frames due at one instant. limit ends the loop if the model keeps answering true, and
// wait only receives the value.
uint32_t framesDueBy(CameraModel& camera, uint64_t at, uint32_t limit = 100) {
    uint32_t frames = 0;
    uint64_t wait = 0;
    while (frames < limit && camera.takeDueFrame(at, &wait)) ++frames;
    return frames;
}

// The tests use these command values: 8 starts, 1 stops, 9 starts multi-frame, and 10 reads the
// image buffer out. An ASSERT inside this void helper returns from the helper only, not from the
// test.
void start(CameraModel& camera, uint32_t command = 8) {
    ASSERT_EQ(writeValue(camera, reg::kAcquisitionCommand, command), kGenCpSuccess);
}

// Free-run timing is checked from an anchor time T well after the start, where the next
// frame is due exactly one period after the one taken at T.
TEST(Acquisition, FreeRunsAtTheFrameRate) {
    CameraModel camera{CameraConfig{}};
    uint64_t wait = 0;
    EXPECT_FALSE(camera.takeDueFrame(now(), &wait)) << "not started";
    // While not acquiring, the model asks the caller to look again in one millisecond.
    EXPECT_EQ(wait, kMs);

    // The raw rate is in thousandths of a hertz, so 10000 means 10 Hz, a 100 ms period.
    ASSERT_EQ(writeValue(camera, reg::kAcquisitionFrameRate, 10000), kGenCpSuccess);   // 10 Hz
    start(camera);
    EXPECT_TRUE(camera.takeDueFrame(now(), &wait)) << "first frame at once";
    EXPECT_EQ(camera.missedFrames(), 0u);
    const uint64_t t = now() + 10 * kSecond;
    EXPECT_EQ(framesDueBy(camera, t), 1u) << "a reader that fell behind gets one frame, not a burst";
    const uint64_t missed = camera.missedFrames();
    EXPECT_GE(missed, 98u) << "the frames of about ten seconds but the one taken are counted as missed";
    EXPECT_LE(missed, 100u);
    EXPECT_FALSE(camera.takeDueFrame(t + 60 * kMs, &wait));
    // The frame taken at t makes the next one due at t + 100 ms, so at t + 60 ms the wait is 100 -
    // 60 = 40 ms.
    EXPECT_EQ(wait, 40 * kMs);
    EXPECT_TRUE(camera.takeDueFrame(t + 100 * kMs, &wait));
    EXPECT_TRUE(camera.takeDueFrame(t + 250 * kMs, &wait)) << "half a period late";
    EXPECT_TRUE(camera.takeDueFrame(t + 300 * kMs, &wait)) << "on its original time";
    EXPECT_EQ(camera.missedFrames(), missed) << "a late frame that is taken before the next one's time is no loss";
    // Between 300 ms and 735 ms, the slots at 400, 500, 600 and 700 ms passed. One frame is
    // delivered and the schedule moves on to 800 ms, which is why 740 ms gives nothing.
    EXPECT_TRUE(camera.takeDueFrame(t + 735 * kMs, &wait));
    EXPECT_EQ(camera.missedFrames(), missed + 3) << "the frame of 400 ms taken at 735 ms; 500, 600 and 700 ms missed";
    EXPECT_FALSE(camera.takeDueFrame(t + 740 * kMs, &wait)) << "no burst after the miss";

    start(camera, 1);   // stop
    EXPECT_EQ(framesDueBy(camera, t + 100 * kSecond), 0u);
}

TEST(Acquisition, FrameRateIsBoundedByTheConfiguredMaximum) {
    CameraConfig config;
    config.maxFrameRate = 100000;   // for benchmarks
    CameraModel camera(config);
    // 100000 Hz shows as 100000000 in the register's thousandths of a hertz, so one more is
    // refused.
    EXPECT_EQ(test::read32(camera, reg::kAcquisitionFrameRate + reg::kMax), 100000000u);
    EXPECT_EQ(writeValue(camera, reg::kAcquisitionFrameRate, 100000001), kGenCpInvalidParameter);
    // Without frame rate control the camera runs at its maximum: 10 us apart.
    ASSERT_EQ(write32(camera, reg::kAcquisitionFrameRate + reg::kMode, kModeNoSpecify), kGenCpSuccess);
    start(camera);
    const uint64_t t = now() + kSecond;
    // A period of 1/100000 s is 10000 ns. The frame at t is taken, t + 5000 is early, and t +
    // 10000 is due.
    EXPECT_EQ(framesDueBy(camera, t), 1u);
    EXPECT_FALSE(camera.takeDueFrame(t + 5000, nullptr));
    EXPECT_TRUE(camera.takeDueFrame(t + 10000, nullptr));
}

TEST(Acquisition, SingleAndMultiFrameModesEndByThemselves) {
    const struct {
        const char* what;
        uint32_t mode, command, frameCount, expected;
    } cases[] = {
        {"single frame", kAcqSingleFrame, 8, 5, 1},
        {"multi frame", kAcqMultiFrame, 8, 3, 3},
        {"start command 9 is multi frame", kAcqContinuous, 9, 4, 4},
    };
    // Each case gets a fresh camera. Polling once a second for 20 s gives any mode time to end,
    // and the per-poll limit of 100 would expose a runaway.
    for (const auto& c : cases) {
        CameraModel camera{CameraConfig{}};
        ASSERT_EQ(write32(camera, reg::kAcquisitionMode, c.mode), kGenCpSuccess);
        ASSERT_EQ(writeValue(camera, reg::kAcquisitionFrameCount, c.frameCount), kGenCpSuccess);
        start(camera, c.command);
        const uint64_t t0 = now();
        uint32_t frames = 0;
        for (int i = 0; i < 20; ++i) frames += framesDueBy(camera, t0 + i * kSecond);
        EXPECT_EQ(frames, c.expected) << c.what;
        // Ended: geometry is free again.
        EXPECT_EQ(write32(camera, reg::kImageSize + 0x38, 640), kGenCpSuccess) << c.what;
    }
}

TEST(Acquisition, SoftwareTriggerFramesFollowDelayExposureAndBurst) {
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(writeValue(camera, reg::kTriggerMode, 1), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kTriggerSource, kSourceSoftware), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kTriggerSoftware, 8), kGenCpSuccess);   // not acquiring: lost
    start(camera);
    // With trigger mode on, starting acquisition alone yields nothing for ten seconds.
    EXPECT_EQ(framesDueBy(camera, now() + 10 * kSecond), 0u) << "no frame without a trigger";

    // The frame is due once the trigger delay and the exposure have passed.
    ASSERT_EQ(writeValue(camera, reg::kExposureTime, 1000000), kGenCpSuccess);   // 1 s
    // Exposure is in microseconds, so 1000000 is 1 s. With the 2 s delay, the frame is due 3 s
    // after the trigger: at fired + 2 s the wait is at most the remaining 1 s, and by 4 s the
    // frame is there.
    ASSERT_EQ(writeValue(camera, reg::kTriggerDelay, 2000000), kGenCpSuccess);   // 2 s
    ASSERT_EQ(writeValue(camera, reg::kTriggerSoftware, 8), kGenCpSuccess);
    const uint64_t fired = now();
    uint64_t wait = 0;
    EXPECT_FALSE(camera.takeDueFrame(fired + 2 * kSecond, &wait));
    EXPECT_GT(wait, 0u);
    EXPECT_LE(wait, kSecond);
    EXPECT_EQ(framesDueBy(camera, fired + 4 * kSecond), 1u);

    // A burst trigger gives AcquisitionBurstFrameCount frames.
    ASSERT_EQ(writeValue(camera, reg::kTriggerDelay, 0), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kExposureTime, 100), kGenCpSuccess);
    // Trigger sequence 6 moves the selector to frame burst start. The selector reads back
    // unchanged after the refused write of 99.
    ASSERT_EQ(writeValue(camera, reg::kTriggerSequence, 6), kGenCpSuccess);
    EXPECT_EQ(write32(camera, reg::kTriggerSelector, 99), kGenCpInvalidParameter);
    EXPECT_EQ(test::read32(camera, reg::kTriggerSelector), uint32_t(kTriggerFrameBurstStart));
    // Each burst trigger gives three frames. With a 100 us exposure and no delay, all of them fall
    // due well before 100 s.
    ASSERT_EQ(writeValue(camera, reg::kTriggerAdditionalParameter, 3), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kTriggerSoftware, 8), kGenCpSuccess);
    EXPECT_EQ(framesDueBy(camera, now() + 100 * kSecond), 3u);
}

TEST(Acquisition, LineEdgesTriggerByActivationAndInverter) {
    const struct {
        const char* what;
        uint32_t activation;
        bool inverted;
        bool edge;   // raw level the line goes to
        uint32_t frames;
    } cases[] = {
        {"rising edge, rising activation", kActivationRising, false, true, 1},
        {"falling edge, rising activation", kActivationRising, false, false, 0},
        {"falling edge, falling activation", kActivationFalling, false, false, 1},
        {"inverted falling edge is rising", kActivationRising, true, false, 1},
        {"any edge", kActivationAny, false, false, 1},
    };
    for (const auto& c : cases) {
        CameraModel camera{CameraConfig{}};
        ASSERT_EQ(writeValue(camera, reg::kTriggerMode, 1), kGenCpSuccess);
        ASSERT_EQ(writeValue(camera, reg::kTriggerSource, kSourceLine0), kGenCpSuccess);
        ASSERT_EQ(write32(camera, reg::kTriggerActivation, c.activation), kGenCpSuccess);
        ASSERT_EQ(write32(camera, reg::kLineInverter + 0x10, c.inverted ? 1 : 0), kGenCpSuccess);
        start(camera);
        camera.lineEdge(2, c.edge);   // another line never triggers
        camera.lineEdge(0, c.edge);
        EXPECT_EQ(framesDueBy(camera, now() + 10 * kSecond), c.frames) << c.what;
    }
}

TEST(Acquisition, TriggerWidthExposesWhileTheLineIsActive) {
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(writeValue(camera, reg::kTriggerMode, 1), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kTriggerSource, kSourceLine0), kGenCpSuccess);
    // Sequence 1 also switches the exposure mode to trigger width, which the next line checks.
    ASSERT_EQ(writeValue(camera, reg::kTriggerSequence, 1), kGenCpSuccess);
    EXPECT_EQ(test::read32(camera, reg::kExposureMode), uint32_t(kExposureTriggerWidth));
    start(camera);
    camera.lineEdge(0, true);
    EXPECT_EQ(framesDueBy(camera, now() + 10 * kSecond), 0u) << "still exposing";
    camera.lineEdge(0, false);
    // The frame is due as soon as the line falls, at the current time.
    EXPECT_EQ(framesDueBy(camera, now()), 1u);
}

TEST(Acquisition, RaisesOnlyTheEnabledEvents) {
    CameraModel camera{CameraConfig{}};
    // Event timestamps count from this origin, so they start at about five seconds.
    camera.setTimestampOrigin(now() - 5 * kSecond);   // powered up five seconds ago
    for (uint32_t e : {kEventAcquisitionStart, kEventFrameTrigger, kEventExposureEnd}) {
        ASSERT_EQ(write32(camera, reg::kEventSelector, e), kGenCpSuccess);
        ASSERT_EQ(write32(camera, reg::kEventNotification, 1), kGenCpSuccess);
    }
    ASSERT_EQ(writeValue(camera, reg::kTriggerMode, 1), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kExposureTime, 100), kGenCpSuccess);
    start(camera);
    ASSERT_EQ(writeValue(camera, reg::kTriggerSoftware, 8), kGenCpSuccess);
    // One software trigger with a 100 us exposure raises acquisition start, frame trigger and
    // exposure end, in that order.
    ASSERT_EQ(framesDueBy(camera, now() + kSecond), 1u);

    const std::vector<CameraEvent> events = camera.takeEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].eventId, cameraEvents()[kEventAcquisitionStart].id);
    EXPECT_EQ(events[1].eventId, cameraEvents()[kEventFrameTrigger].id);
    EXPECT_EQ(events[2].eventId, cameraEvents()[kEventExposureEnd].id);
    EXPECT_GE(events[0].timestampNs, 5 * kSecond) << "device time, from power-up";
    EXPECT_LT(events[0].timestampNs, 60 * kSecond);
    EXPECT_LE(events[1].timestampNs, events[2].timestampNs);
    ASSERT_EQ(events[2].data.size(), 8u);
    // Exposure end carries 8 bytes of frame id, all zero for frame 0.
    EXPECT_EQ(events[2].data, std::vector<uint8_t>(8, 0)) << "frame id of the first frame";
    EXPECT_TRUE(camera.takeEvents().empty());
    ASSERT_EQ(writeValue(camera, reg::kTriggerSoftware, 8), kGenCpSuccess);
    ASSERT_EQ(framesDueBy(camera, now() + kSecond), 1u);
    const std::vector<CameraEvent> second = camera.takeEvents();
    // Acquisition start is not raised again, so only the trigger and the exposure end of frame 1
    // arrive, each with byte 0 of its data equal to 1.
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].data[0], 1) << "the trigger belongs to the next frame";
    EXPECT_EQ(second[1].data[0], 1);

    camera.reset();   // power cycle switches the notifications off
    start(camera);
    EXPECT_TRUE(camera.takeEvents().empty());
}

TEST(Acquisition, ImageBufferKeepsFramesUntilReadOut) {
    CameraModel camera{CameraConfig{}};
    // In buffer mode 1, frames are held in the camera instead of being handed out by takeDueFrame.
    ASSERT_EQ(writeValue(camera, reg::kImageBufferMode, 1), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kAcquisitionFrameRate, 10000), kGenCpSuccess);
    start(camera);
    // The buffer mode cannot change while acquiring.
    EXPECT_EQ(writeValue(camera, reg::kImageBufferMode, 0), kGenCpBusy);
    const uint64_t t0 = now();
    EXPECT_FALSE(camera.takeDueFrame(t0, nullptr));
    EXPECT_FALSE(camera.takeDueFrame(t0 + 200 * kMs, nullptr));
    // Two polls produced two buffered frames, even though takeDueFrame answered false to both.
    EXPECT_EQ(test::readValue(camera, reg::kImageBufferFrameCount), 2u);
    start(camera, 1);
    // Acquisition is stopped before readout. Both buffered frames then come out at the same time,
    // t0 + 300 ms, and the third call finds the buffer empty.
    start(camera, 10);   // read the buffer out
    // The frames go out with the ids they were taken with; frame ids go on after them.
    EXPECT_EQ(camera.nextFrameId(), 0u);
    uint64_t ids[2] = {9, 9};
    EXPECT_TRUE(camera.takeDueFrame(t0 + 300 * kMs, nullptr, &ids[0]));
    EXPECT_TRUE(camera.takeDueFrame(t0 + 300 * kMs, nullptr, &ids[1]));
    EXPECT_FALSE(camera.takeDueFrame(t0 + 300 * kMs, nullptr));
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 1u);
    // nextFrameId reaches 2 only after the buffered frames are read out.
    EXPECT_EQ(camera.nextFrameId(), 2u);
    EXPECT_EQ(test::readValue(camera, reg::kImageBufferFrameCount), 0u);
}

// The device's control, stream and event threads use the model at the same time.
TEST(Acquisition, ControlStreamAndEventThreadsShareTheModel) {
    CameraConfig config;
    config.sensorWidth = 64;
    config.sensorHeight = 32;
    config.maxFrameRate = 100000;
    CameraModel camera(config);
    ASSERT_EQ(test::write32(camera, reg::kEventSelector, kEventExposureEnd), kGenCpSuccess);
    ASSERT_EQ(test::write32(camera, reg::kEventNotification, 1), kGenCpSuccess);
    ASSERT_EQ(test::write32(camera, reg::kAcquisitionFrameRate + reg::kMode, kModeNoSpecify), kGenCpSuccess);
    ASSERT_EQ(test::writeValue(camera, reg::kAcquisitionCommand, 8), kGenCpSuccess);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> frames{0}, events{0};
    std::thread stream([&] {
        ImageCache cache;  // the stream's own image, as the device keeps it
        while (!stop) {
            uint64_t wait = 0;
            // Spins until a frame is due. wait is ignored, so the thread polls as fast as it can.
            if (!camera.takeDueFrame(now(), &wait)) continue;
            const FrameLayout layout = camera.layout();
            // frames serves as both the count and the block id, so each image must carry the id it
            // was rendered for.
            const uint8_t* image = camera.frameImage(frames, layout, cache);
            EXPECT_EQ(CameraModel::stampedBlockId(image, layout.payloadSize), frames.load());
            ++frames;
        }
    });
    std::thread eventThread([&] {
        while (!stop) events += camera.takeEvents().size();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Runs until 200 frames and at least one event are seen, or until 30 s pass. Each round
    // changes gain, test pattern and reverse X while the other two threads work.
    for (uint32_t i = 0; (frames < 200 || events == 0) && std::chrono::steady_clock::now() < deadline; ++i) {
        EXPECT_EQ(test::writeValue(camera, reg::kGain, i % 480), kGenCpSuccess);
        EXPECT_EQ(test::writeValue(camera, reg::kTestPattern, i % 9), kGenCpSuccess);
        EXPECT_EQ(test::write32(camera, reg::kReverseX + 0x10, i & 1), kGenCpSuccess);
        test::read32(camera, reg::kPayloadSize);
        test::read32(camera, reg::kLineStatus + 0x10);
        const FrameLayout layout = camera.layout();   // a test checking a frame meanwhile
        std::vector<uint8_t> rendered(layout.payloadSize);
        // Renders into the test's own buffer while the stream thread renders through its own
        // cache.
        camera.renderFrame(i, layout, rendered.data());
    }
    stop = true;
    stream.join();
    eventThread.join();
    // These checks run after both threads are joined, so the counts are final.
    EXPECT_GE(frames.load(), 200u);
    EXPECT_GT(events.load(), 0u);
}

}  // namespace
}  // namespace camsim
