// The camera behind the USB3 Vision device: its own register map (the IIDC2 feature
// blocks from 0x200000 up), its GenICam description file, the acquisition state machine
// and the image generator.
//
// The USB side (UsbDevice and friends) owns the bootstrap registers (ABRM, SBRM, SIRM,
// EIRM, manifest, the description file's bytes) and the stream and event endpoints; it
// hands every other register access to this class and asks it, on its stream thread,
// when a frame is due and what it looks like.
//
// Thread safety: every public member may be called from any thread; the model keeps
// its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace camsim {

// GenCP status codes answered on the control channel.
enum GenCpStatus : uint16_t {
    kGenCpSuccess = 0x0000,
    kGenCpNotImplemented = 0x8001,
    kGenCpInvalidParameter = 0x8002,
    kGenCpInvalidAddress = 0x8003,
    kGenCpWriteProtect = 0x8004,
    kGenCpBadAlignment = 0x8005,
    kGenCpAccessDenied = 0x8006,
    kGenCpBusy = 0x8007,
    kGenCpTimeout = 0x800B,
    kGenCpInvalidHeader = 0x800E,
    kGenCpWrongConfig = 0x800F,
    kGenCpError = 0x8FFF,
};

// First address that belongs to the camera model; everything below is bootstrap space.
constexpr uint64_t kCameraRegisterBase = 0x200000;
// The acquisition command register (value quadlet of the IIDC2 acquisition command block).
constexpr uint64_t kAcquisitionCommandRegister = 0x20303C;

// One camera as declared by the simulator's configuration (or the default camera).
struct CameraConfig {
    uint16_t vendorId = 0;                 // USB idVendor; 0 = the build's ORVU_U3V_VENDOR_ID
    std::string vendorName = "Orvu";
    std::string modelName = "OC-U3-2300M";
    std::string familyName = "OC-U3";
    std::string deviceVersion = "1.0.0";
    std::string manufacturerInfo = "Simulated USB3 Vision camera";
    std::string serialNumber = "SIM00001";
    std::string userDefinedName;
    uint32_t sensorWidth = 1920;
    uint32_t sensorHeight = 1200;
    // PFNC pixel format codes the camera offers; the first one is selected at power-up.
    std::vector<uint32_t> pixelFormats;
    bool zipDescription = false;           // serve the description file as a ZIP archive
    std::string descriptionFile;           // path of a description file to serve instead of our own
    bool plainMemory = false;              // addresses the model does not implement act as memory
    // false: the description names no register that the camera changes when another one is
    // written (no pInvalidator), as descriptions that leave such links out, and lets the
    // registers caching that only their own writes, a user set and the camera's feature blocks
    // change (PixelFormat, ExposureMode, TriggerSelector): only the host's own notices keep
    // those caches right.
    bool descriptionLinks = true;
    double linkBytesPerSecond = 0;         // 0 = no link rate limit
    double maxFrameRate = 0;               // upper bound of AcquisitionFrameRate; 0 = model default
    bool deviceInfoOnVendorInterface = false;  // device-info descriptor on a fourth, vendor interface
};

// Geometry of the image block that the next frame carries.
struct FrameLayout {
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t offsetX = 0;
    uint32_t offsetY = 0;
    uint16_t paddingX = 0;
    uint64_t payloadSize = 0;              // bytes of image data in one block
};

// One camera event, to be sent as a U3VE packet when the host has events enabled.
struct CameraEvent {
    uint16_t eventId = 0;
    uint64_t timestampNs = 0;              // device time: ns since the timestamp origin
    std::vector<uint8_t> data;
};

class PatternRenderer;

// One consumer's own copy of the camera's image (the stream thread keeps one), so that
// the pointer CameraModel::frameImage hands out never changes under its holder.
class ImageCache {
public:
    ImageCache();
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

private:
    friend class CameraModel;
    std::unique_ptr<PatternRenderer> renderer_;
};

