// User sets: save and load of the whole feature state, the read-only factory set, the
// power-up default, and the busy time a save or load takes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CameraCore.h"
#include "ModelTestSupport.h"

namespace camsim {
namespace {

using test::read32;
using test::readValue;
using test::write32;
using test::writeValue;

// Offset 0x38 in the image size block is Width, which is the same register the multi-quadlet test
// writes.
constexpr uint32_t kWidth = reg::kImageSize + 0x38;

// Asks how long a write of the value 1, the value that starts a save or load, would keep the
// camera busy. The tests query it before making the real write.
uint32_t busyFor(CameraModel& camera, uint32_t address) {
    const uint8_t one[4] = {1, 0, 0, 0};
    return camera.busyMillisecondsForWrite(address, one, 4);
}

TEST(UserSets, SaveAndLoadTheWholeFeatureState) {
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(writeValue(camera, reg::kGain, 120), kGenCpSuccess);
    ASSERT_EQ(write32(camera, kWidth, 640), kGenCpSuccess);
    // A selected table element is included, to show that saving covers table contents and not only
    // single values.
    ASSERT_EQ(write32(camera, reg::kLutIndex, 7), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kLutValue, 99), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kUserSetSelector, 2), kGenCpSuccess);
    EXPECT_EQ(busyFor(camera, reg::kUserSetSave), kUserSetSaveMs);
    ASSERT_EQ(write32(camera, reg::kUserSetSave, 1), kGenCpSuccess);

    // These writes change the live state after the save, so the load has something to undo.
    ASSERT_EQ(writeValue(camera, reg::kGain, 0), kGenCpSuccess);
    ASSERT_EQ(write32(camera, kWidth, 1920), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kLutValue, 7), kGenCpSuccess);
    EXPECT_EQ(busyFor(camera, reg::kUserSetLoad), kUserSetLoadMs);
    ASSERT_EQ(write32(camera, reg::kUserSetLoad, 1), kGenCpSuccess);
    EXPECT_EQ(readValue(camera, reg::kGain), 120u);
    EXPECT_EQ(read32(camera, kWidth), 640u);
    // The LUT index is still 7, so this reads the entry that was saved as 99 and later overwritten
    // with 7.
    EXPECT_EQ(read32(camera, reg::kLutValue), 99u);

    // The factory set loads the power-up values and cannot be overwritten.
    ASSERT_EQ(write32(camera, reg::kUserSetSelector, 0), kGenCpSuccess);
    // Set 0 is the factory set. Saving to it reports no busy time and is denied.
    EXPECT_EQ(busyFor(camera, reg::kUserSetSave), 0u);
    EXPECT_EQ(write32(camera, reg::kUserSetSave, 1), kGenCpAccessDenied);
    ASSERT_EQ(write32(camera, reg::kUserSetLoad, 1), kGenCpSuccess);
    // Loading the factory set brings back the power-up values, gain 0 and width 1920, and not the
    // values saved in set 2.
    EXPECT_EQ(readValue(camera, reg::kGain), 0u);
    EXPECT_EQ(read32(camera, kWidth), 1920u);
    // kUserSetCount is one past the last valid index.
    EXPECT_EQ(write32(camera, reg::kUserSetSelector, kUserSetCount), kGenCpInvalidParameter);
}

TEST(UserSets, TheDefaultSetIsLoadedAtPowerUp) {
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(writeValue(camera, reg::kExposureTime, 5000), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kUserSetSelector, 1), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kUserSetSave, 1), kGenCpSuccess);
    // The default set is set 1, which holds the saved exposure of 5000.
    ASSERT_EQ(write32(camera, reg::kUserSetDefault, 1), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kExposureTime, 100), kGenCpSuccess);
    // The lock is set before the reset to show that reset clears it, while the default selection
    // survives.
    ASSERT_EQ(write32(camera, reg::kTLParamsLocked, 1), kGenCpSuccess);
    camera.reset();
    EXPECT_EQ(readValue(camera, reg::kExposureTime), 5000u);
    EXPECT_EQ(read32(camera, reg::kTLParamsLocked), 0u);
    EXPECT_EQ(read32(camera, reg::kUserSetDefault), 1u) << "kept across power cycles";
}

TEST(UserSets, LoadIsRefusedWhileStreamingAndDoneReportsTheBusyTime) {
    CameraModel camera{CameraConfig{}};
    // While transport parameters are locked, a load reports no busy time and is refused as busy.
    ASSERT_EQ(write32(camera, reg::kTLParamsLocked, 1), kGenCpSuccess);
    EXPECT_EQ(busyFor(camera, reg::kUserSetLoad), 0u);
    EXPECT_EQ(write32(camera, reg::kUserSetLoad, 1), kGenCpBusy);
    // Only the value 1 starts a load. Any other value is an invalid parameter, whether or not the
    // lock is set.
    EXPECT_EQ(write32(camera, reg::kUserSetLoad, 2), kGenCpInvalidParameter);
    ASSERT_EQ(write32(camera, reg::kTLParamsLocked, 0), kGenCpSuccess);

    // Done reads 1 when no save or load is running.
    EXPECT_EQ(read32(camera, reg::kUserSetDone), 1u);
    ASSERT_EQ(write32(camera, reg::kUserSetSelector, 3), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kUserSetSave, 1), kGenCpSuccess);
    // Done drops to 0 as soon as the save is accepted and comes back once its busy time is over.
    EXPECT_EQ(read32(camera, reg::kUserSetDone), 0u);
    // The loop polls every 20 ms for up to 10 s, so a slow machine does not make the test fail
    // early.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read32(camera, reg::kUserSetDone) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read32(camera, reg::kUserSetDone), 1u);
}

}  // namespace
}  // namespace camsim
