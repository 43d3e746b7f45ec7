/*
 * Serves the control channel's reads and writes: addresses below kCameraRegisterBase go to byte
 * vectors holding the bootstrap registers and the description file, and addresses from there up go
 * to the camera model, with plain memory pages filling the gaps when configured. The constructor
 * fills every vector once. After that, writes change them only inside the ranges writable()
 * allows, and a few registers act on write: the user name goes to the model, and there are the
 * timestamp latch, the stream and event enables and the event test. The mutex m_ guards the
 * vectors and pages, the model is called outside it, and hooks run only after it is released.
 */
#include "RegisterSpace.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "DescriptionArchive.h"
#include "MonotonicClock.h"
#include "WirePackets.h"

namespace camsim {
namespace {

// Values are copied in host byte order; the caller must keep off plus the width inside b.
void put32(std::vector<uint8_t>& b, uint64_t off, uint32_t v) { std::memcpy(&b[off], &v, 4); }
void put64(std::vector<uint8_t>& b, uint64_t off, uint64_t v) { std::memcpy(&b[off], &v, 8); }
uint32_t get32(const std::vector<uint8_t>& b, uint64_t off) {
    uint32_t v;
    std::memcpy(&v, &b[off], 4);
    return v;
}
// Bytes past the string are left untouched, so the field relies on the vector having been
// zero-filled to stay terminated and padded.
void putString(std::vector<uint8_t>& b, uint64_t off, const std::string& s) {
    size_t n = std::min<size_t>(s.size(), 63);  // 64-byte fields keep their terminator
    std::memcpy(&b[off], s.data(), n);
}
// True when the half-open ranges [off, off+len) and [regOff, regOff+regLen) share a byte. Example:
// 8 bytes at 0x1F4 overlap the 4-byte latch at 0x1F8, but 4 bytes at 0x1F4 end exactly at 0x1F8
// and do not.
bool overlaps(uint64_t off, uint32_t len, uint64_t regOff, uint32_t regLen) {
    return off < regOff + regLen && regOff < off + len;
}

constexpr uint64_t kAbrmDeviceCapability = 0x1C4;
constexpr uint64_t kAbrmMaxResponseTime = 0x1CC;
constexpr uint64_t kAbrmDeviceConfiguration = 0x1E0;
constexpr uint64_t kAbrmTimestampIncrement = 0x1FC;
constexpr uint64_t kAbrmProtocolEndianness = 0x208;
constexpr uint64_t kAbrmImplementationEndianness = 0x20C;

constexpr uint64_t kSbrmU3vVersion = 0x00;
constexpr uint64_t kSbrmCapability = 0x04;
constexpr uint64_t kSbrmConfiguration = 0x0C;
constexpr uint64_t kSbrmMaxCommandLength = 0x14;
constexpr uint64_t kSbrmMaxAckLength = 0x18;
constexpr uint64_t kSbrmStreamChannels = 0x1C;
constexpr uint64_t kSbrmSirmAddress = 0x20;
constexpr uint64_t kSbrmSirmLength = 0x28;
constexpr uint64_t kSbrmEirmAddress = 0x2C;
constexpr uint64_t kSbrmEirmLength = 0x34;
constexpr uint64_t kSbrmIidc2Address = 0x38;
constexpr uint64_t kSbrmCurrentSpeed = 0x40;

}  // namespace

RegisterSpace::RegisterSpace(CameraModel& model, const CameraConfig& config, uint64_t startNs)
    : model_(model),
      startNs_(startNs),
      plainSpace_(!config.descriptionFile.empty() || config.plainMemory),
      plainModel_(config.plainMemory) {
    // Zero-filling first matters: unset registers and the unused tail of each string field read as
    // zero.
    abrm_.assign(kAbrmSize, 0);
    put32(abrm_, 0x000, 0x00010000);  // GenCP 1.0
    putString(abrm_, 0x004, config.vendorName);
    putString(abrm_, 0x044, config.modelName);
    putString(abrm_, 0x084, config.familyName);
    putString(abrm_, 0x0C4, config.deviceVersion);
    putString(abrm_, 0x104, config.manufacturerInfo);
    putString(abrm_, 0x144, config.serialNumber);
    putString(abrm_, kAbrmUserDefinedName, config.userDefinedName);
    // User-defined name, timestamp, family name, SBRM, written-length field.
    put64(abrm_, kAbrmDeviceCapability, (1u << 0) | (1u << 3) | (1u << 8) | (1u << 9) | (1u << 11));
    put32(abrm_, kAbrmMaxResponseTime, 100);
    put64(abrm_, kAbrmManifestAddress, kManifestBase);
    put64(abrm_, kAbrmSbrmAddress, kSbrmBase);
    put64(abrm_, kAbrmTimestampIncrement, 1);  // ns
    put32(abrm_, kAbrmProtocolEndianness, 0xFFFFFFFF);
    put32(abrm_, kAbrmImplementationEndianness, 0xFFFFFFFF);

    sbrm_.assign(kSbrmSize, 0);
    put32(sbrm_, kSbrmU3vVersion, 0x00010000);
    put64(sbrm_, kSbrmCapability, 0x7);  // SIRM, EIRM and IIDC2 available
    put32(sbrm_, kSbrmMaxCommandLength, kMaxCommandLength);
    put32(sbrm_, kSbrmMaxAckLength, kMaxAckLength);
    put32(sbrm_, kSbrmStreamChannels, 1);
    put64(sbrm_, kSbrmSirmAddress, kSirmBase);
    put32(sbrm_, kSbrmSirmLength, uint32_t(kSirmSize));
    put64(sbrm_, kSbrmEirmAddress, kEirmBase);
    put32(sbrm_, kSbrmEirmLength, uint32_t(kEirmSize));
    put64(sbrm_, kSbrmIidc2Address, kCameraRegisterBase);
    put32(sbrm_, kSbrmCurrentSpeed, 0x8);  // SuperSpeed

    sirm_.assign(kSirmSize, 0);
    put32(sirm_, kSiRequiredLeaderSize, sizeof(StreamLeader));
    put32(sirm_, kSiRequiredTrailerSize, sizeof(StreamTrailer));
    put32(sirm_, kSiMaximumLeaderSize, sizeof(StreamLeader));
    put32(sirm_, kSiMaximumTrailerSize, sizeof(StreamTrailer));

    eirm_.assign(kEirmSize, 0);
    put32(eirm_, kEiMaximumEventTransferLength, 1024);

    const std::string& xml = model.descriptionXml();
    uint32_t fileType = 0;
    // The description is zipped only when asked for and non-empty; fileType goes into the manifest
    // entry so the host can tell which form follows.
    if (config.zipDescription && !xml.empty()) {
        std::string name = config.modelName.empty() ? "camera.xml" : config.modelName + ".xml";
        description_ = zipDescription(name, xml);
        fileType = 1;
    } else {
        description_.assign(xml.begin(), xml.end());
    }
    // Taken before padding, so the manifest reports the true length: a 10-byte file is stored as
    // 12 bytes but announced as 10.
    uint64_t fileSize = description_.size();
    // Readable in whole words up to the end of the file.
    description_.resize((description_.size() + 3) / 4 * 4, 0);

    manifest_.assign(kManifestSize, 0);
    // Entry count: an empty description publishes no entry, though the entry fields below are
    // still filled.
    put64(manifest_, 0, fileSize ? 1 : 0);
    put32(manifest_, 8 + 0x00, 0x01000000);                                // file version 1.0.0
    put32(manifest_, 8 + 0x04, (1u << 24) | (1u << 16) | (fileType << 10));  // schema 1.1
    put64(manifest_, 8 + 0x08, kDescriptionBase);
    put64(manifest_, 8 + 0x10, fileSize);

    // findBlock scans this list in order and takes the first block that holds the whole access;
    // the flag marks the four register blocks that need 4-byte alignment, while the manifest and
    // description may be read at any byte.
    blocks_ = {{kAbrmBase, &abrm_, true},         {kSbrmBase, &sbrm_, true},
               {kManifestBase, &manifest_, false}, {kSirmBase, &sirm_, true},
               {kEirmBase, &eirm_, true},          {kDescriptionBase, &description_, false}};
}

// Counts from the startNs given to the constructor, on the same steady clock that monotonicNs
// reads.
uint64_t RegisterSpace::deviceTimeNs() const { return monotonicNs() - startNs_; }

const RegisterSpace::Block* RegisterSpace::findBlock(uint64_t address, uint32_t length) const {
    for (const Block& b : blocks_) {
        // An access must fit wholly inside one block; one that runs past a block's end or spans
        // two blocks finds none and falls to plain memory or an invalid-address status.
        if (address >= b.base && address + length <= b.base + b.bytes->size()) return &b;
    }
    return nullptr;
}

// Only ABRM, SBRM, SIRM and EIRM have writable ranges; for the manifest and description block
// count stays zero, so the first byte is outside every range and the write is refused.
bool RegisterSpace::writable(const Block& block, uint64_t off, uint32_t len) const {
    struct Range {
        uint64_t off;
        uint32_t len;
    };
    static const Range kAbrm[] = {{kAbrmUserDefinedName, 64}, {kAbrmDeviceConfiguration, 8}, {kAbrmTimestampLatch, 4}};
    static const Range kSbrm[] = {{kSbrmConfiguration, 8}};
    // From the maximum leader size to the end of SIRM is one writable range, covering the transfer
    // settings that streamSettings reads back.
    static const Range kSirm[] = {{kSiControl, 4}, {kSiMaximumLeaderSize, uint32_t(kSirmSize - kSiMaximumLeaderSize)}};
    static const Range kEirm[] = {{0, uint32_t(kEirmSize)}};
    const Range* first = nullptr;
    size_t count = 0;
    if (block.bytes == &abrm_) {
        first = kAbrm;
        count = 3;
    } else if (block.bytes == &sbrm_) {
        first = kSbrm;
        count = 1;
    } else if (block.bytes == &sirm_) {
        first = kSirm;
        count = 2;
    } else if (block.bytes == &eirm_) {
        first = kEirm;
        count = 1;
    }
    const Range* ranges_end = first + count;
    // Every byte written must lie in a writable range.
    for (uint64_t p = off; p < off + len;) {
        bool inside = false;
        for (const Range* r = first; r != ranges_end; ++r) {
            if (p >= r->off && p < r->off + r->len) {
                // Jumps to the range end instead of stepping byte by byte. Example: 8 bytes at
                // ABRM 0x1E0 fall in the device configuration range and p jumps to 0x1E8, the end,
                // so the write passes; 12 bytes would leave p at 0x1E8, outside every range, and
                // fail.
                p = r->off + r->len;
                inside = true;
                break;
            }
        }
        if (!inside) return false;
    }
    return true;
}

void RegisterSpace::refreshDynamic(uint64_t address, uint32_t length) {
    // Recomputed only when a read touches the 8-byte required payload size, so SIRM reports the
    // model's layout as it is at the moment of the read.
    if (overlaps(address, length, kSirmBase + kSiRequiredPayloadSize, 8)) {
        put64(sirm_, kSiRequiredPayloadSize, model_.layout().payloadSize);
    }
}

// Splits at kCameraRegisterBase. Example: 12 bytes starting 4 below it read 4 bootstrap bytes and
// 8 model bytes, but only with plain memory; otherwise an access that straddles the boundary is an
// invalid address. The model path takes no lock here.
uint16_t RegisterSpace::read(uint64_t address, uint8_t* dst, uint32_t length) {
    if (length == 0) return kGenCpSuccess;
    if (address >= kCameraRegisterBase)
        return plainModel_ ? readModelOrPlain(address, dst, length) : model_.readMem(address, dst, length);
    if (address + length > kCameraRegisterBase) {
        if (!plainModel_) return kGenCpInvalidAddress;
        const uint32_t below = uint32_t(kCameraRegisterBase - address);
        const uint16_t status = readBootstrap(address, dst, below);
        return status != kGenCpSuccess ? status : readModelOrPlain(kCameraRegisterBase, dst + below, length - below);
    }
    return readBootstrap(address, dst, length);
}

uint16_t RegisterSpace::readModelOrPlain(uint64_t address, uint8_t* dst, uint32_t length) {
    for (uint32_t done = 0; done < length;) {
        bool implemented = false;
        // The model reports how long a run from the current position is that it either implements
        // or lacks; each run is read separately, and a failing run stops the read with earlier
        // bytes already in dst.
        const uint32_t n = model_.implementedRun(address + done, length - done, &implemented);
        uint16_t status;
        if (implemented) {
            status = model_.readMem(address + done, dst + done, n);
        } else {
            // Only plain pages need m_; the model's own reads run unlocked.
            std::lock_guard<std::mutex> lock(m_);
            status = plainRead(address + done, dst + done, n);
        }
        if (status != kGenCpSuccess) return status;
        done += n;
    }
    return kGenCpSuccess;
}

uint16_t RegisterSpace::readBootstrap(uint64_t address, uint8_t* dst, uint32_t length) {
    // m_ is held across lookup, refresh and copy, so a read never sees a write from writeBootstrap
    // half done.
    std::lock_guard<std::mutex> lock(m_);
    const Block* b = findBlock(address, length);
    if (!b) return plainSpace_ ? plainRead(address, dst, length) : uint16_t(kGenCpInvalidAddress);
    // Register blocks take only aligned whole quadlets: 2 bytes at ABRM offset 0 fail, while
    // manifest and description bytes may be read at any offset and length.
    if (b->registers && (address % 4 || length % 4)) return kGenCpBadAlignment;
    refreshDynamic(address, length);
    std::memcpy(dst, b->bytes->data() + (address - b->base), length);
    return kGenCpSuccess;
}

uint16_t RegisterSpace::write(uint64_t address, const uint8_t* src, uint32_t length) {
    if (length == 0) return kGenCpSuccess;
    if (address >= kCameraRegisterBase) {
        if (plainModel_) return writeModelOrPlain(address, src, length);
        uint16_t status = model_.writeMem(address, src, length);
        // Without plain memory every model write fires modelWritten, whatever status it returned.
        if (hooks_.modelWritten) hooks_.modelWritten();
        return status;
    }
    if (address + length > kCameraRegisterBase) {
        if (!plainModel_) return kGenCpInvalidAddress;
        const uint32_t below = uint32_t(kCameraRegisterBase - address);
        const uint16_t status = writeBootstrap(address, src, below);
        return status != kGenCpSuccess ? status : writeModelOrPlain(kCameraRegisterBase, src + below, length - below);
    }
    return writeBootstrap(address, src, length);
}

uint16_t RegisterSpace::writeModelOrPlain(uint64_t address, const uint8_t* src, uint32_t length) {
    struct Run {
        uint32_t offset, length;
        bool implemented;
    };
    // The access is first split into model and plain runs, then written in two passes.
    std::vector<Run> runs;
    for (uint32_t done = 0; done < length;) {
        Run r{done, 0, false};
        r.length = model_.implementedRun(address + done, length - done, &r.implemented);
        runs.push_back(r);
        done += r.length;
    }
    // The model's parts first: when it refuses one, plain memory stays as it was.
    bool modelWritten = false;
    uint16_t status = kGenCpSuccess;
    for (const Run& r : runs) {
        if (!r.implemented) continue;
        modelWritten = true;
        status = model_.writeMem(address + r.offset, src + r.offset, r.length);
        // Stops at the first refused run; runs the model already took stay written.
        if (status != kGenCpSuccess) break;
    }
    if (status == kGenCpSuccess) {
        std::lock_guard<std::mutex> lock(m_);
        for (const Run& r : runs)
            if (!r.implemented) plainWrite(address + r.offset, src + r.offset, r.length);
    }
    // Fires whenever any model run was attempted, even a failed one; a write landing wholly in
    // plain memory fires nothing.
    if (modelWritten && hooks_.modelWritten) hooks_.modelWritten();
    return status;
}

uint16_t RegisterSpace::writeBootstrap(uint64_t address, const uint8_t* src, uint32_t length) {
    // Side effects are recorded as flags under the lock, and their hooks are invoked only after it
    // is released.
    bool siChanged = false, eiChanged = false, eventTest = false;
    {
        std::lock_guard<std::mutex> lock(m_);
        const Block* b = findBlock(address, length);
        // An address outside every block is plain memory only with plainSpace_, and then it has
        // neither alignment nor write protection.
        if (!b) return plainSpace_ ? plainWrite(address, src, length) : uint16_t(kGenCpInvalidAddress);
        if (b->registers && (address % 4 || length % 4)) return kGenCpBadAlignment;
        uint64_t off = address - b->base;
        if (!writable(*b, off, length)) return kGenCpWriteProtect;
        std::memcpy(b->bytes->data() + off, src, length);
        if (b->bytes == &abrm_ && overlaps(off, length, kAbrmUserDefinedName, 64)) {
            const char* name = reinterpret_cast<const char*>(&abrm_[kAbrmUserDefinedName]);
            // Any write touching the name field passes the whole 64-byte field to the model, cut
            // at the first zero byte or at 64 bytes.
            model_.setUserDefinedName(std::string(name, strnlen(name, 64)));
        }
        if (b->bytes == &abrm_ && overlaps(off, length, kAbrmTimestampLatch, 4)) {
            // Bit 0 set copies the device time into the timestamp register; the latch reads back
            // as zero afterwards, whatever was written.
            if (get32(abrm_, kAbrmTimestampLatch) & 1) put64(abrm_, kAbrmTimestamp, deviceTimeNs());
            put32(abrm_, kAbrmTimestampLatch, 0);
        }
        if (b->bytes == &sirm_ && overlaps(off, length, kSiControl, 4)) {
            bool on = get32(sirm_, kSiControl) & 1;
            // Only bit 0 counts, and the hook fires only on a change; writing the current value
            // again triggers nothing.
            siChanged = on != siEnabled_.load();
            siEnabled_.store(on, std::memory_order_release);
        }
        if (b->bytes == &eirm_ && overlaps(off, length, kEiControl, 4)) {
            bool on = get32(eirm_, kEiControl) & 1;
            eiChanged = on != eiEnabled_.load();
            eiEnabled_.store(on, std::memory_order_release);
        }
        if (b->bytes == &eirm_ && overlaps(off, length, kEiEventTestControl, 4)) {
            // Self-clearing: each write with bit 0 set fires eventTest once, and reads return
            // zero.
            eventTest = get32(eirm_, kEiEventTestControl) & 1;
            put32(eirm_, kEiEventTestControl, 0);
        }
    }
    if (siChanged && hooks_.streamControl) hooks_.streamControl(siEnabled_.load());
    if (eiChanged && hooks_.eventControl) hooks_.eventControl(eiEnabled_.load());
    if (eventTest && hooks_.eventTest) hooks_.eventTest();
    return kGenCpSuccess;
}

// Callers hold m_. Plain memory is kept in 4 KiB pages; pages never written read as zero and are
// not created. Example: 8 bytes at 0x1FFE take 2 bytes from page 0x1000 and 6 from page 0x2000.
uint16_t RegisterSpace::plainRead(uint64_t address, uint8_t* dst, uint32_t length) {
    for (uint32_t done = 0; done < length;) {
        uint64_t a = address + done;
        uint64_t page = a & ~uint64_t(0xFFF);
        uint32_t n = uint32_t(std::min<uint64_t>(length - done, page + 0x1000 - a));
        auto it = plainPages_.find(page);
        if (it == plainPages_.end()) {
            std::memset(dst + done, 0, n);
        } else {
            std::memcpy(dst + done, it->second.data() + (a - page), n);
        }
        done += n;
    }
    return kGenCpSuccess;
}

uint16_t RegisterSpace::plainWrite(uint64_t address, const uint8_t* src, uint32_t length) {
    for (uint32_t done = 0; done < length;) {
        uint64_t a = address + done;
        uint64_t page = a & ~uint64_t(0xFFF);
        uint32_t n = uint32_t(std::min<uint64_t>(length - done, page + 0x1000 - a));
        // operator[] inserts an empty page, which is zero-filled to 4096 bytes before the copy, so
        // the bytes of a new page that this write does not touch still read as zero.
        auto& bytes = plainPages_[page];
        if (bytes.empty()) bytes.assign(0x1000, 0);
        std::memcpy(bytes.data() + (a - page), src + done, n);
        done += n;
    }
    return kGenCpSuccess;
}

StreamSettings RegisterSpace::streamSettings() {
    // All six fields are read under one lock, so the stream thread gets a set from a single moment
    // and never one mixed with a host write in progress.
    std::lock_guard<std::mutex> lock(m_);
    StreamSettings s;
    s.maxLeaderSize = get32(sirm_, kSiMaximumLeaderSize);
    s.payloadTransferSize = get32(sirm_, kSiPayloadTransferSize);
    s.payloadTransferCount = get32(sirm_, kSiPayloadTransferCount);
    s.finalTransfer1Size = get32(sirm_, kSiPayloadFinalTransfer1Size);
    s.finalTransfer2Size = get32(sirm_, kSiPayloadFinalTransfer2Size);
    s.maxTrailerSize = get32(sirm_, kSiMaximumTrailerSize);
    return s;
}

uint32_t RegisterSpace::maxEventTransferLength() {
    std::lock_guard<std::mutex> lock(m_);
    return get32(eirm_, kEiMaximumEventTransferLength);
}

// Clears the control registers and the flags together under the lock, then tells each hook only if
// that interface had been on, so a second call fires nothing.
void RegisterSpace::disableInterfaces() {
    bool si, ei;
    {
        std::lock_guard<std::mutex> lock(m_);
        put32(sirm_, kSiControl, 0);
        put32(eirm_, kEiControl, 0);
        si = siEnabled_.exchange(false);
        ei = eiEnabled_.exchange(false);
    }
    if (si && hooks_.streamControl) hooks_.streamControl(false);
    if (ei && hooks_.eventControl) hooks_.eventControl(false);
}

}  // namespace camsim
