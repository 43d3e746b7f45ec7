// The camera's register space as the control channel sees it: the bootstrap blocks
// (ABRM, SBRM, manifest, SIRM, EIRM) and the description file bytes below
// kCameraRegisterBase, everything from there up handed to the camera model. With plain
// memory configured, every address none of them implements reads and writes as memory
// that is zero at power-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CameraModel.h"
#include "camsim.h"

namespace camsim {

// Bootstrap addresses, as published to tests.
constexpr uint64_t kAbrmBase = 0x0;
constexpr uint64_t kAbrmSize = 0x10000;  // reserved space reads as zero
constexpr uint64_t kSbrmBase = CAMSIM_SBRM_BASE;
constexpr uint64_t kSbrmSize = 0x48;
constexpr uint64_t kManifestBase = CAMSIM_MANIFEST_BASE;
constexpr uint64_t kManifestSize = 8 + 64;
constexpr uint64_t kSirmBase = CAMSIM_SIRM_BASE;
constexpr uint64_t kSirmSize = 0x30;
constexpr uint64_t kEirmBase = CAMSIM_EIRM_BASE;
constexpr uint64_t kEirmSize = 0x0C;
constexpr uint64_t kDescriptionBase = CAMSIM_DESCRIPTION_BASE;

// ABRM offsets.
constexpr uint64_t kAbrmUserDefinedName = 0x184;
constexpr uint64_t kAbrmManifestAddress = 0x1D0;
constexpr uint64_t kAbrmSbrmAddress = 0x1D8;
constexpr uint64_t kAbrmTimestamp = 0x1F0;
constexpr uint64_t kAbrmTimestampLatch = 0x1F8;
// SIRM offsets.
constexpr uint64_t kSiInfo = 0x00;
constexpr uint64_t kSiControl = 0x04;
constexpr uint64_t kSiRequiredPayloadSize = 0x08;
constexpr uint64_t kSiRequiredLeaderSize = 0x10;
constexpr uint64_t kSiRequiredTrailerSize = 0x14;
constexpr uint64_t kSiMaximumLeaderSize = 0x18;
constexpr uint64_t kSiPayloadTransferSize = 0x1C;
constexpr uint64_t kSiPayloadTransferCount = 0x20;
constexpr uint64_t kSiPayloadFinalTransfer1Size = 0x24;
constexpr uint64_t kSiPayloadFinalTransfer2Size = 0x28;
constexpr uint64_t kSiMaximumTrailerSize = 0x2C;
// EIRM offsets.
constexpr uint64_t kEiControl = 0x00;
constexpr uint64_t kEiMaximumEventTransferLength = 0x04;
constexpr uint64_t kEiEventTestControl = 0x08;

// What the stream thread needs of SIRM for one block.
struct StreamSettings {
    uint32_t maxLeaderSize = 0;
    uint32_t payloadTransferSize = 0;
    uint32_t payloadTransferCount = 0;
    uint32_t finalTransfer1Size = 0;
    uint32_t finalTransfer2Size = 0;
    uint32_t maxTrailerSize = 0;
};

class RegisterSpace {
public:
    struct Hooks {
        std::function<void(bool)> streamControl;  // SI Control bit 0 written
        std::function<void(bool)> eventControl;   // EI Control bit 0 written
        std::function<void()> eventTest;          // Event Test Control written 1
        std::function<void()> modelWritten;       // any write to the camera model
    };

    RegisterSpace(CameraModel& model, const CameraConfig& config, uint64_t startNs);

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // GenCP status of the access; dst/src hold `length` bytes.
    uint16_t read(uint64_t address, uint8_t* dst, uint32_t length);
    uint16_t write(uint64_t address, const uint8_t* src, uint32_t length);

    bool streamEnabled() const { return siEnabled_.load(std::memory_order_acquire); }
    bool eventsEnabled() const { return eiEnabled_.load(std::memory_order_acquire); }
    StreamSettings streamSettings();
    uint32_t maxEventTransferLength();
    // Stream and event interfaces off (device reset, unplug).
    void disableInterfaces();

    // Device time in ns since power-up (timestamps of leaders, events and ABRM).
    uint64_t deviceTimeNs() const;

    const std::vector<uint8_t>& descriptionBytes() const { return description_; }

private:
    struct Block {
        uint64_t base;
        std::vector<uint8_t>* bytes;
        bool registers;  // 4-byte aligned access only
    };
    uint16_t readBootstrap(uint64_t address, uint8_t* dst, uint32_t length);
    uint16_t writeBootstrap(uint64_t address, const uint8_t* src, uint32_t length);
    const Block* findBlock(uint64_t address, uint32_t length) const;
    bool writable(const Block& block, uint64_t offset, uint32_t length) const;
    uint16_t plainRead(uint64_t address, uint8_t* dst, uint32_t length);
    uint16_t plainWrite(uint64_t address, const uint8_t* src, uint32_t length);
    // Model space with plain memory: the runs of quadlets the model implements go to it,
    // the rest is plain memory.
    uint16_t readModelOrPlain(uint64_t address, uint8_t* dst, uint32_t length);
    uint16_t writeModelOrPlain(uint64_t address, const uint8_t* src, uint32_t length);
    void refreshDynamic(uint64_t address, uint32_t length);

    CameraModel& model_;
    uint64_t startNs_;
    bool plainSpace_;  // a foreign description file: unknown bootstrap addresses act as memory
    bool plainModel_;  // plain memory configured: so do the addresses the model lacks
    Hooks hooks_;

    std::mutex m_;
    std::vector<uint8_t> abrm_, sbrm_, manifest_, sirm_, eirm_, description_;
    std::vector<Block> blocks_;
    std::map<uint64_t, std::vector<uint8_t>> plainPages_;
    std::atomic<bool> siEnabled_{false};
    std::atomic<bool> eiEnabled_{false};
};

}  // namespace camsim
