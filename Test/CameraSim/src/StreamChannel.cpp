#include "StreamChannel.h"

#include <algorithm>
#include <cstring>

#include "CameraSlot.h"
#include "InEndpoint.h"
#include "RegisterSpace.h"
#include "MonotonicClock.h"
#include "WirePackets.h"
#include "camsim.h"

namespace camsim {
namespace {

constexpr uint64_t kIdlePollNs = 1000000;  // ask the model at least every millisecond

// The endpoint knows a block is under way for as long as this lives, so that the host's
// time-outs wait for it as they would for a real camera's.
class SendingBlock {
public:
    explicit SendingBlock(InEndpoint& endpoint) : endpoint_(endpoint) { endpoint_.setSendingBlock(true); }
    ~SendingBlock() { endpoint_.setSendingBlock(false); }
    SendingBlock(const SendingBlock&) = delete;
    SendingBlock& operator=(const SendingBlock&) = delete;

private:
    InEndpoint& endpoint_;
};

}  // namespace

StreamChannel::StreamChannel(CameraSlot& slot, RegisterSpace& registers, CameraModel& model,
                             InEndpoint& endpoint)
    : slot_(slot), registers_(registers), model_(model), endpoint_(endpoint), thread_(endpoint) {}

StreamChannel::~StreamChannel() { thread_.stop(); }

void StreamChannel::start() {
    thread_.start("camsim stream", [this] { run(); });
}

void StreamChannel::run() {
    while (!thread_.stopping()) {
        uint64_t waitNs = kIdlePollNs, frameId = 0;
        // A frame that finds the stream interface off is lost, as on a real camera: its
        // block id is skipped. The interface is read as the frame is taken, so a host that
        // turns it on after seeing the frame's exposure-end event never gets that frame.
        if (model_.takeDueFrame(monotonicNs(), &waitNs, &frameId, [this] { return registers_.streamEnabled(); })) {
            sendFrame(frameId);
            continue;
        }
        thread_.sleep(std::chrono::nanoseconds(std::min(waitNs, kIdlePollNs)));
    }
}

bool StreamChannel::send(const uint8_t* data, size_t length) {
    if (linkRate_ > 0) {
        // The link carries linkRate_ bytes per second: each write starts when the
        // previous one would have finished. Oversleeping is made up by the next writes;
        // only an idle link (over a millisecond behind) starts afresh.
        auto now = std::chrono::steady_clock::now();
        if (linkFree_ + std::chrono::milliseconds(1) < now) linkFree_ = now;
        auto start = linkFree_;
        linkFree_ += std::chrono::nanoseconds(int64_t(double(length) * 1e9 / linkRate_));
        if (start > now) std::this_thread::sleep_until(start);
    }
    if (!endpoint_.write(data, length, thread_.abandon())) return false;
    // A frame counts as sent once its first transfer went out: one abandoned before that (the
    // stream switched off meanwhile) reached nobody.
    if (!frameCounted_) {
        frameCounted_ = true;
        frameCounted_ = false;
    }
    return true;
}

void StreamChannel::holdForUnplug() {
    slot_.reachMidFrame();
    thread_.holdUntilStopped(std::chrono::seconds(30));
}

void StreamChannel::sendFrame(uint64_t blockId) {
    thread_.resetAbandon();
    if (!registers_.streamEnabled() || thread_.stopping()) return;  // switched off meanwhile
    const SendingBlock sending(endpoint_);

    const FrameLayout layout = model_.layout();
    const StreamSettings sirm = registers_.streamSettings();
    const FaultPlan fault = slot_.takeStreamFault();
    linkRate_ = slot_.linkRate();
    slot_.framesSent++;

    const uint64_t payloadSize = layout.payloadSize;
    const uint64_t extra = fault.fault == CAMSIM_STREAM_LONG_PAYLOAD ? std::max<uint64_t>(fault.param, 1) : 0;
    // Sent straight out of the model's cached image: one copy per frame, into the host's
    // transfers.
    uint8_t* const image = model_.frameImage(blockId, layout, image_);
    if (extra) extraBytes_.assign(size_t(extra), 0x5A);
    if (fault.fault == CAMSIM_STREAM_LEADER_MAGIC_IN_PAYLOAD && payloadSize >= 4) {
        std::memcpy(image, &kLeaderMagic, 4);  // inside the stamp, which the next frame rewrites
    }

    StreamLeader leader{};
    leader.magic = kLeaderMagic;
    leader.leaderSize = sizeof leader;
    leader.blockId = blockId;
    leader.payloadType = fault.fault == CAMSIM_STREAM_CHUNK_DATA ? kPayloadTypeChunk : kPayloadTypeImage;
    leader.timestampNs = registers_.deviceTimeNs();
    leader.pixelFormat = layout.pixelFormat;
    leader.sizeX = layout.width;
    leader.sizeY = layout.height;
    leader.offsetX = layout.offsetX;
    leader.offsetY = layout.offsetY;
    leader.paddingX = layout.paddingX;
    size_t leaderBytes = std::min<size_t>(sizeof leader, sirm.maxLeaderSize);
    if (fault.fault == CAMSIM_STREAM_SHORT_LEADER) leaderBytes = std::min<size_t>(leaderBytes, fault.param ? fault.param : 10);
    if (fault.fault == CAMSIM_STREAM_LEADER_SIZE_FIELD) leader.leaderSize = uint16_t(fault.param ? fault.param : 8);
    if (fault.fault != CAMSIM_STREAM_MISSING_LEADER && leaderBytes > 0) {
        if (!send(reinterpret_cast<const uint8_t*>(&leader), leaderBytes)) return;
    }

    uint64_t toSend = payloadSize;
    if (fault.fault == CAMSIM_STREAM_SHORT_PAYLOAD) toSend -= std::min(toSend, std::max<uint64_t>(fault.param, 1));
    uint32_t lines = layout.height;
    if (fault.fault == CAMSIM_STREAM_SHORT_HEIGHT && layout.height > 0) {
        lines = fault.param ? uint32_t(std::min<uint64_t>(fault.param, layout.height)) : layout.height / 2;
        toSend = payloadSize * lines / layout.height;
    }
    if (fault.fault == CAMSIM_STREAM_CHUNK_DATA) toSend = std::min<uint64_t>(fault.param ? fault.param : 64, payloadSize);
    const bool unplugArmed = slot_.midFrameUnplugArmed();
    // An unplug or a test's hold lands after half the payload.
    bool midFramePending = unplugArmed || slot_.hold.armedFor(CAMSIM_HOLD_MID_FRAME);
    const uint64_t half = payloadSize / 2;
    uint64_t sent = 0;
    // One device write of up to `limit` bytes; false when the frame was abandoned.
    auto writePart = [&](uint64_t limit) {
        uint64_t n = std::min<uint64_t>(limit, toSend - sent);
        while (n > 0) {
            uint64_t part = n;
            if (midFramePending && sent < half) part = std::min(part, half - sent);
            if (!send(image + sent, size_t(part))) return false;
            sent += part;
            n -= part;
            if (midFramePending && sent >= half) {
                midFramePending = false;
                if (unplugArmed) {
                    holdForUnplug();
                    return false;
                }
                slot_.hold.pass(CAMSIM_HOLD_MID_FRAME);
            }
        }
        return true;
    };
    if (unplugArmed && half == 0) {
        holdForUnplug();
        return;
    }
    if (sirm.payloadTransferSize > 0) {
        for (uint32_t i = 0; i < sirm.payloadTransferCount && sent < toSend; ++i) {
            if (!writePart(sirm.payloadTransferSize)) return;
        }
    }
    if (sent < toSend && sirm.finalTransfer1Size > 0 && !writePart(sirm.finalTransfer1Size)) return;
    if (sent < toSend && sirm.finalTransfer2Size > 0 && !writePart(sirm.finalTransfer2Size)) return;
    const bool overrun = sent < toSend;  // the host's transfer sizes could not hold it all
    if (extra) {
        if (!send(extraBytes_.data(), extraBytes_.size())) return;
    }

    StreamTrailer trailer{};
    trailer.magic = kTrailerMagic;
    trailer.trailerSize = sizeof trailer;
    trailer.blockId = blockId;
    trailer.validPayloadSize = sent + extra;
    // Chunk data has its chunk layout id here.
    trailer.sizeY = fault.fault == CAMSIM_STREAM_CHUNK_DATA ? kChunkLayoutId : lines;
    if (overrun) trailer.status = kStreamStatusDataOverrun;
    switch (fault.fault) {
    case CAMSIM_STREAM_TRAILER_STATUS:
        trailer.status = fault.param ? uint16_t(fault.param) : kStreamStatusDataOverrun;
        break;
    case CAMSIM_STREAM_BLOCK_ID_MISMATCH:
        trailer.blockId += fault.param ? fault.param : 1;
        break;
    case CAMSIM_STREAM_WRONG_VALID_SIZE:
        trailer.validPayloadSize += fault.param ? fault.param : 1;
        break;
    default:
        break;
    }
    const size_t trailerBytes = std::min<size_t>(sizeof trailer, sirm.maxTrailerSize);
    if (fault.fault != CAMSIM_STREAM_MISSING_TRAILER && trailerBytes > 0) {
        send(reinterpret_cast<const uint8_t*>(&trailer), trailerBytes);
    }
}

}  // namespace camsim
