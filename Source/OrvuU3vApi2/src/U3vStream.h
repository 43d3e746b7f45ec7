// Stream channel: assembles the leader, payload and trailer of each image block into the
// oldest request the caller has queued, completes it with a status from the trailer checks,
// a time-out, a flush or the camera's removal, and counts blocks that found no request.
#pragma once

#include <libusb.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "SignalObject.h"
#include "U3vApi.h"
#include "U3vChannelPipe.h"
#include "U3vHandle.h"
#include "U3vStreamPacket.h"

class U3V_DeadlineList;
class U3V_Device;
class U3V_DeviceInfo;

class U3V_Stream {
public:
    // `deadlines` runs the requests' time-outs (none without it).
    U3V_Stream(std::shared_ptr<U3V_DeviceInfo> record, std::shared_ptr<U3V_Device> device,
               U3V_DeadlineList* deadlines);
    ~U3V_Stream();
    U3V_Stream(const U3V_Stream&) = delete;
    U3V_Stream& operator=(const U3V_Stream&) = delete;

    // Claims the stream interface (3 when someone else holds it, 14 when the camera is gone;
    // 0xFFFFFFFE without one) and starts 64 transfers of MaxPacketSize bytes.
    U3V_API_STATUS OpenStream(_U3V_SIG_HANDLE* signal, const _U3V_STRM_BUF_INFO& parameters);
    // Keeps the caller's signal and a copy of the parameters (OpenStream does this first).
    void SetParameters(_U3V_SIG_HANDLE* signal, const _U3V_STRM_BUF_INFO& parameters);
    // Flushes with status 6, stops the reader, forgets every entry, releases the interface.
    void CloseStream();

    U3V_API_STATUS PutRequest(_U3V_STRM_REQ* request);
    U3V_API_STATUS GetRequest(_U3V_STRM_REQ** request);
    // Completes every active, then every queued request with `status`.
    U3V_API_STATUS FlushRequest(uint32_t status = U3V_REQ_STS_FLUSH_REQUESTED, bool setSignal = false);
    uint64_t LostCount();
    void AbortReader();

    U3V_HANDLE Id() const { return id_; }

    // One transfer's bytes, as the event-pump thread hands them over (exposed for tests).
    void OnTransferData(const uint8_t* data, uint32_t length);

private:
    const U3V_HANDLE id_ = U3vNewHandle();
    struct U3V_Buffer {
        _U3V_STRM_REQ* request;
        uint32_t received;
        uint64_t blockId;
        uint32_t deadline;     // its time-out's id in the deadline list, 0 without one
        U3vLeaderImage image;  // the image its leader declares
        bool brokenLeader;     // the leader was damaged: the block cannot be whole
    };

    // Stream lock held.
    void OUVStreamSetEvent(U3V_Buffer entry, uint32_t size, uint32_t status, bool setSignal);
    void OnLeader(const uint8_t* data, uint32_t length, bool broken);
    // The status of a block whose trailer is consistent: incomplete when its leader was broken
    // or the bytes fall short of the image its leader declares, cut to the lines the trailer
    // says were sent (a frame of variable height).
    static uint32_t BlockStatus(const U3V_Buffer& entry, const U3vTrailerFields& trailer);
    // Copies outside the stream lock (`lock` holds it on entry and on return).
    void OnPayload(std::unique_lock<std::mutex>& lock, const uint8_t* data, uint32_t length);
    // Waits until no payload copy into an active request is running (stream lock held).
    void WaitForPayloadCopy(std::unique_lock<std::mutex>& lock);
    void OnTrailer(const uint8_t* data, uint32_t length);
    static void StreamRequestTimeout(uint32_t deadlineId, void* context);
    static bool OUVStreamReadComplete(void* owner, libusb_transfer* transfer);

    std::deque<U3V_Buffer> queued_;
    std::deque<U3V_Buffer> active_;
    std::deque<U3V_Buffer> completed_;
    std::mutex lock_;
    bool closed_ = false;
    bool copying_ = false;  // the pump thread copies into the oldest active request
    bool inBlock_ = false;  // a leader came and its block's trailer has not yet
    bool orphan_ = false;   // data without a leader came and was counted lost
    std::condition_variable copyDone_;
    std::shared_ptr<U3V_Device> device_;
    std::shared_ptr<U3V_DeviceInfo> record_;
    U3V_DeadlineList* deadlines_;
    U3V_ChannelPipe pipe_;
    _U3V_SIG_HANDLE* signal_ = nullptr;
    _U3V_STRM_BUF_INFO info_{};
    uint64_t lostCount_ = 0;
};
