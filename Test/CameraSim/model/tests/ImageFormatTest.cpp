// Image geometry, pixel format and payload size, and what the transport lock forbids.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "PixelFormats.h"

namespace camsim {
namespace {

using test::read32;
using test::readValue;
using test::write32;
using test::writeValue;

// These are offsets inside the image-size block, defined here for the test's own use.
constexpr uint32_t kOffsetX = reg::kImageSize + 0x34, kWidth = reg::kImageSize + 0x38;
constexpr uint32_t kOffsetY = reg::kImageSize + 0x3C, kHeight = reg::kImageSize + 0x40;
constexpr uint32_t kWidthMax = reg::kImageSize + 0x1C, kHeightMax = reg::kImageSize + 0x30;

// The 64-bit payload size spans two quadlets, low word first. The high word is widened before the
// shift so its bits are not lost.
uint64_t payloadRegister(CameraModel& camera) {
    return read32(camera, reg::kPayloadSize) | uint64_t(read32(camera, reg::kPayloadSize + 4)) << 32;
}

// An unknown first code is skipped, and the first known format becomes the power-up format.
TEST(ImageFormat, PowersUpAtFullSensorInTheFirstFormat) {
    CameraConfig config;
    config.sensorWidth = 1000;   // not a multiple of the width step
    config.sensorHeight = 501;
    config.pixelFormats = {0x12345678, 0x01100005, 0x01080001};   // unknown code skipped
    CameraModel camera(config);
    const FrameLayout l = camera.layout();
    EXPECT_EQ(l.pixelFormat, 0x01100005u);
    EXPECT_EQ(l.width, 1000u);
    // The image height is 500 although the sensor has 501 rows; the sensor-height register still
    // reports the raw 501.
    EXPECT_EQ(l.height, 500u);
    EXPECT_EQ(read32(camera, kWidthMax), 1000u);
    EXPECT_EQ(read32(camera, reg::kSensorHeight), 501u);
    EXPECT_EQ(read32(camera, reg::kPixelFormat), 0x01100005u);
}

// For each case, the format, width and height are written, then layout() and the payload register
// must agree on the size.
TEST(ImageFormat, PayloadFollowsRegionFormatAndBinning) {
    CameraModel camera{CameraConfig{}};
    const struct {
        const char* format;
        uint32_t code, width, height;
        uint64_t payload;
    } cases[] = {
        {"Mono8", 0x01080001, 640, 480, 640 * 480},
        {"Mono12 takes a word per pixel", 0x01100005, 640, 480, 640 * 480 * 2},
        {"BayerRG10", 0x0110000D, 320, 240, 320 * 240 * 2},
        {"RGB8", 0x02180014, 640, 480, 640 * 480 * 3},
        {"BGR12", 0x0230001B, 64, 8, 64 * 8 * 6},
        {"YUV411 takes 12 bits", 0x020C001E, 640, 480, 640 * 480 * 3 / 2},
        {"YUV422", 0x0210001F, 640, 480, 640 * 480 * 2},
        {"YUV444", 0x02180020, 16, 8, 16 * 8 * 3},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(write32(camera, reg::kPixelFormat, c.code), kGenCpSuccess) << c.format;
        ASSERT_EQ(write32(camera, kWidth, c.width), kGenCpSuccess) << c.format;
        ASSERT_EQ(write32(camera, kHeight, c.height), kGenCpSuccess) << c.format;
        EXPECT_EQ(camera.layout().payloadSize, c.payload) << c.format;
        EXPECT_EQ(payloadRegister(camera), c.payload) << c.format;
    }
    // Binning shrinks the sensor and clamps a region that no longer fits.
    ASSERT_EQ(write32(camera, reg::kPixelFormat, 0x01080001), kGenCpSuccess);
    // The region is first set to the full 1920 x 1200 so that binning has to clamp it.
    ASSERT_EQ(write32(camera, kWidth, 1920), kGenCpSuccess);
    ASSERT_EQ(write32(camera, kHeight, 1200), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kBinningHorizontal, 2), kGenCpSuccess);
    ASSERT_EQ(writeValue(camera, reg::kDecimationVertical, 3), kGenCpSuccess);
    // Binning by 2 halves 1920 to 960, and decimation by 3 divides 1200 into 400. The region
    // shrinks to match, so the Mono8 payload is 960 * 400 = 384000 bytes.
    EXPECT_EQ(read32(camera, kWidthMax), 960u);
    EXPECT_EQ(read32(camera, kHeightMax), 400u);
    EXPECT_EQ(camera.layout().payloadSize, 960u * 400u);
}

// A setting that would push the binned image below the minimum size is refused, and the register
// keeps its old value.
TEST(ImageFormat, BinningMustLeaveRoomForTheSmallestImage) {
    CameraConfig config;
    config.sensorWidth = 64;   // binned by 4: 16 columns, the minimum width
    config.sensorHeight = 32;  // binned by 4: 8 rows, the minimum height
    CameraModel camera(config);
    EXPECT_EQ(writeValue(camera, reg::kBinningHorizontal, 4), kGenCpSuccess);
    // 64 columns binned by 4 leave 16, the minimum width. Decimating by a further 2 would leave 8,
    // so the write is refused and the decimation stays at 1.
    EXPECT_EQ(writeValue(camera, reg::kDecimationHorizontal, 2), kGenCpInvalidParameter);
    EXPECT_EQ(readValue(camera, reg::kDecimationHorizontal), 1u);
    // 32 rows binned by 4 leave 8, exactly the minimum height, so this is accepted.
    EXPECT_EQ(writeValue(camera, reg::kBinningVertical, 4), kGenCpSuccess);
    EXPECT_EQ(camera.layout().width, 16u);
    EXPECT_EQ(camera.layout().height, 8u);
}

TEST(ImageFormat, RegionWritesKeepLimitsAndSteps) {
    CameraModel camera{CameraConfig{}};   // 1920 x 1200, width step 8, height step 2
    // With width 1000, any offset above 920 leaves the region past the 1920-pixel edge.
    ASSERT_EQ(write32(camera, kWidth, 1000), kGenCpSuccess);
    const struct {
        const char* what;
        uint32_t address, value;
        uint16_t status;
    } cases[] = {
        {"offset that fits", kOffsetX, 920, kGenCpSuccess},
        {"offset one step too far", kOffsetX, 928, kGenCpInvalidParameter},
        {"offset off its step", kOffsetX, 4, kGenCpInvalidParameter},
        {"width off its step", kWidth, 1004, kGenCpInvalidParameter},
        {"width below its minimum", kWidth, 8, kGenCpInvalidParameter},
        {"width that no longer fits beside the offset", kWidth, 1008, kGenCpInvalidParameter},
        {"height at the sensor", kHeight, 1200, kGenCpSuccess},
        {"odd vertical offset", kOffsetY, 1, kGenCpInvalidParameter},
        {"limits are read-only", kWidthMax, 1920, kGenCpWriteProtect},
    };
    // Every case is written to the same camera in order, so a refused write must leave the earlier
    // values untouched.
    for (const auto& c : cases) EXPECT_EQ(write32(camera, c.address, c.value), c.status) << c.what;
    // Only the first case succeeded, so offset 920 and width 1000 remain. Offset 920 + width 1008
    // = 1928 would overflow 1920.
    EXPECT_EQ(read32(camera, kOffsetX), 920u);
    EXPECT_EQ(read32(camera, kWidth), 1000u);
}

// Writing the coding or size registers replaces the pixel format, and reading them reflects it.
TEST(ImageFormat, CodingAndSizeRegistersAreAViewOfThePixelFormat) {
    CameraModel camera{CameraConfig{}};
    ASSERT_EQ(write32(camera, reg::kPixelFormat, 0x01100005), kGenCpSuccess);   // Mono12
    EXPECT_EQ(readValue(camera, reg::kPixelCoding), 0x00u);
    EXPECT_EQ(readValue(camera, reg::kPixelSize), 12u);
    // Coding first keeps the size where the coding has it ...
    ASSERT_EQ(writeValue(camera, reg::kPixelCoding, 0x63), kGenCpSuccess);
    // The coding write keeps the 12-bit size when the new coding has a 12-bit format.
    EXPECT_EQ(read32(camera, reg::kPixelFormat), 0x01100011u);   // BayerRG12
    // ... and otherwise takes the coding's first format, which the size write then refines.
    ASSERT_EQ(writeValue(camera, reg::kPixelCoding, 0x2A), kGenCpSuccess);
    EXPECT_EQ(read32(camera, reg::kPixelFormat), 0x02180015u);   // BGR8
    ASSERT_EQ(writeValue(camera, reg::kPixelSize, 48), kGenCpSuccess);
    EXPECT_EQ(read32(camera, reg::kPixelFormat), 0x02300019u);   // BGR10
    // A size the current coding has no format for is refused.
    EXPECT_EQ(writeValue(camera, reg::kPixelSize, 8), kGenCpInvalidParameter) << "no 8-bit BGR format";
    EXPECT_EQ(writeValue(camera, reg::kPixelCoding, 0x22), kGenCpInvalidParameter) << "not in the coding mask";
    EXPECT_EQ(write32(camera, reg::kPixelFormat, 0x02300018), kGenCpInvalidParameter) << "RGB10 not offered";

    // The mask registers, 0x0C past each block, list only what the offered formats cover.
    CameraConfig mono;
    mono.pixelFormats = {0x01080001, 0x01100003};
    CameraModel monoCamera(mono);
    // One bit is set for each offered bit width: 8 and 10 here.
    EXPECT_EQ(read32(monoCamera, reg::kPixelSize + 0x0C), (1u << 8) | (1u << 10)) << "size mask";
    EXPECT_EQ(read32(monoCamera, reg::kPixelCoding + 0x0C), 1u) << "coding mask: mono only";
    // A format not in the configured list is refused, even though its code is valid.
    EXPECT_EQ(write32(monoCamera, reg::kPixelFormat, 0x01080008), kGenCpInvalidParameter);
}

// While the host streams, nothing that changes the payload may change.
TEST(ImageFormat, GeometryIsBusyWhileLockedOrAcquiring) {
    // Each of these writes changes the payload, or could, so each must be refused with kGenCpBusy.
    const struct {
        const char* what;
        uint32_t address, value;
    } writes[] = {
        {"Width", kWidth, 640},
        {"OffsetY", kOffsetY, 2},
        {"PixelFormat", reg::kPixelFormat, 0x01100007},
        {"PixelCoding", reg::kPixelCoding + reg::kValue, 0x60},
        {"BinningVertical", reg::kBinningVertical + reg::kValue, 2},
        {"ImageFormatSelector", reg::kImageFormatSelector + reg::kValue, 0},
    };
    // Each pass uses a fresh camera: the first pass sets the transport lock, the second starts
    // acquisition.
    for (const bool byLock : {true, false}) {
        CameraModel camera{CameraConfig{}};
        // The height is cut to 600 so that OffsetY 2 would fit. The busy check is then the only
        // reason that write can fail.
        ASSERT_EQ(write32(camera, kHeight, 600), kGenCpSuccess);
        if (byLock)
            ASSERT_EQ(write32(camera, reg::kTLParamsLocked, 1), kGenCpSuccess);
        else
            ASSERT_EQ(writeValue(camera, reg::kAcquisitionCommand, 8), kGenCpSuccess);
        for (const auto& w : writes)
            EXPECT_EQ(write32(camera, w.address, w.value), kGenCpBusy) << w.what << (byLock ? " locked" : " acquiring");
        // Features that leave the payload alone stay writable.
        EXPECT_EQ(writeValue(camera, reg::kGain, 100), kGenCpSuccess);
        // ReverseX does not change the payload, so it stays writable while locked or acquiring.
        EXPECT_EQ(write32(camera, reg::kReverseX + 0x10, 1), kGenCpSuccess);
        // Both the lock and the acquisition are cleared in every pass, whichever one was set.
        ASSERT_EQ(write32(camera, reg::kTLParamsLocked, 0), kGenCpSuccess);
        ASSERT_EQ(writeValue(camera, reg::kAcquisitionCommand, 1), kGenCpSuccess);
        // Once nothing holds the geometry, the same width write is accepted.
        EXPECT_EQ(write32(camera, kWidth, 640), kGenCpSuccess);
    }
}

}  // namespace
}  // namespace camsim