class CameraModel {
public:
    explicit CameraModel(const CameraConfig& config);
    ~CameraModel();
    CameraModel(const CameraModel&) = delete;
    CameraModel& operator=(const CameraModel&) = delete;

    const CameraConfig& config() const;

    // Register space at and above kCameraRegisterBase. Answers a GenCP status; on
    // failure nothing is written to the register map (or to dst beyond what is valid).
    uint16_t readMem(uint64_t address, uint8_t* dst, uint32_t length);
    uint16_t writeMem(uint64_t address, const uint8_t* src, uint32_t length);
    // The leading bytes of [address, address + length) whose quadlets the model all
    // implements, or all does not (*implemented says which): at least one byte.
    uint32_t implementedRun(uint64_t address, uint32_t length, bool* implemented) const;

    // Milliseconds a write of these bytes keeps the camera busy (user set save/load);
    // the device answers PENDING_ACK until they have passed. 0 for ordinary writes.
    uint32_t busyMillisecondsForWrite(uint64_t address, const uint8_t* src, uint32_t length) const;

    // The user-defined name (ABRM, device-info descriptor): kept in the camera's flash
    // like the saved user sets, the configured name until the host writes another.
    std::string userDefinedName() const;
    void setUserDefinedName(const std::string& name);

    // The description file the camera serves (its own, or config().descriptionFile's text).
    const std::string& descriptionXml() const;

    // Acquisition, asked by the device's stream thread.
    FrameLayout layout() const;
    // True when a frame should be sent at monotonic time nowNs (acquisition started,
    // frame period elapsed or a trigger pending, frame count not exhausted); consumes
    // that frame. Otherwise false and *waitNs is how long to wait before asking again
    // (a register write or trigger from another thread may make a frame due earlier;
    // the device's stream thread polls at least every millisecond while idle).
    // *frameId, when given, is the frame's id: the block id it goes out with, and the
    // FrameID its events carry. goesOut, when given, is asked under the model's lock as
    // the frame is taken, before its events can reach the host; a frame it refuses is
    // lost (false, *waitNs 0) and its id skipped.
    bool takeDueFrame(uint64_t nowNs, uint64_t* waitNs, uint64_t* frameId = nullptr,
                      const std::function<bool()>& goesOut = nullptr);
    // The id the next frame will carry.
    uint64_t nextFrameId() const;
    // Free-run frames that passed while the camera was still sending (a slow reader).
    uint64_t missedFrames() const;
    // The image of the block with this id (layout.payloadSize bytes): a test pattern of
    // the layout's format, kept in `cache` and rebuilt only when the settings change,
    // with the frame counter stamped in. Valid until the next call with the same cache;
    // that call stamps the first 8 bytes again, so the caller may overwrite those.
    uint8_t* frameImage(uint64_t blockId, const FrameLayout& layout, ImageCache& cache);
    // The same image copied into dst, for callers on any thread.
    void renderFrame(uint64_t blockId, const FrameLayout& layout, uint8_t* dst);
    // Camera events raised since the last call (exposure end, frame trigger, ...) whose
    // notification is enabled in the camera's registers.
    std::vector<CameraEvent> takeEvents();

    // Outside stimuli from the test API.
    void lineEdge(uint32_t line, bool rising);

    // Event timestamps count from this monotonic time (ns), the device's power-up; by
    // default the model's construction.
    void setTimestampOrigin(uint64_t monotonicNs);

    // Power cycle or device reset: acquisition stopped, frame ids from 0 again, the
    // power-up user set loaded, TLParamsLocked and the event notifications cleared.
    // Saved user sets are kept, as in the camera's flash.
    void reset();

    // Where the frame counter sits in an image, so tests can check order: the 64-bit
    // block id little-endian in the first 8 bytes of the payload (fewer when the payload
    // is shorter). Tests check every other byte by rendering the same block id again.
    static uint64_t stampedBlockId(const uint8_t* payload, size_t length);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace camsim
