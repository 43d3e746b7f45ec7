// Everything a user set holds: the camera's configurable feature values. Plain data, so
// a user set is a copy and a failed multi-register write is undone by restoring a copy.
#pragma once

#include <array>
#include <cstdint>

namespace camsim {

// Control mode words of the numeric IIDC2 blocks.
enum ControlMode : uint32_t { kModeNoSpecify = 0, kModeManual = 1, kModeAuto = 2, kModeAutoOnce = 3 };

enum AcquisitionMode : uint32_t { kAcqContinuous = 0, kAcqSingleFrame = 1, kAcqMultiFrame = 2 };
enum TriggerSelectorValue : uint32_t { kTriggerFrameStart = 0, kTriggerFrameBurstStart = 1 };
enum TriggerActivationValue : uint32_t { kActivationFalling = 0, kActivationRising = 1, kActivationAny = 2 };
enum ExposureModeValue : uint32_t { kExposureTimed = 1, kExposureTriggerWidth = 2 };
enum TriggerSourceValue : uint32_t { kSourceLine0 = 0, kSourceLine2 = 2, kSourceSoftware = 64 };
enum LineSourceValue : uint32_t {
    kLineSourceOff = 0, kLineSourceVD = 17, kLineSourceUserOutput = 32, kLineSourceTimer0Active = 64,
    kLineSourceAcquisitionActive = 99, kLineSourceFrameTriggerWait = 106, kLineSourceFrameActive = 107,
    kLineSourceFrameTransferActive = 115, kLineSourceExposureActive = 123,
};
enum TestPatternValue : uint32_t {
    kPatternOff = 0, kPatternBlack, kPatternWhite, kPatternBrightGrey, kPatternDarkGrey,
    kPatternGreyHorizontalRamp, kPatternGreyScale, kPatternColorBar, kPatternGreyVerticalRamp,
};

constexpr uint32_t kLineCount = 3;
constexpr uint32_t kLutSize = 4096;
constexpr uint32_t kDpcEntries = 64;
constexpr uint32_t kSequentialShutterEntries = 16;

struct CameraSettings {
    // Image format
    uint32_t pixelFormat = 0;           // PFNC code
    uint32_t imageFormatSelector = 0;
    uint32_t width = 0, height = 0, offsetX = 0, offsetY = 0;
    int32_t binningH = 1, binningV = 1, decimationH = 1, decimationV = 1;
    uint32_t reverseX = 0, reverseY = 0;
    uint32_t testPattern = kPatternOff;

    // Acquisition and trigger
    uint32_t acquisitionMode = kAcqContinuous;
    int32_t acquisitionFrameCount = 1;
    uint32_t imageBufferMode = 0;
    uint32_t frameRateMode = kModeManual;   // NoSpecify: as fast as the camera can
    int32_t frameRateRaw = 30000;           // millihertz
    uint32_t triggerMode = 0;
    uint32_t triggerSelector = kTriggerFrameStart;
    uint32_t exposureMode = kExposureTimed;
    uint32_t triggerSource = kSourceSoftware;
    uint32_t triggerActivation = kActivationRising;
    int32_t burstFrameCount = 1;
    int32_t triggerDelayRaw = 0;            // microseconds
    uint32_t frameSynchronization = 0;

    // Exposure and analogue
    uint32_t exposureAutoMode = kModeManual;
    int32_t exposureRaw = 10000;            // microseconds
    int32_t blackLevelRaw = 0;              // 1/100
    uint32_t gainMode = kModeManual;
    int32_t gainRaw = 0;                    // 1/10 dB
    int32_t gammaRaw = 100;                 // 1/100
    int32_t sharpness = 0;
    int32_t hueRaw = 0;                     // 1/10 degree
    int32_t saturationRaw = 100;            // 1/100
    uint32_t balanceWhiteMode = kModeManual;
    std::array<int32_t, 3> balanceRatio{{1000, 1000, 1000}};   // 1/1000, red green blue
    uint32_t balanceRatioSelector = 0;
    std::array<int32_t, 9> colorMatrix{{1000, 0, 0, 0, 1000, 0, 0, 0, 1000}};  // 1/1000, row major
    uint32_t colorMatrixI = 0, colorMatrixJ = 0;

    // Digital I/O and timer
    uint32_t lineInverter = 0;
    uint32_t userOutputValue = 0;
    uint32_t lineSelector = 0;
    std::array<uint32_t, kLineCount> lineSource{{kLineSourceOff, kLineSourceExposureActive, kLineSourceOff}};
    uint32_t userOutputSelector = 0;
    int32_t timerDelayRaw = 0;              // microseconds
    int32_t timerDurationRaw = 1000;        // microseconds
    uint32_t timerTriggerSource = 0;

    // Lookup table, defect pixels, sequential shutter
    uint32_t lutEnable = 0;
    uint32_t lutIndex = 0;
    std::array<uint32_t, kLutSize> lut{};
    uint32_t dpcEnable = 0;
    uint32_t dpcNumber = 0;
    uint32_t dpcIndex = 0;
    std::array<uint32_t, kDpcEntries> dpcX{}, dpcY{};
    uint32_t sequentialShutterEnable = 0;
    uint32_t sequentialShutterTerminateAt = 1;
    uint32_t sequentialShutterIndex = 1;
    std::array<uint32_t, kSequentialShutterEntries + 1> sequentialShutterEntry{};
};

}  // namespace camsim
