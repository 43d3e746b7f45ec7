// The camera model itself, without locking: register map, user sets, acquisition,
// events and images. CameraModel wraps it with its lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Acquisition.h"
#include "CameraModel.h"
#include "CameraSettings.h"
#include "EventQueue.h"
#include "PatternRenderer.h"
#include "RegisterMap.h"

namespace camsim {

// Image size limits and steps (the image-size block's constant fields).
constexpr uint32_t kWidthMin = 16, kWidthInc = 8, kOffsetXInc = 8;
constexpr uint32_t kHeightMin = 8, kHeightInc = 2, kOffsetYInc = 2;
constexpr int32_t kBinningMax = 4, kDecimationMax = 4;
constexpr uint32_t kUserSetCount = 16;               // "Default" and UserSet1..UserSet15
constexpr uint32_t kUserSetSaveMs = 400, kUserSetLoadMs = 250;
// Default upper bound of AcquisitionFrameRate when the configuration gives none.
constexpr double kDefaultMaxFrameRate = 200.0;

class CameraCore {
public:
    explicit CameraCore(const CameraConfig& config);

    const CameraConfig& config() const { return config_; }
    const std::string& descriptionXml() const { return xml_; }

    uint16_t readMem(uint64_t address, uint8_t* dst, uint32_t length);
    uint16_t writeMem(uint64_t address, const uint8_t* src, uint32_t length);
    uint32_t implementedRun(uint64_t address, uint32_t length, bool* implemented) const;
    uint32_t busyMillisecondsForWrite(uint64_t address, const uint8_t* src, uint32_t length) const;

    FrameLayout layout() const;
    PatternParams patternParams(const FrameLayout& layout) const;
    bool takeDueFrame(uint64_t nowNs, uint64_t* waitNs, uint64_t* frameId) {
        return acquisition_.takeDueFrame(nowNs, waitNs, frameId);
    }
    uint64_t nextFrameId() const { return acquisition_.nextFrameId(); }
    uint64_t missedFrames() const { return acquisition_.missedFrames(); }
    std::vector<CameraEvent> takeEvents() { return events_.take(); }
    void lineEdge(uint32_t line, bool rising);
    void setTimestampOrigin(uint64_t monotonicNs) { events_.setOrigin(monotonicNs); }

    // Back to the power-up state: acquisition stopped, the default user set loaded,
    // transport lock and event switches cleared. Saved user sets stay.
    void powerUp();

    uint32_t widthMax() const;
    uint32_t heightMax() const;

private:
    void defineRegisters();
    void defineImageFormat();
    void defineAcquisition();
    void defineAnalog();
    void defineDigitalIo();
    void defineTables();
    void defineUserSets();

    bool geometryLocked() const;
    void clampGeometry();
    uint32_t lineStatus() const;
    uint16_t setPixelFormat(uint32_t code);
    enum class SizeField { OffsetX, Width, OffsetY, Height };
    uint16_t writeSizeValue(SizeField which, uint32_t value);

    CameraConfig config_;
    std::vector<uint32_t> formats_;             // offered PFNC codes
    int32_t maxFrameRateRaw_ = 0;
    CameraSettings settings_;
    std::array<CameraSettings, kUserSetCount> userSets_;
    uint32_t userSetSelector_ = 0;
    uint32_t userSetDefault_ = 0;
    uint64_t userSetBusyUntilNs_ = 0;
    uint32_t tlParamsLocked_ = 0;
    uint32_t eventSelector_ = 0;
    uint32_t lineLevels_ = 0;                   // raw levels of the input lines
    EventQueue events_;
    Acquisition acquisition_;
    RegisterMap registers_;
    std::string xml_;
};

}  // namespace camsim
