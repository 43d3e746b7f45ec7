// Event channel: hands each event packet of the camera to the oldest request the caller has
// queued (header into the request, data into its buffer); requests may time out while queued,
// be flushed, or be completed when the camera is removed.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "SignalObject.h"
#include "U3vApi.h"
#include "U3vChannelPipe.h"
#include "U3vHandle.h"

class U3V_Device;
class U3V_DeviceInfo;
class U3V_Timer;
class U3V_TimerCtrl;

constexpr uint32_t kU3vEventPrefix = 0x45563355;  // "U3VE"
// The longest event the framing can announce: a 16-bit length behind the 12-byte header.
constexpr uint32_t kU3vEventFramingLimit = 12 + 0xFFFF;

class U3V_Event {
public:
    U3V_Event(std::shared_ptr<U3V_DeviceInfo> record, std::shared_ptr<U3V_Device> device, U3V_TimerCtrl* pool);
    ~U3V_Event();
    U3V_Event(const U3V_Event&) = delete;
    U3V_Event& operator=(const U3V_Event&) = delete;

    // Claims the event interface (3 when someone else holds it, 14 when the camera is gone;
    // 0xFFFFFFFE without one) and starts 8 transfers. `maxEventSize`: the most event data a
    // request receives; `cameraMaximum`: the longest write the camera makes on the endpoint.
    // A transfer holds the largest event, its data and its 24-byte header, in whole packets,
    // but never more packets than the camera's longest write takes.
    U3V_API_STATUS OpenEvent(_U3V_SIG_HANDLE* signal, uint32_t maxEventSize, uint32_t cameraMaximum);
    // `packetSize`: the event endpoint's (SuperSpeed bulk when it cannot tell).
    void SetParameters(_U3V_SIG_HANDLE* signal, uint32_t maxEventSize,
                       uint32_t cameraMaximum = kU3vEventFramingLimit, uint32_t packetSize = 1024);
    void CloseEvent();

    U3V_API_STATUS PutRequest(_U3V_EVT_REQ* request);
    U3V_API_STATUS GetRequest(_U3V_EVT_REQ** request);
    U3V_API_STATUS FlushRequest(uint32_t status = U3V_REQ_STS_FLUSH_REQUESTED, bool setSignal = false);
    void AbortReader();

    U3V_HANDLE Id() const { return id_; }

    // One received transfer of `length` bytes (exposed for tests), 0 for a zero-length packet:
    // full when it holds the transfer size, else ended by a short or zero-length packet.
    // `overflowed`: it ended inside a packet that did not fit (a packet beyond the endpoint's
    // size), of which only the first bytes arrived.
    void OUVMakeEventData(const uint8_t* data, uint32_t length, bool overflowed = false);

private:
    const U3V_HANDLE id_ = U3vNewHandle();
    struct U3V_EvtBuffer {
        _U3V_EVT_REQ* request;
        U3V_Timer* timer;
    };

    void OUVEventSetEvent(U3V_EvtBuffer entry, uint32_t status, bool setSignal);  // event lock held
    // Completes the oldest queued request with the event whose header `event` points at;
    // `fits`: every byte that its header announces arrived, and its data fits the maximum
    // event size (event lock held).
    void DeliverEvent(const uint8_t* event, bool fits);
    // The first packet boundary at or after `from` where an event begins that ends exactly
    // with the transfer, as its length field says; `length` when there is none.
    uint32_t FindEventEndingTransfer(const uint8_t* data, uint32_t length, uint32_t from) const;
    static void EventRequestTimeout(uint32_t timerId, void* context);
    static bool OUVEventReadComplete(void* owner, libusb_transfer* transfer);

    std::shared_ptr<U3V_Device> device_;
    std::shared_ptr<U3V_DeviceInfo> record_;
    U3V_TimerCtrl* pool_;
    U3V_ChannelPipe pipe_;
    _U3V_SIG_HANDLE* signal_ = nullptr;
    uint32_t maxEventSize_ = 0;
    uint32_t transferSize_ = 0;
    uint32_t packetSize_ = 1024;
    uint32_t cameraMaximum_ = kU3vEventFramingLimit;
    // Bytes of the camera's write that the transfers so far took and that no packet has ended
    // yet, 0 between writes. Only the first transfer of a write is an event: the rest is none,
    // whatever it looks like.
    uint32_t writeBytes_ = 0;
    // The last write ended with the camera's maximum, where no packet tells its end: what
    // follows may be more of a write that broke the maximum as well as new writes, until a
    // short or zero-length packet ends a transfer.
    bool afterMaximum_ = false;
    std::deque<U3V_EvtBuffer> queued_;
    std::deque<U3V_EvtBuffer> completed_;
    std::mutex lock_;
    bool closed_ = false;
};
