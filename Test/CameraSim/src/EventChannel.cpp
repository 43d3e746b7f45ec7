#include "EventChannel.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "CameraModel.h"
#include "CameraSlot.h"
#include "InEndpoint.h"
#include "RegisterSpace.h"
#include "WirePackets.h"
#include "camsim.h"

namespace camsim {

EventChannel::EventChannel(CameraSlot& slot, RegisterSpace& registers, CameraModel& model,
                           InEndpoint& endpoint)
    : slot_(slot), registers_(registers), model_(model), endpoint_(endpoint), thread_(endpoint) {}

EventChannel::~EventChannel() { thread_.stop(); }

void EventChannel::start() {
    thread_.start("camsim event", [this] { run(); });
}

void EventChannel::requestTestEvent() {
    testEvent_ = true;
    thread_.wake();
}

void EventChannel::run() {
    std::vector<uint8_t> packet;
    while (thread_.sleep(std::chrono::milliseconds(1))) {
        const bool test = testEvent_.exchange(false);
        std::vector<CameraEvent> events = model_.takeEvents();
        // Camera events raised while the host has the interface off are lost; injected
        // ones wait for it.
        if (!registers_.eventsEnabled()) continue;
        for (auto& e : slot_.takeInjectedEvents()) events.push_back(std::move(e));
        if (test) events.push_back({kTestEventId, registers_.deviceTimeNs(), {}});
        if (events.empty()) continue;
        thread_.resetAbandon();
        const uint32_t maxLength = registers_.maxEventTransferLength();
        for (const CameraEvent& e : events) {
            if (!registers_.eventsEnabled() || thread_.stopping()) break;
            const size_t size = sizeof(EventPacketHead) + e.data.size();
            if (e.data.size() > 0xFFFF - 12) continue;  // beyond what the length field can say
            const bool oversized = size > maxLength;
            FaultPlan fault = slot_.takeEventFault(oversized);
            if (oversized && fault.fault != CAMSIM_EVENT_OVERSIZE) continue;  // would not fit the host's transfer
            EventPacketHead head{};
            head.header = {kEventPrefix, 0, kEventCmd, uint16_t(12 + e.data.size()), requestId_++};
            head.eventSize = uint16_t(12 + e.data.size());
            head.eventId = e.eventId;
            head.timestampNs = e.timestampNs;
            if (fault.fault == CAMSIM_EVENT_DROP) continue;
            if (fault.fault == CAMSIM_EVENT_BAD_PREFIX) head.header.prefix = 0x58563355;  // "U3VX"
            if (fault.fault == CAMSIM_EVENT_LENGTH_TOO_LARGE) {
                head.header.scdLength = fault.param ? uint16_t(fault.param) : 0xFFFF;
            }
            packet.resize(size);
            std::memcpy(packet.data(), &head, sizeof head);
            if (!e.data.empty()) std::memcpy(packet.data() + sizeof head, e.data.data(), e.data.size());
            size_t length = size;
            if (fault.fault == CAMSIM_EVENT_SHORT_PACKET) {
                length = std::min<size_t>(size, fault.param ? fault.param : 20);
            }
            if (!endpoint_.write(packet.data(), length, thread_.abandon())) break;
            // A write of whole packets that is shorter than the host's transfer ends it with
            // a zero-length packet, or the next event would land in the same transfer.
            if (length % kBulkPacketSize == 0 && length < maxLength &&
                !endpoint_.write(packet.data(), 0, thread_.abandon()))
                break;
            slot_.eventsSent++;
        }
    }
}

}  // namespace camsim
