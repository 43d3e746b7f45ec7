// Addresses of the camera's feature registers: the IIDC2 feature blocks (each 32
// bytes; value at +0x1C unless noted) and the model's own registers from 0x220000 for
// the features that have no IIDC2 block. The description file maps its nodes onto
// exactly these.
#pragma once

#include <cstdint>

#include "CameraModel.h"

namespace camsim::reg {

// IIDC2 feature blocks
constexpr uint32_t kImageFormatSelector = 0x202020;
// This block spans 17 quadlets, from 0x202060 to 0x2020A3, which is longer than the usual 32
// bytes. It still ends before kPixelCoding at 0x2020C0. The asserts below pin the width and height
// maxima at +0x1C and +0x30 and the region at +0x34 to +0x40.
constexpr uint32_t kImageSize = 0x202060;           // 17 quadlets
constexpr uint32_t kPixelCoding = 0x2020C0;
constexpr uint32_t kPixelSize = 0x2020E0;
// The value quadlet of this block, 0x20303C, must equal the address CameraModel calls
// kAcquisitionCommandRegister. The first static_assert below enforces this.
constexpr uint32_t kAcquisitionCommand = 0x203020;
constexpr uint32_t kAcquisitionFrameCount = 0x203040;
constexpr uint32_t kImageBufferMode = 0x203060;
constexpr uint32_t kImageBufferFrameCount = 0x203080;
constexpr uint32_t kAcquisitionFrameRate = 0x2030A0;
constexpr uint32_t kExposureTime = 0x204020;
constexpr uint32_t kBlackLevel = 0x204040;
constexpr uint32_t kGain = 0x204060;
constexpr uint32_t kGamma = 0x204080;
constexpr uint32_t kSharpness = 0x2040A0;
constexpr uint32_t kHue = 0x205020;
constexpr uint32_t kSaturation = 0x205040;
constexpr uint32_t kBalanceWhiteAuto = 0x205060;
constexpr uint32_t kTriggerMode = 0x207020;
constexpr uint32_t kTriggerSequence = 0x207040;
constexpr uint32_t kTriggerSource = 0x207060;
constexpr uint32_t kTriggerAdditionalParameter = 0x207080;
constexpr uint32_t kTriggerDelay = 0x2070A0;
constexpr uint32_t kTriggerSoftware = 0x2070C0;
constexpr uint32_t kLineMode = 0x209020;            // I/O line blocks: mask +0x0C, value +0x10
constexpr uint32_t kLineInverter = 0x209040;
constexpr uint32_t kLineStatus = 0x209060;
constexpr uint32_t kUserOutputValue = 0x209080;
constexpr uint32_t kLineSelector = 0x2090A0;
constexpr uint32_t kLineSource = 0x2090C0;
constexpr uint32_t kTimerDelay = 0x20A040;
constexpr uint32_t kTimerDuration = 0x20A060;
// The first seven of these model-specific blocks sit 0x20 apart, from 0x21F120 to 0x21F1E0.
// kTimerTriggerSource stands alone after a gap.
constexpr uint32_t kTestPattern = 0x21F120;
constexpr uint32_t kBinningHorizontal = 0x21F140;
constexpr uint32_t kBinningVertical = 0x21F160;
constexpr uint32_t kDecimationHorizontal = 0x21F180;
constexpr uint32_t kDecimationVertical = 0x21F1A0;
constexpr uint32_t kReverseX = 0x21F1C0;            // Boolean blocks: value +0x10
constexpr uint32_t kReverseY = 0x21F1E0;
constexpr uint32_t kTimerTriggerSource = 0x21F260;

// Offsets inside a block
constexpr uint32_t kInquiry = 0x00;
// Numeric blocks use every one of these offsets. Enumeration blocks put their 128-bit mask in the
// four quadlets from kNumerator to kMax instead. Boolean and line blocks keep their value at
// +0x10, the offset that kDenominator names here.
constexpr uint32_t kMode = 0x08;
constexpr uint32_t kNumerator = 0x0C;
constexpr uint32_t kDenominator = 0x10;
constexpr uint32_t kMin = 0x14;
constexpr uint32_t kMax = 0x18;
constexpr uint32_t kValue = 0x1C;

// The model's own registers
constexpr uint32_t kPixelFormat = 0x220000;          // PFNC code
// This register takes two quadlets, 0x220008 and 0x22000C, so the next register starts at
// 0x220010.
constexpr uint32_t kPayloadSize = 0x220008;          // 8 bytes
constexpr uint32_t kTLParamsLocked = 0x220010;
constexpr uint32_t kAcquisitionMode = 0x220014;
constexpr uint32_t kTriggerSelector = 0x220018;
constexpr uint32_t kTriggerActivation = 0x22001C;
constexpr uint32_t kExposureMode = 0x220020;
constexpr uint32_t kSensorWidth = 0x220024;
constexpr uint32_t kSensorHeight = 0x220028;
constexpr uint32_t kFrameSynchronization = 0x220030;
constexpr uint32_t kUserSetSelector = 0x220040;
constexpr uint32_t kUserSetLoad = 0x220044;
constexpr uint32_t kUserSetSave = 0x220048;
constexpr uint32_t kUserSetDefault = 0x22004C;
constexpr uint32_t kUserSetDone = 0x220050;
constexpr uint32_t kLutSelector = 0x220060;
constexpr uint32_t kLutEnable = 0x220064;
constexpr uint32_t kLutIndex = 0x220068;
constexpr uint32_t kLutValue = 0x22006C;
constexpr uint32_t kDpcEnable = 0x220070;
constexpr uint32_t kDpcNumber = 0x220074;
constexpr uint32_t kDpcIndex = 0x220078;
constexpr uint32_t kDpcEntryX = 0x22007C;
constexpr uint32_t kDpcEntryY = 0x220080;
constexpr uint32_t kSequentialShutterEnable = 0x220090;
constexpr uint32_t kSequentialShutterTerminateAt = 0x220094;
constexpr uint32_t kSequentialShutterIndex = 0x220098;
constexpr uint32_t kSequentialShutterEntry = 0x22009C;
constexpr uint32_t kBalanceRatioSelector = 0x2200A0;
// A raw value of 1500 reads as a ratio of 1.5.
constexpr uint32_t kBalanceRatio = 0x2200A4;         // 1/1000
constexpr uint32_t kColorCorrectionSelectorI = 0x2200B0;
constexpr uint32_t kColorCorrectionSelectorJ = 0x2200B4;
// The quadlet holds the int32 bits. A raw 0xFFFFFF06, which is -250, means -0.25.
constexpr uint32_t kColorCorrectionMatrix = 0x2200B8; // 1/1000, signed
constexpr uint32_t kEventSelector = 0x2200C0;
constexpr uint32_t kEventNotification = 0x2200C4;
constexpr uint32_t kLineInverterSelected = 0x2200D0;  // the selected line's bit of the line blocks
constexpr uint32_t kLineStatusSelected = 0x2200D4;
constexpr uint32_t kLineModeSelected = 0x2200D8;
constexpr uint32_t kUserOutputSelector = 0x2200E0;
constexpr uint32_t kUserOutputValueSelected = 0x2200E4;

// Compilation stops unless the acquisition command block here and the command register the model
// uses name the same quadlet.
static_assert(kAcquisitionCommand + kValue == kAcquisitionCommandRegister, "acquisition command value");
// Fixed points of the layout that hosts address directly.
static_assert(kImageSize + 0x1C == 0x20207C, "image-size block: width maximum");
// Each sum is a fixed address that must stay put, so moving a block base breaks the build. For
// example, 0x202060 + 0x30 = 0x202090 for the height maximum.
static_assert(kImageSize + 0x30 == 0x202090, "image-size block: height maximum");
static_assert(kImageSize + 0x34 == 0x202094 && kImageSize + 0x40 == 0x2020A0, "image-size block: region");
static_assert(kPixelCoding + kValue == 0x2020DC && kPixelSize + kValue == 0x2020FC, "pixel coding and size");
static_assert(kLineInverter + 0x10 == 0x209050 && kUserOutputValue + 0x10 == 0x209090, "line block values");
// These are the mode words at +0x08: 0x204060 + 0x08 = 0x204068 for gain, and 0x205060 + 0x08 =
// 0x205068 for balance white auto.
static_assert(kGain + kMode == 0x204068 && kBalanceWhiteAuto + kMode == 0x205068, "control mode words");

}  // namespace camsim::reg
