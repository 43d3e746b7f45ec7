/*
 * Models the camera's feature registers. The constructor settles the offered pixel formats and
 * sensor size, puts factory settings into every user set, defines each register as read and write
 * callbacks on the RegisterMap bound to settings_, builds the description XML and powers up. GenCP
 * READMEM and WRITEMEM reach the map through readMem and writeMem; writes change settings_, which
 * Acquisition, layout and patternParams read directly. Geometry and pixel format writes answer
 * busy while acquiring or while TLParamsLocked is set. User sets are whole copies of
 * CameraSettings, and powerUp loads the default one.
 */
#include "CameraCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DescriptionFile.h"
#include "MonotonicClock.h"
#include "PixelFormats.h"
#include "RegisterAddresses.h"

namespace camsim {

namespace {

// One bit per allowed enum value; each value must be below 128, or bitset::set throws
// std::out_of_range.
std::bitset<128> maskOf(std::initializer_list<uint32_t> values) {
    std::bitset<128> mask;
    for (uint32_t v : values) mask.set(v);
    return mask;
}

// What the acquisition command register reads: no command value, so every command
// node reports itself done.
constexpr uint32_t kNoCommandPending = 0xFFFFFFFF;

// The frame rate block's raw maximum, in millihertz.
int32_t maxFrameRateRaw(const CameraConfig& config) {
    // Rounded to millihertz, clamped to the int32 range and to at least 1 Hz. Example: 60.5 fps
    // gives 60500.
    const double maxRate = config.maxFrameRate > 0 ? config.maxFrameRate : kDefaultMaxFrameRate;
    const double raw = std::min(std::round(maxRate * 1000.0), double(std::numeric_limits<int32_t>::max()));
    return std::max(int32_t(raw), 1000);
}

}  // namespace

CameraCore::CameraCore(const CameraConfig& config)
    : config_(config),
      maxFrameRateRaw_(maxFrameRateRaw(config)),
      acquisition_(settings_, events_, maxFrameRateRaw_) {
    // Unknown codes and repeats in the configuration are skipped. If none remain, every known
    // format is offered, so formats_ is never empty and front() below is valid.
    for (uint32_t code : config_.pixelFormats)
        if (findPixelFormat(code) && std::find(formats_.begin(), formats_.end(), code) == formats_.end())
            formats_.push_back(code);
    if (formats_.empty())
        for (const auto& f : allPixelFormats()) formats_.push_back(f.code);
    // Raised to the minimum so the factory full-sensor image can hold the smallest allowed width
    // and height.
    if (config_.sensorWidth < kWidthMin) config_.sensorWidth = kWidthMin;
    if (config_.sensorHeight < kHeightMin) config_.sensorHeight = kHeightMin;

    // Factory settings: full sensor in the first offered format.
    CameraSettings factory;
    factory.pixelFormat = formats_.front();
    // Rounded down to the size step: with a step of 8, a 1283-pixel sensor gives 1280.
    factory.width = (config_.sensorWidth / kWidthInc) * kWidthInc;
    factory.height = (config_.sensorHeight / kHeightInc) * kHeightInc;
    factory.frameRateRaw = std::min(factory.frameRateRaw, maxFrameRateRaw_);
    for (uint32_t i = 0; i < kLutSize; ++i) factory.lut[i] = i;
    // Every user set, the read-only factory set 0 included, starts as these factory settings.
    userSets_.fill(factory);

    events_.setOrigin(monotonicNs());
    defineRegisters();
    // Built after formats_ and the sensor size are final, so the description matches the
    // registers.
    xml_ = buildDescriptionXml(config_, formats_);
    powerUp();
}

void CameraCore::powerUp() {
    acquisition_.reset();
    // Saved user sets, the default set choice and the input line levels survive a power-up;
    // everything else comes from the default set or its reset value.
    settings_ = userSets_[userSetDefault_];
    userSetSelector_ = 0;
    userSetBusyUntilNs_ = 0;
    tlParamsLocked_ = 0;
    eventSelector_ = 0;
    events_.clearEnables();
    events_.take();
}

uint32_t CameraCore::widthMax() const {
    // Sensor pixels are divided by binning times decimation, then rounded down to the width step.
    // Example: 2448 pixels with binning 2 give 1224 before rounding.
    const uint32_t w = config_.sensorWidth / uint32_t(settings_.binningH * settings_.decimationH);
    return w / kWidthInc * kWidthInc;
}

uint32_t CameraCore::heightMax() const {
    const uint32_t h = config_.sensorHeight / uint32_t(settings_.binningV * settings_.decimationV);
    return h / kHeightInc * kHeightInc;
}

bool CameraCore::geometryLocked() const { return tlParamsLocked_ != 0 || acquisition_.active(); }

void CameraCore::clampGeometry() {
    // Run after binning or decimation changes: width and height shrink to the new maximum first,
    // then each offset drops to the largest step-aligned value that keeps offset plus size within
    // it.
    const uint32_t wMax = widthMax(), hMax = heightMax();
    settings_.width = std::min(settings_.width, wMax);
    settings_.height = std::min(settings_.height, hMax);
    settings_.offsetX = std::min(settings_.offsetX, (wMax - settings_.width) / kOffsetXInc * kOffsetXInc);
    settings_.offsetY = std::min(settings_.offsetY, (hMax - settings_.height) / kOffsetYInc * kOffsetYInc);
}

uint32_t CameraCore::lineStatus() const {
    uint32_t status = 0;
    for (uint32_t line = 0; line < kLineCount; ++line) {
        bool level;
        if (line == 1) {   // the output line follows its source
            switch (settings_.lineSource[line]) {
            case kLineSourceUserOutput: level = settings_.userOutputValue & (1u << line); break;
            case kLineSourceAcquisitionActive: level = acquisition_.active(); break;
            case kLineSourceFrameTriggerWait: level = acquisition_.waitingForTrigger(); break;
            default: level = false; break;
            }
        } else {
            level = lineLevels_ & (1u << line);
        }
        if (settings_.lineInverter & (1u << line)) level = !level;
        if (level) status |= 1u << line;
    }
    return status;
}

uint16_t CameraCore::setPixelFormat(uint32_t code) {
    // An unoffered code answers invalid parameter before the lock check, so it does so even while
    // locked.
    if (std::find(formats_.begin(), formats_.end(), code) == formats_.end()) return kGenCpInvalidParameter;
    if (geometryLocked()) return kGenCpBusy;
    settings_.pixelFormat = code;
    return kGenCpSuccess;
}

uint16_t CameraCore::writeSizeValue(SizeField which, uint32_t v) {
    if (geometryLocked()) return kGenCpBusy;
    // Each value is checked against the current size or offset of its pair, so a host growing the
    // width may need to lower the offset first. The sums are 64-bit, so a large value cannot wrap
    // past the maximum.
    const uint32_t wMax = widthMax(), hMax = heightMax();
    const uint64_t value = v;
    switch (which) {
    case SizeField::OffsetX:
        if (value % kOffsetXInc || value + settings_.width > wMax) return kGenCpInvalidParameter;
        settings_.offsetX = v;
        break;
    case SizeField::Width:
        // A width must be the minimum plus whole steps: with a minimum of 16 and a step of 8, 24
        // is taken and 20 refused.
        if (v < kWidthMin || (v - kWidthMin) % kWidthInc || value + settings_.offsetX > wMax)
            return kGenCpInvalidParameter;
        settings_.width = v;
        break;
    case SizeField::OffsetY:
        if (value % kOffsetYInc || value + settings_.height > hMax) return kGenCpInvalidParameter;
        settings_.offsetY = v;
        break;
    case SizeField::Height:
        if (v < kHeightMin || (v - kHeightMin) % kHeightInc || value + settings_.offsetY > hMax)
            return kGenCpInvalidParameter;
        settings_.height = v;
        break;
    }
    return kGenCpSuccess;
}

void CameraCore::defineRegisters() {
    defineImageFormat();
    defineAcquisition();
    defineAnalog();
    defineDigitalIo();
    defineTables();
    defineUserSets();
}

void CameraCore::defineImageFormat() {
    RegisterMap& r = registers_;
    CameraSettings& s = settings_;

    r.enumBlock(reg::kImageFormatSelector, maskOf({0}), [&s] { return s.imageFormatSelector; },
                [this, &s](uint32_t v) -> uint16_t {
                    // Only selector value 0 exists, but writing it still answers busy while
                    // geometry is locked.
                    if (geometryLocked()) return kGenCpBusy;
                    s.imageFormatSelector = v;
                    return kGenCpSuccess;
                });

    // Image-size block: limits, steps and the current region.
    const uint32_t base = reg::kImageSize;
    // Image-size block: inquiry flags first, then per axis the offset step, minimum, step and live
    // maximum, then the current region.
    r.defineConstant(base + 0x00, kInquiryPresent | kInquiryAccessible | kInquiryWritable | kInquiryReadable);
    r.defineConstant(base + 0x04, 0);
    r.defineConstant(base + 0x08, 0);
    r.defineConstant(base + 0x0C, 0);
    r.defineConstant(base + 0x10, kOffsetXInc);
    r.defineConstant(base + 0x14, kWidthMin);
    r.defineConstant(base + 0x18, kWidthInc);
    // Read live, so the maximum follows binning and decimation.
    r.define(base + 0x1C, [this] { return widthMax(); });
    r.defineConstant(base + 0x20, 0);
    r.defineConstant(base + 0x24, kOffsetYInc);
    r.defineConstant(base + 0x28, kHeightMin);
    r.defineConstant(base + 0x2C, kHeightInc);
    r.define(base + 0x30, [this] { return heightMax(); });
    // Every write to the region goes through writeSizeValue and its lock and range checks.
    r.define(base + 0x34, [&s] { return s.offsetX; }, [this](uint32_t v) { return writeSizeValue(SizeField::OffsetX, v); });
    r.define(base + 0x38, [&s] { return s.width; }, [this](uint32_t v) { return writeSizeValue(SizeField::Width, v); });
    r.define(base + 0x3C, [&s] { return s.offsetY; }, [this](uint32_t v) { return writeSizeValue(SizeField::OffsetY, v); });
    r.define(base + 0x40, [&s] { return s.height; }, [this](uint32_t v) { return writeSizeValue(SizeField::Height, v); });

    // Pixel format: the PFNC register and the IIDC2 coding/size pair are two views of it.
    std::bitset<128> codings, sizes;
    // Only codings and sizes of offered formats are allowed values of the two enum registers.
    for (uint32_t code : formats_) {
        codings.set(findPixelFormat(code)->coding);
        sizes.set(findPixelFormat(code)->pixelSize);
    }
    r.define(reg::kPixelFormat, [&s] { return s.pixelFormat; }, [this](uint32_t v) { return setPixelFormat(v); });
    r.enumBlock(reg::kPixelCoding, codings, [&s] { return findPixelFormat(s.pixelFormat)->coding; },
                [this, &s](uint32_t coding) -> uint16_t {
                    const PixelFormatInfo* current = findPixelFormat(s.pixelFormat);
                    // Writing the current coding changes nothing but still answers busy while
                    // locked, like any format write.
                    if (current->coding == coding) return geometryLocked() ? kGenCpBusy : kGenCpSuccess;
                    // Keep the size when the new coding has it, else take the coding's first format.
                    uint32_t pick = 0;
                    // Takes the first offered format with the new coding, replaced by one with the
                    // current pixel size when there is one.
                    for (uint32_t code : formats_) {
                        const PixelFormatInfo* f = findPixelFormat(code);
                        if (f->coding != coding) continue;
                        if (!pick || f->pixelSize == current->pixelSize) pick = code;
                        if (f->pixelSize == current->pixelSize) break;
                    }
                    return setPixelFormat(pick);
                });
    r.enumBlock(reg::kPixelSize, sizes, [&s] { return findPixelFormat(s.pixelFormat)->pixelSize; },
                [this, &s](uint32_t size) -> uint16_t {
                    // Looks for an offered format with the current coding and the requested size;
                    // when none exists the write is refused.
                    const uint32_t coding = findPixelFormat(s.pixelFormat)->coding;
                    for (uint32_t code : formats_) {
                        const PixelFormatInfo* f = findPixelFormat(code);
                        if (f->coding == coding && f->pixelSize == size)
                            return code == s.pixelFormat ? uint16_t(geometryLocked() ? kGenCpBusy : kGenCpSuccess)
                                                         : setPixelFormat(code);
                    }
                    return kGenCpInvalidParameter;
                });
    // The 64-bit payload size spans two quadlets, low half first.
    r.define(reg::kPayloadSize, [this] { return uint32_t(layout().payloadSize); });
    r.define(reg::kPayloadSize + 4, [this] { return uint32_t(layout().payloadSize >> 32); });
    r.defineConstant(reg::kSensorWidth, config_.sensorWidth);
    r.defineConstant(reg::kSensorHeight, config_.sensorHeight);

    r.enumBlock(reg::kTestPattern, maskOf({0, 1, 2, 3, 4, 5, 6, 7, 8}), &s.testPattern);

    const struct {
        uint32_t base;
        int32_t* field;
        int32_t max;
        bool horizontal;
    } steps[] = {
        {reg::kBinningHorizontal, &s.binningH, kBinningMax, true},
        {reg::kBinningVertical, &s.binningV, kBinningMax, false},
        {reg::kDecimationHorizontal, &s.decimationH, kDecimationMax, true},
        {reg::kDecimationVertical, &s.decimationV, kDecimationMax, false},
    };
    for (const auto& step : steps) {
        RegisterMap::Numeric block;
        block.min = 1;
        block.max = step.max;
        block.value = step.field;
        int32_t* field = step.field;
        const bool horizontal = step.horizontal;
        // The candidate is written into the live field just long enough to compute the maximum,
        // then the old value is restored before the map stores the accepted one.
        block.check = [this, field, horizontal](int32_t v) -> uint16_t {
            if (geometryLocked()) return kGenCpBusy;
            // The binned and decimated sensor must still hold the smallest image.
            const int32_t old = *field;
            *field = v;
            const bool fits = horizontal ? widthMax() >= kWidthMin : heightMax() >= kHeightMin;
            *field = old;
            return fits ? kGenCpSuccess : kGenCpInvalidParameter;
        };
        // After an accepted change the region shrinks to fit the new maximum.
        block.changed = [this] { clampGeometry(); };
        r.numericBlock(step.base, block);
    }
    r.boolBlock(reg::kReverseX, &s.reverseX);
    r.boolBlock(reg::kReverseY, &s.reverseY);
}

void CameraCore::defineAcquisition() {
    RegisterMap& r = registers_;
    CameraSettings& s = settings_;

    r.enumBlock(reg::kAcquisitionCommand, maskOf({kCommandAbort, kCommandStop, kCommandStart, kCommandStartMulti,
                                                  kCommandImageBufferRead}),
                [] { return kNoCommandPending; },
                [this](uint32_t v) -> uint16_t {
                    const uint64_t now = monotonicNs();
                    switch (v) {
                    case kCommandStart:
                    case kCommandStartMulti: acquisition_.start(v, now); break;
                    case kCommandStop: acquisition_.stop(now); break;
                    case kCommandAbort: acquisition_.abort(now); break;
                    // The only value left by the mask is the image buffer read.
                    default: acquisition_.readImageBuffer(); break;
                    }
                    return kGenCpSuccess;
                });

    RegisterMap::Numeric frameCount;
    frameCount.min = 1;
    frameCount.max = 65535;
    frameCount.value = &s.acquisitionFrameCount;
    r.numericBlock(reg::kAcquisitionFrameCount, frameCount);

    r.enumBlock(reg::kImageBufferMode, maskOf({0, 1}), [&s] { return s.imageBufferMode; },
                [this, &s](uint32_t v) -> uint16_t {
                    // Switching the image buffer on or off is refused while acquiring.
                    if (acquisition_.active()) return kGenCpBusy;
                    s.imageBufferMode = v;
                    return kGenCpSuccess;
                });
    RegisterMap::Numeric buffered;
    buffered.min = 0;
    buffered.max = int32_t(kImageBufferCapacity);
    buffered.writable = false;
    buffered.get = [this] { return int32_t(acquisition_.bufferedFrames()); };
    r.numericBlock(reg::kImageBufferFrameCount, buffered);

    // Raw rate in millihertz, from 0.1 fps up to the camera's maximum; in no-specify mode
    // framePeriodNs ignores it and uses the maximum.
    RegisterMap::Numeric rate;
    rate.n = 1;
    rate.d = 1000;   // millihertz
    rate.min = 100;
    rate.max = maxFrameRateRaw_;
    rate.modes = (1u << kModeNoSpecify) | (1u << kModeManual);
    rate.mode = &s.frameRateMode;
    rate.value = &s.frameRateRaw;
    r.numericBlock(reg::kAcquisitionFrameRate, rate);

    r.enumBlock(reg::kTriggerMode, maskOf({0, 1}), &s.triggerMode);
    r.enumBlock(reg::kTriggerSource, maskOf({kSourceLine0, kSourceLine2, kSourceSoftware}), &s.triggerSource);
    // The trigger sequence is the pair of exposure mode and trigger selector.
    r.enumBlock(reg::kTriggerSequence, maskOf({0, 1, 6}),
                [&s]() -> uint32_t {
                    if (s.exposureMode == kExposureTriggerWidth) return 1;
                    return s.triggerSelector == kTriggerFrameBurstStart ? 6 : 0;
                },
                [&s](uint32_t v) -> uint16_t {
                    s.exposureMode = v == 1 ? kExposureTriggerWidth : kExposureTimed;
                    s.triggerSelector = v == 6 ? kTriggerFrameBurstStart : kTriggerFrameStart;
                    return kGenCpSuccess;
                });
    // Frames per trigger in burst mode.
    RegisterMap::Numeric burst;
    burst.min = 1;
    burst.max = 255;
    burst.value = &s.burstFrameCount;
    r.numericBlock(reg::kTriggerAdditionalParameter, burst);
    // Raw delay in microseconds, up to 10 s.
    RegisterMap::Numeric delay;
    delay.n = 1;
    delay.d = 1000000;   // microseconds
    delay.min = 0;
    delay.max = 10000000;
    delay.value = &s.triggerDelayRaw;
    r.numericBlock(reg::kTriggerDelay, delay);
    // Writing 8 fires a software trigger; the register always reads 0.
    r.enumBlock(reg::kTriggerSoftware, maskOf({8}), [] { return 0u; }, [this](uint32_t) -> uint16_t {
        acquisition_.softwareTrigger(monotonicNs());
        return kGenCpSuccess;
    });

    r.valueRegister(reg::kAcquisitionMode, &s.acquisitionMode, kAcqContinuous, kAcqMultiFrame);
    r.valueRegister(reg::kTriggerSelector, &s.triggerSelector, kTriggerFrameStart, kTriggerFrameBurstStart);
    r.valueRegister(reg::kTriggerActivation, &s.triggerActivation, kActivationFalling, kActivationAny);
    r.valueRegister(reg::kExposureMode, &s.exposureMode, kExposureTimed, kExposureTriggerWidth);
    r.valueRegister(reg::kFrameSynchronization, &s.frameSynchronization, 0, 1);
    // Any nonzero value locks geometry through geometryLocked.
    r.valueRegister(reg::kTLParamsLocked, &tlParamsLocked_, 0, 1);
}

void CameraCore::defineAnalog() {
    RegisterMap& r = registers_;
    CameraSettings& s = settings_;
    // Automatic modes are not simulated: "once" completes at once and falls back to manual.
    auto onceToManual = [](uint32_t* mode) {
        return [mode] {
            if (*mode == kModeAutoOnce) *mode = kModeManual;
        };
    };
    const uint32_t autoModes = (1u << kModeManual) | (1u << kModeAuto) | (1u << kModeAutoOnce);

    // d is the raw unit: exposure in microseconds from 10 µs to 10 s, gain in tenths of a dB up to
    // 48 dB, hue in tenths of a degree within ±180.
    const struct {
        uint32_t base;
        int32_t* value;
        uint32_t d;
        int32_t min, max;
        uint32_t* mode;
    } blocks[] = {
        {reg::kExposureTime, &s.exposureRaw, 1000000, 10, 10000000, &s.exposureAutoMode},
        {reg::kBlackLevel, &s.blackLevelRaw, 100, 0, 2500, nullptr},
        {reg::kGain, &s.gainRaw, 10, 0, 480, &s.gainMode},
        {reg::kGamma, &s.gammaRaw, 100, 25, 400, nullptr},
        {reg::kSharpness, &s.sharpness, 1, 0, 15, nullptr},
        {reg::kHue, &s.hueRaw, 10, -1800, 1800, nullptr},
        {reg::kSaturation, &s.saturationRaw, 100, 0, 400, nullptr},
    };
    for (const auto& b : blocks) {
        RegisterMap::Numeric block;
        block.n = 1;
        block.d = b.d;
        block.min = b.min;
        block.max = b.max;
        block.value = b.value;
        if (b.mode) {
            block.modes = autoModes;
            block.mode = b.mode;
            block.changed = onceToManual(b.mode);
        }
        r.numericBlock(b.base, block);
    }
    // White balance has only a mode, with no value block.
    r.modeBlock(reg::kBalanceWhiteAuto, autoModes, &s.balanceWhiteMode, onceToManual(&s.balanceWhiteMode));
}

void CameraCore::defineDigitalIo() {
    RegisterMap& r = registers_;
    CameraSettings& s = settings_;
    constexpr uint32_t kAllLines = (1u << kLineCount) - 1;
    constexpr uint32_t kOutputLines = 1u << 1;

    r.lineBlock(reg::kLineMode, kAllLines, [] { return kOutputLines; }, nullptr);
    r.lineBlock(reg::kLineInverter, kAllLines, [&s] { return s.lineInverter; },
                [&s](uint32_t v) { s.lineInverter = v; });
    r.lineBlock(reg::kLineStatus, kAllLines, [this] { return lineStatus(); }, nullptr);
    r.lineBlock(reg::kUserOutputValue, kAllLines, [&s] { return s.userOutputValue; },
                [&s](uint32_t v) { s.userOutputValue = v; });
    r.enumBlock(reg::kLineSelector, maskOf({0, 1, 2}), &s.lineSelector);
    r.enumBlock(reg::kLineSource,
                maskOf({kLineSourceOff, kLineSourceVD, kLineSourceUserOutput, kLineSourceTimer0Active,
                        kLineSourceAcquisitionActive, kLineSourceFrameTriggerWait, kLineSourceFrameActive,
                        kLineSourceFrameTransferActive, kLineSourceExposureActive}),
                [&s] { return s.lineSource[s.lineSelector]; },
                [&s](uint32_t v) -> uint16_t {
                    s.lineSource[s.lineSelector] = v;
                    return kGenCpSuccess;
                });
    // Timer delay and duration, raw in microseconds, up to 10 s.
    for (auto [base, field] : {std::pair{reg::kTimerDelay, &s.timerDelayRaw}, {reg::kTimerDuration, &s.timerDurationRaw}}) {
        RegisterMap::Numeric block;
        block.d = 1000000;   // microseconds
        block.min = 0;
        block.max = 10000000;
        block.value = field;
        r.numericBlock(base, block);
    }
    r.enumBlock(reg::kTimerTriggerSource, maskOf({0, 32, 104, 124, 125}), &s.timerTriggerSource);

    // One line or user output at a time, for the selector-driven description file nodes.
    r.define(reg::kLineInverterSelected, [&s] { return (s.lineInverter >> s.lineSelector) & 1; },
             [&s](uint32_t v) -> uint16_t {
                 if (v > 1) return kGenCpInvalidParameter;
                 s.lineInverter = (s.lineInverter & ~(1u << s.lineSelector)) | (v << s.lineSelector);
                 return kGenCpSuccess;
             });
    r.define(reg::kLineStatusSelected, [this, &s] { return (lineStatus() >> s.lineSelector) & 1; });
    r.define(reg::kLineModeSelected, [&s] { return (kOutputLines >> s.lineSelector) & 1; });
    r.valueRegister(reg::kUserOutputSelector, &s.userOutputSelector, 0, kLineCount - 1);
    // Same single-bit view of the user outputs, at their own selector.
    r.define(reg::kUserOutputValueSelected, [&s] { return (s.userOutputValue >> s.userOutputSelector) & 1; },
             [&s](uint32_t v) -> uint16_t {
                 if (v > 1) return kGenCpInvalidParameter;
                 s.userOutputValue = (s.userOutputValue & ~(1u << s.userOutputSelector)) | (v << s.userOutputSelector);
                 return kGenCpSuccess;
             });
}

void CameraCore::defineTables() {
    RegisterMap& r = registers_;
    CameraSettings& s = settings_;
    // The table element chosen by the selector registers.
    auto element = [&r](uint32_t address, std::function<uint32_t&()> at, int64_t min, int64_t max, bool isSigned) {
        r.define(address, [at] { return at(); }, [at, min, max, isSigned](uint32_t v) -> uint16_t {
            const int64_t x = isSigned ? int64_t(int32_t(v)) : int64_t(v);
            if (x < min || x > max) return kGenCpInvalidParameter;
            at() = v;
            return kGenCpSuccess;
        });
    };

    r.defineConstant(reg::kLutSelector, 0);
    r.valueRegister(reg::kLutEnable, &s.lutEnable, 0, 1);
    r.valueRegister(reg::kLutIndex, &s.lutIndex, 0, kLutSize - 1);
    element(reg::kLutValue, [&s]() -> uint32_t& { return s.lut[s.lutIndex]; }, 0, kLutSize - 1, false);

    r.valueRegister(reg::kDpcEnable, &s.dpcEnable, 0, 1);
    // The entry count may equal the table size, while the index stops one below it; coordinates
    // must lie on the sensor.
    r.valueRegister(reg::kDpcNumber, &s.dpcNumber, 0, kDpcEntries);
    r.valueRegister(reg::kDpcIndex, &s.dpcIndex, 0, kDpcEntries - 1);
    element(reg::kDpcEntryX, [&s]() -> uint32_t& { return s.dpcX[s.dpcIndex]; }, 0, config_.sensorWidth - 1, false);
    element(reg::kDpcEntryY, [&s]() -> uint32_t& { return s.dpcY[s.dpcIndex]; }, 0, config_.sensorHeight - 1, false);

    r.valueRegister(reg::kSequentialShutterEnable, &s.sequentialShutterEnable, 0, 1);
    // Index and terminate-at count from 1; each entry names a user set.
    r.valueRegister(reg::kSequentialShutterTerminateAt, &s.sequentialShutterTerminateAt, 1, kSequentialShutterEntries);
    r.valueRegister(reg::kSequentialShutterIndex, &s.sequentialShutterIndex, 1, kSequentialShutterEntries);
    element(reg::kSequentialShutterEntry,
            [&s]() -> uint32_t& { return s.sequentialShutterEntry[s.sequentialShutterIndex]; }, 0,
            kUserSetCount - 1, false);

    r.valueRegister(reg::kBalanceRatioSelector, &s.balanceRatioSelector, 0, 2);
    element(reg::kBalanceRatio,
            [&s]() -> uint32_t& { return reinterpret_cast<uint32_t&>(s.balanceRatio[s.balanceRatioSelector]); }, 0,
            8000, false);
    r.valueRegister(reg::kColorCorrectionSelectorI, &s.colorMatrixI, 0, 2);
    r.valueRegister(reg::kColorCorrectionSelectorJ, &s.colorMatrixJ, 0, 2);
    element(reg::kColorCorrectionMatrix,
            [&s]() -> uint32_t& { return reinterpret_cast<uint32_t&>(s.colorMatrix[s.colorMatrixI * 3 + s.colorMatrixJ]); },
            -4000, 4000, true);

    r.valueRegister(reg::kEventSelector, &eventSelector_, 0, kEventCount - 1);
    // Reads and writes the enable of the event at the event selector; only 0 and 1 are accepted.
    r.define(reg::kEventNotification, [this] { return events_.enabled(eventSelector_) ? 1u : 0u; },
             [this](uint32_t v) -> uint16_t {
                 if (v > 1) return kGenCpInvalidParameter;
                 events_.setEnabled(eventSelector_, v != 0);
                 return kGenCpSuccess;
             });
}

void CameraCore::defineUserSets() {
    RegisterMap& r = registers_;
    r.valueRegister(reg::kUserSetSelector, &userSetSelector_, 0, kUserSetCount - 1);
    r.valueRegister(reg::kUserSetDefault, &userSetDefault_, 0, kUserSetCount - 1);
    r.define(reg::kUserSetLoad, [] { return 0u; }, [this](uint32_t v) -> uint16_t {
        // Only 1 runs the load, which is refused while geometry is locked; it copies the selected
        // set into the live settings, and UserSetDone reads 0 for the load time.
        if (v != 1) return kGenCpInvalidParameter;
        if (geometryLocked()) return kGenCpBusy;
        settings_ = userSets_[userSetSelector_];
        userSetBusyUntilNs_ = monotonicNs() + uint64_t(kUserSetLoadMs) * 1000000;
        return kGenCpSuccess;
    });
    r.define(reg::kUserSetSave, [] { return 0u; }, [this](uint32_t v) -> uint16_t {
        if (v != 1) return kGenCpInvalidParameter;
        // Saving is not refused while locked; it copies all live settings into the selected set.
        if (userSetSelector_ == 0) return kGenCpAccessDenied;   // the factory set is read-only
        userSets_[userSetSelector_] = settings_;
        userSetBusyUntilNs_ = monotonicNs() + uint64_t(kUserSetSaveMs) * 1000000;
        return kGenCpSuccess;
    });
    // Worked out from the clock on each read, so a load or save reports done once its busy time
    // has passed.
    r.define(reg::kUserSetDone, [this] { return monotonicNs() >= userSetBusyUntilNs_ ? 1u : 0u; });
}

uint16_t CameraCore::readMem(uint64_t address, uint8_t* dst, uint32_t length) {
    // Addresses below the camera register base are not part of this map.
    if (address < kCameraRegisterBase) return kGenCpInvalidAddress;
    return registers_.read(address, dst, length);
}

uint16_t CameraCore::writeMem(uint64_t address, const uint8_t* src, uint32_t length) {
    if (address < kCameraRegisterBase) return kGenCpInvalidAddress;
    if (length <= 4) return registers_.write(address, src, length);
    // A refusal part-way through a longer write leaves the feature values as they were
    // (a command among the quadlets before it has run, as on the hardware).
    const CameraSettings before = settings_;
    const uint32_t selector = userSetSelector_, userSetDefault = userSetDefault_, locked = tlParamsLocked_,
                   eventSelector = eventSelector_;
    const uint16_t status = registers_.write(address, src, length);
    if (status != kGenCpSuccess) {
        settings_ = before;
        userSetSelector_ = selector;
        userSetDefault_ = userSetDefault;
        tlParamsLocked_ = locked;
        eventSelector_ = eventSelector;
    }
    return status;
}

uint32_t CameraCore::implementedRun(uint64_t address, uint32_t length, bool* implemented) const {
    // The map is 32-bit: higher addresses are never implemented.
    auto has = [this](uint64_t a) {
        return a >= kCameraRegisterBase && a < 0x100000000ull && registers_.contains(uint32_t(a & ~uint64_t(3)));
    };
    // Computed in 64 bits, so address plus a length up to 2^32 cannot wrap.
    const uint64_t end = address + length;
    *implemented = has(address);
    uint64_t a = (address | 3) + 1;  // the next quadlet
    while (a < end && has(a) == *implemented) a += 4;
    // Example: aligned address A, 12 bytes, quadlets A and A+4 defined, A+8 not: the loop stops at
    // A+8, answering 8 with *implemented true.
    return uint32_t(std::min(a, end) - address);
}

uint32_t CameraCore::busyMillisecondsForWrite(uint64_t address, const uint8_t* src, uint32_t length) const {
    // Predicts the busy time of a write only when the whole write would pass the map's checks.
    if (registers_.checkWrite(address, length) != kGenCpSuccess) return 0;
    uint32_t busy = 0;
    for (uint32_t i = 0; i + 4 <= length; i += 4) {
        const uint32_t a = uint32_t(address + i);
        // Quadlets are read little-endian, as GenCP sends them.
        const uint32_t v = uint32_t(src[i]) | uint32_t(src[i + 1]) << 8 | uint32_t(src[i + 2]) << 16 |
                           uint32_t(src[i + 3]) << 24;
        if (v != 1) continue;
        // Same conditions as the save and load handlers: set 0 cannot be saved and a load is
        // refused while locked. The longest busy time wins.
        if (a == reg::kUserSetSave && userSetSelector_ != 0) busy = std::max(busy, kUserSetSaveMs);
        if (a == reg::kUserSetLoad && !geometryLocked()) busy = std::max(busy, kUserSetLoadMs);
    }
    return busy;
}

FrameLayout CameraCore::layout() const {
    FrameLayout l;
    l.pixelFormat = settings_.pixelFormat;
    l.width = settings_.width;
    l.height = settings_.height;
    l.offsetX = settings_.offsetX;
    l.offsetY = settings_.offsetY;
    // No padding at the end of each line; the payload size depends only on format, width and
    // height.
    l.paddingX = 0;
    l.payloadSize = framePayloadSize(l.pixelFormat, l.width, l.height);
    return l;
}

PatternParams CameraCore::patternParams(const FrameLayout& layout) const {
    PatternParams p;
    p.layout = layout;
    p.sensorWidth = config_.sensorWidth;
    p.sensorHeight = config_.sensorHeight;
    p.widthMax = widthMax();
    p.heightMax = heightMax();
    // Sensor pixels per image pixel along each axis: binning times decimation.
    p.stepX = uint32_t(settings_.binningH * settings_.decimationH);
    p.stepY = uint32_t(settings_.binningV * settings_.decimationV);
    p.reverseX = settings_.reverseX != 0;
    p.reverseY = settings_.reverseY != 0;
    p.testPattern = settings_.testPattern;
    p.light.exposureUs = settings_.exposureRaw;
    p.light.gainTenthDb = settings_.gainRaw;
    p.light.blackLevelHundredths = settings_.blackLevelRaw;
    return p;
}

void CameraCore::lineEdge(uint32_t line, bool rising) {
    // Lines outside the model are ignored.
    if (line >= kLineCount) return;
    if (rising)
        lineLevels_ |= 1u << line;
    else
        lineLevels_ &= ~(1u << line);
    const bool inverted = settings_.lineInverter & (1u << line);
    // The raw level is stored, and lineStatus inverts it. Acquisition gets the edge after the
    // inverter: with the bit set, a rising edge arrives as falling.
    acquisition_.lineEdge(line, rising != inverted, monotonicNs());
}

}  // namespace camsim
