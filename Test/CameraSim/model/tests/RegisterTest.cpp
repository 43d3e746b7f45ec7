// GenCP answers of the register space and the IIDC2 block layouts.
#include <gtest/gtest.h>

#include <vector>

#include "ModelTestSupport.h"
#include "RegisterMap.h"

namespace camsim {
namespace {

using test::read32;
using test::readValue;
using test::write32;
using test::writeValue;

// Each case is one GenCP access to an address, and the camera's status for it is compared with the
// expected one. The zero-filled buffer is both the read target and the write source. The unaligned
// and short-length cases land inside the gain block, so they show that an address inside a block
// can still fail its alignment checks.
TEST(Registers, AnswerGenCpStatusesLikeTheCamera) {
    CameraModel camera{CameraConfig{}};
    uint8_t buffer[8] = {};
    const struct {
        const char* what;
        uint64_t address;
        uint32_t length;
        bool write;
        uint16_t status;
    } cases[] = {
        {"bootstrap space belongs to the device", 0x1000, 4, false, kGenCpInvalidAddress},
        {"hole between blocks", 0x202000, 4, false, kGenCpInvalidAddress},
        {"beyond the register space", 0xFFFFFFFC, 8, false, kGenCpInvalidAddress},
        {"a 64-bit address does not alias a register", 0x100000000ull + reg::kGain, 4, false, kGenCpInvalidAddress},
        {"nor does a write to one", 0x100000000ull + reg::kGain + 0x1C, 4, true, kGenCpInvalidAddress},
        {"unaligned address", reg::kGain + 0x1D, 4, false, kGenCpBadAlignment},
        {"length not whole quadlets", reg::kGain + 0x1C, 2, true, kGenCpBadAlignment},
        {"inquiry word is read-only", reg::kGain + reg::kInquiry, 4, true, kGenCpWriteProtect},
        {"scaling fields are read-only", reg::kGain + reg::kNumerator, 8, true, kGenCpWriteProtect},
        {"read-only feature", reg::kImageBufferFrameCount + reg::kValue, 4, true, kGenCpWriteProtect},
        {"payload size is read-only", reg::kPayloadSize, 8, true, kGenCpWriteProtect},
        {"whole block reads", reg::kGain, 8, false, kGenCpSuccess},
    };
    // The write flag picks WRITEMEM or READMEM for the same address and length, so a single table
    // covers both directions.
    for (const auto& c : cases) {
        const uint16_t status =
            c.write ? camera.writeMem(c.address, buffer, c.length) : camera.readMem(c.address, buffer, c.length);
        // Streaming the case text makes a failure name the entry that broke instead of only the
        // loop iteration.
        EXPECT_EQ(status, c.status) << c.what;
    }
}

// Each value lies just past one limit of its block: a raw maximum, a signed minimum, an
// enumeration mask, or a fixed command value. A refusal must come back as an invalid parameter and
// leave the register as it was.
TEST(Registers, RefuseValuesOutsideTheBlockAndKeepTheOldValue) {
    CameraModel camera{CameraConfig{}};
    const struct {
        const char* what;
        uint32_t block;
        uint32_t value;
    } cases[] = {
        {"gain above its raw maximum", reg::kGain, 481},
        {"hue below its signed minimum", reg::kHue, uint32_t(-1801)},
        {"exposure below 10 us", reg::kExposureTime, 9},
        {"binning above 4", reg::kBinningHorizontal, 5},
        {"trigger source outside the mask", reg::kTriggerSource, 1},
        {"enumeration value above 127", reg::kTestPattern, 200},
        {"software trigger other than 8", reg::kTriggerSoftware, 1},
    };
    for (const auto& c : cases) {
        // The value is read before the write so the check below can show that the refused write
        // changed nothing.
        const uint32_t before = readValue(camera, c.block);
        EXPECT_EQ(writeValue(camera, c.block, c.value), kGenCpInvalidParameter) << c.what;
        EXPECT_EQ(readValue(camera, c.block), before) << c.what;
    }
    // -1800 is one step inside the bound that refused -1801, so the hue minimum is inclusive. The
    // raw quadlet is read as a signed 32-bit value.
    EXPECT_EQ(writeValue(camera, reg::kHue, uint32_t(-1800)), kGenCpSuccess);
    EXPECT_EQ(int32_t(readValue(camera, reg::kHue)), -1800);
}

TEST(Registers, NumericBlockShowsInquiryScalingAndLimits) {
    CameraModel camera{CameraConfig{}};
    const uint32_t inquiry = read32(camera, reg::kExposureTime + reg::kInquiry);
    // Only these four flags are masked, so other bits in the inquiry word do not affect the check.
    EXPECT_EQ(inquiry & (kInquiryPresent | kInquiryAccessible | kInquiryReadable | kInquiryWritable),
              kInquiryPresent | kInquiryAccessible | kInquiryReadable | kInquiryWritable);
    EXPECT_EQ(inquiry & 0xF, 0xEu) << "manual, auto and auto-once allowed, no-specify not";
    // One raw unit per microsecond: N / D seconds.
    EXPECT_EQ(read32(camera, reg::kExposureTime + reg::kNumerator), 1u);
    // With N = 1 and D = 1000000, the raw 1500 written below means 1500 / 1000000 s, which is 1.5
    // ms.
    EXPECT_EQ(read32(camera, reg::kExposureTime + reg::kDenominator), 1000000u);
    // The minimum of 10 is the bound that made the write of 9 in the previous test fail.
    EXPECT_EQ(read32(camera, reg::kExposureTime + reg::kMin), 10u);
    ASSERT_EQ(writeValue(camera, reg::kExposureTime, 1500), kGenCpSuccess);
    EXPECT_EQ(readValue(camera, reg::kExposureTime), 1500u);
    // A read-only feature has no writable bit.
    EXPECT_EQ(read32(camera, reg::kImageBufferFrameCount) & kInquiryWritable, 0u);
}

TEST(Registers, ControlModeFollowsTheInquiryBits) {
    CameraModel camera{CameraConfig{}};
    const uint32_t gainMode = reg::kGain + reg::kMode;
    // No-specify is refused as an invalid parameter and not as write-protect, because the gain
    // mode word itself is writable.
    EXPECT_EQ(write32(camera, gainMode, kModeNoSpecify), kGenCpInvalidParameter);
    EXPECT_EQ(write32(camera, gainMode, kModeAuto), kGenCpSuccess);
    EXPECT_EQ(read32(camera, gainMode), uint32_t(kModeAuto));
    // Automatic adjustment is not simulated: "once" is done at once and reads back as manual.
    EXPECT_EQ(write32(camera, gainMode, kModeAutoOnce), kGenCpSuccess);
    EXPECT_EQ(read32(camera, gainMode), uint32_t(kModeManual));
    // White-balance auto gets the same one-shot handling as gain.
    EXPECT_EQ(write32(camera, reg::kBalanceWhiteAuto + reg::kMode, kModeAutoOnce), kGenCpSuccess);
    EXPECT_EQ(read32(camera, reg::kBalanceWhiteAuto + reg::kMode), uint32_t(kModeManual));
    // The frame rate block allows no-specify and manual only.
    EXPECT_EQ(read32(camera, reg::kAcquisitionFrameRate) & 0xF, 0x3u);
    // Blocks without modes have a read-only mode word.
    EXPECT_EQ(write32(camera, reg::kGamma + reg::kMode, kModeManual), kGenCpWriteProtect);
}

TEST(Registers, EnumerationMaskListsTheAllowedValues) {
    CameraModel camera{CameraConfig{}};
    // Trigger sources Line0 (0), Line2 (2) and Software (64).
    EXPECT_EQ(read32(camera, reg::kTriggerSource + 0x0C), 0x5u);
    EXPECT_EQ(read32(camera, reg::kTriggerSource + 0x10), 0x0u);
    EXPECT_EQ(read32(camera, reg::kTriggerSource + 0x14), 0x1u);
    EXPECT_EQ(read32(camera, reg::kTriggerSource + 0x18), 0x0u);
    // FrameTrigger (104), ExposureStart (124) and ExposureEnd (125) sit in the last quadlet.
    EXPECT_EQ(read32(camera, reg::kTimerTriggerSource + 0x18), 0x30000100u);
}

TEST(Registers, LineBlocksDropLinesOutsideTheMask) {
    CameraModel camera{CameraConfig{}};
    EXPECT_EQ(read32(camera, reg::kUserOutputValue + 0x0C), 0x7u);
    // The write of 0xFF succeeds, but bits for lines outside the mask are dropped, so only 0x7
    // reads back.
    EXPECT_EQ(write32(camera, reg::kUserOutputValue + 0x10, 0xFF), kGenCpSuccess);
    EXPECT_EQ(read32(camera, reg::kUserOutputValue + 0x10), 0x7u);
    EXPECT_EQ(write32(camera, reg::kLineStatus + 0x10, 0), kGenCpWriteProtect);
    // The selected-line view and the all-lines block are the same bits.
    ASSERT_EQ(writeValue(camera, reg::kLineSelector, 2), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kLineInverterSelected, 1), kGenCpSuccess);
    EXPECT_EQ(read32(camera, reg::kLineInverter + 0x10), 0x4u);
    // An inverted input line at low level reads high.
    EXPECT_EQ(read32(camera, reg::kLineStatus + 0x10) & 0x4u, 0x4u);
    camera.lineEdge(2, true);
    EXPECT_EQ(read32(camera, reg::kLineStatus + 0x10) & 0x4u, 0x0u);
}

TEST(Registers, SelectorsPickTheTableElement) {
    CameraModel camera{CameraConfig{}};
    const struct {
        const char* what;
        uint32_t selector, index, value;
        uint32_t valueRegister;
    } tables[] = {
        {"LUT", reg::kLutIndex, 4095, 17, reg::kLutValue},
        {"defect pixel", reg::kDpcIndex, 63, 1919, reg::kDpcEntryX},
        {"sequential shutter", reg::kSequentialShutterIndex, 16, 15, reg::kSequentialShutterEntry},
        {"balance ratio", reg::kBalanceRatioSelector, 2, 2500, reg::kBalanceRatio},
        {"event notification", reg::kEventSelector, 4, 1, reg::kEventNotification},
    };
    for (const auto& t : tables) {
        // The sequence is: select an element, write it, step to the element before and check it
        // differs, step back and check the value, then select one past the end. For example, LUT
        // index 4095 takes 17, and 4096 is refused. The check on the element before relies on that
        // element not already holding the same value.
        ASSERT_EQ(write32(camera, t.selector, t.index), kGenCpSuccess) << t.what;
        ASSERT_EQ(write32(camera, t.valueRegister, t.value), kGenCpSuccess) << t.what;
        ASSERT_EQ(write32(camera, t.selector, t.index - 1), kGenCpSuccess) << t.what;
        EXPECT_NE(read32(camera, t.valueRegister), t.value) << t.what << ": other element";
        ASSERT_EQ(write32(camera, t.selector, t.index), kGenCpSuccess) << t.what;
        EXPECT_EQ(read32(camera, t.valueRegister), t.value) << t.what;
        EXPECT_EQ(write32(camera, t.selector, t.index + 1), kGenCpInvalidParameter) << t.what << ": past the end";
    }
    // The colour matrix takes a row and a column; its elements are signed.
    ASSERT_EQ(write32(camera, reg::kColorCorrectionSelectorI, 1), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kColorCorrectionSelectorJ, 0), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kColorCorrectionMatrix, uint32_t(-250)), kGenCpSuccess);
    ASSERT_EQ(write32(camera, reg::kColorCorrectionSelectorI, 0), kGenCpSuccess);
    EXPECT_EQ(read32(camera, reg::kColorCorrectionMatrix), 1000u) << "identity diagonal";
    ASSERT_EQ(write32(camera, reg::kColorCorrectionSelectorI, 1), kGenCpSuccess);
    // Casting the raw quadlet back to int32_t shows that the negative value was stored intact.
    EXPECT_EQ(int32_t(read32(camera, reg::kColorCorrectionMatrix)), -250);
}

TEST(Registers, RefusedMultiQuadletWriteChangesNothing) {
    CameraModel camera{CameraConfig{}};
    // Width (0x202098) fits, the OffsetY after it (0x20209C) does not: neither may stay written.
    const uint32_t width = read32(camera, reg::kImageSize + 0x38);
    uint8_t values[8];
    const uint32_t newWidth = 640, badOffsetY = 5000;
    // The quadlets are packed least significant byte first, matching how the read helpers take
    // them apart.
    for (int i = 0; i < 4; ++i) {
        values[i] = uint8_t(newWidth >> (8 * i));
        values[4 + i] = uint8_t(badOffsetY >> (8 * i));
    }
    // One 8-byte write covers Width and OffsetY. Because OffsetY is refused, the whole access
    // fails, and Width must keep its old value.
    EXPECT_EQ(camera.writeMem(reg::kImageSize + 0x38, values, 8), kGenCpInvalidParameter);
    EXPECT_EQ(read32(camera, reg::kImageSize + 0x38), width);
}

}  // namespace
}  // namespace camsim
