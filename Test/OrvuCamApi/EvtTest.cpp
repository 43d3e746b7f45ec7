// Camera events on the simulated camera: named events to a signal (GenICam mode) and
// completed event requests in the caller's buffers (request model).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "StreamCamera.h"

using namespace Orvu;

namespace {

// Event id of ExposureEnd in the simulated camera's description.
constexpr uint16_t kExposureEndId = 0x9004;
// The simulator's fault of a camera that sends events beyond its own maximum transfer length.
constexpr int kEventFaultOversize = 5;
// The camera's maximum event transfer length (EIRM + 4).
constexpr uint64_t kMaximumEventTransferLength = 0x30004;

}  // namespace

class EvtTest : public StreamCamera {
protected:
    // The camera's notification switch of one event, "On" or "Off".
    std::string NotificationOf(const char* name)
    {
        CAM_NODE_HANDLE hNode = 0;
        EXPECT_EQ(Nd_GetNode(hCam, "EventSelector", &hNode), 0u);
        EXPECT_EQ(Nd_SetEnumStrValue(hCam, hNode, name, true), 0u);
        EXPECT_EQ(Nd_GetNode(hCam, "EventNotification", &hNode), 0u);
        char value[16] = {};
        uint32_t size = sizeof value;
        EXPECT_EQ(Nd_GetEnumStrValue(hCam, hNode, value, &size, false, true), 0u);
        return value;
    }
    // What the camera tells as its event transfer size, the size Evt_OpenSimple opens with.
    void SetCameraEventTransferSize(uint32_t size)
    {
        ASSERT_EQ(Sim<int (*)(int, uint64_t, const void*, uint32_t)>("camsim_write_memory")(
                      0, kMaximumEventTransferLength, &size, sizeof size),
                  0);
    }

    // Starts the transport log into the test's folder; transportLog names its file.
    void StartTransportLog()
    {
        transportLog = sdk.Dir() + "/transport-log.txt";
        ASSERT_EQ(Log_InitializeFileEx(CAM_TYPE_U3V, transportLog.c_str(), false, 0), 0u);
    }

    CAM_EVENT_HANDLE hEvt = 0;
    std::string transportLog;
};

// The tests that check log lines need the log module, which refuses to write on a nearly full
// disk: they say so and skip before anything ran.
#define SKIP_WITHOUT_ROOM_FOR_LOGS() \
    if (!DiskHasRoomForLogs())       \
    GTEST_SKIP() << "under 200 MiB free in " << sdk.Dir() << ": no log to check"

TEST_F(EvtTest, AnActivatedEventSetsItsSignalUntilDeactivated)
{
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    EXPECT_EQ(Evt_Activate(hEvt, nullptr, signal), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Evt_Activate(hEvt, "NoSuchEvent", signal), CAM_API_STS_INVALID_PARAMETER);
    ASSERT_EQ(Evt_Activate(hEvt, "ExposureEnd", signal), 0u);
    EXPECT_EQ(NotificationOf("ExposureEnd"), "On");
    InjectEvent(kExposureEndId);
    EXPECT_EQ(Sys_WaitForSignal(signal, 20000), 0u);

    ASSERT_EQ(Evt_Deactivate(hEvt, "ExposureEnd"), 0u);
    EXPECT_EQ(NotificationOf("ExposureEnd"), "Off");
    EXPECT_EQ(Evt_Deactivate(hEvt, "ExposureEnd"), CAM_API_STS_INVALID_PARAMETER);
    // A GenICam-mode channel takes no caller buffers.
    std::vector<uint8_t> buffer(1024);
    CAM_EVENT_REQUEST_HANDLE hReq = 0;
    EXPECT_EQ(Evt_CreateRequest(hEvt, buffer.data(), 1024, &hReq), CAM_API_STS_INVALID_EVENT_HANDLE);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    EXPECT_EQ(Evt_Close(hEvt), CAM_API_STS_INVALID_EVENT_HANDLE);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
}

// An event that the channel received while nobody listened to it must not keep it from
// reaching an activation made later: first activation after such an event, and a second
// activation after an event that came between a deactivation and it.
TEST_F(EvtTest, AnActivationGetsEveryEventAfterItWhateverCameBefore)
{
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
    CAM_NODE_HANDLE hFrameId = 0;
    ASSERT_EQ(Nd_GetNode(hCam, "EventExposureEndFrameID", &hFrameId), 0u);
    // Injects an ExposureEnd event with this frame id; unheard, waits until the node map has it.
    auto exposureEnd = [&](uint64_t frameId, bool heard) {
        InjectEvent(kExposureEndId, &frameId, sizeof frameId);
        if (heard)
            return;
        EXPECT_TRUE(WaitFor([&] {
            int64_t value = 0;
            return Nd_GetIntValue(hCam, hFrameId, &value) == 0u && value == int64_t(frameId);
        })) << "event " << frameId << " never reached the node map";
    };
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    uint64_t frameId = 100;
    for (int activation = 0; activation < 2; ++activation) {
        exposureEnd(++frameId, false);
        ASSERT_EQ(Evt_Activate(hEvt, "ExposureEnd", signal), 0u);
        for (int i = 0; i < 5; ++i) {
            exposureEnd(++frameId, true);
            ASSERT_EQ(Sys_WaitForSignal(signal, 20000), 0u) << "activation " << activation << ", event " << i;
        }
        ASSERT_EQ(Evt_Deactivate(hEvt, "ExposureEnd"), 0u);
    }
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
}

TEST_F(EvtTest, OpenSimpleChecksTheBufferCount)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS();
    ASSERT_TRUE(StartApiLog());
    EXPECT_EQ(Evt_OpenSimple(hCam, &hEvt, 2), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Evt_OpenSimple(hCam, &hEvt, 31), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Evt_OpenSimple(hCam, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Evt_OpenSimple(0x1234, &hEvt, 0), CAM_API_STS_INVALID_CAMERA_HANDLE);
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 30), 0u);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    // A camera whose event transfer size is 0: no request would receive any data.
    SetCameraEventTransferSize(0);
    EXPECT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_NE(ApiLog().find("Evt_OpenSimple: maximum event size 0 holds no event data."), std::string::npos);
}

// An event whose data is longer than the channel's maximum size is dropped in either mode with
// a note in the transport log (a request of the caller completes with the buffer-full status
// and no data), and the channel goes on delivering. There are more of them than the channel
// has transfers.
TEST_F(EvtTest, EventsBeyondTheMaximumSizeAreDroppedAndTheChannelGoesOn)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS();
    ASSERT_NO_FATAL_FAILURE(StartTransportLog());
    constexpr int kOversized = 9;
    const std::vector<uint8_t> big(40, 0x5A);
    const uint8_t small[4] = {1, 2, 3, 4};

    // The request model with a size of 28: 40 bytes of data do not fit it.
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    uint32_t size = 28;
    ASSERT_EQ(Evt_Open(hCam, &hEvt, &size, signal), 0u);
    std::vector<std::vector<uint8_t>> buffers(kOversized + 1, std::vector<uint8_t>(size, 0xCD));
    for (auto& buffer : buffers) {
        CAM_EVENT_REQUEST_HANDLE hReq = 0;
        ASSERT_EQ(Evt_CreateRequest(hEvt, buffer.data(), size, &hReq), 0u);
        ASSERT_EQ(Evt_EnqueueRequest(hEvt, hReq), 0u);
    }
    for (int i = 0; i < kOversized; ++i)
        InjectEvent(0x1234, big.data(), static_cast<uint32_t>(big.size()));
    InjectEvent(0x1235, small, sizeof small);
    int dropped = 0;
    CAM_EVENT_INFO info = {};
    ASSERT_TRUE(WaitFor([&] {
        Sys_WaitForSignal(signal, 100);
        CAM_EVENT_REQUEST_HANDLE hReq = 0;
        for (CAM_API_STATUS status; (status = Evt_DequeueRequest(hEvt, &hReq, &info)) != CAM_API_STS_EMPTY_COMPLETE_QUEUE;) {
            if (status == CAM_API_STS_SUCCESS)
                return true;
            EXPECT_EQ(status, CAM_API_STS_BUFFER_FULL);
            ++dropped;
        }
        return false;
    }));
    EXPECT_EQ(dropped, kOversized);
    EXPECT_EQ(info.usEventId, 0x1235);
    EXPECT_EQ(memcmp(info.pvEventData, small, sizeof small), 0);
    EXPECT_EQ(info.pvEventData, buffers[kOversized].data());
    for (int i = 0; i < kOversized; ++i)
        EXPECT_EQ(buffers[i][0], 0xCD) << "no data of an oversized event is copied";
    EXPECT_EQ(Evt_Close(hEvt), 0u);

    // GenICam mode on a camera that sends events beyond its own maximum transfer length, with
    // requests for all of them (an event that finds none queued is lost).
    SetCameraEventTransferSize(100);
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 30), 0u);
    ASSERT_EQ(Evt_Activate(hEvt, "ExposureEnd", signal), 0u);
    ASSERT_EQ(Sys_ResetSignal(signal), 0u);  // the requests above may have set it last
    ASSERT_EQ(Sim<int (*)(int, int, uint32_t, uint32_t)>("camsim_set_event_fault")(0, kEventFaultOversize,
                                                                                   kOversized, 0),
              0);
    const std::vector<uint8_t> huge(200, 0x5A);
    for (int i = 0; i < kOversized; ++i)
        InjectEvent(kExposureEndId, huge.data(), static_cast<uint32_t>(huge.size()));
    InjectEvent(kExposureEndId);
    EXPECT_EQ(Sys_WaitForSignal(signal, 20000), 0u);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
    EXPECT_EQ(Log_TerminateEx(CAM_TYPE_U3V), 0u);
    const std::string log = ReadFile(transportLog);
    EXPECT_NE(log.find("  Event 0x1234 announces 40 bytes of data, more than the event size of 28: its data is dropped.\n"),
              std::string::npos);
    EXPECT_NE(log.find("  Event 0x9004 announces 200 bytes of data, more than the event size of 100: its data is dropped.\n"),
              std::string::npos);
}

// The size is the most event data a request receives: an event whose data fits it arrives with
// its exact data, one byte more is buffer full with no data. An event is whole only when all
// the bytes its header announces arrived; one that is not completes its request as buffer full
// with no data, its rest is never an event of its own (not even where it starts like an event
// header) and the events after it arrive whole. A camera write ends with a short or zero-length
// packet, or with the last byte of the camera's maximum, after which no zero-length packet
// comes; the length field does not move that end either way: one that announces more, or less
// than the 12 bytes it counts, loses nothing after the write, and one that ends the event with
// its transfer while the write goes on makes none of the rest an event. Nothing else of a camera
// write completes a request either: not the bytes after a whole event that announces less than
// its transfer holds (a note says so, and only then), nor any of a write that does not begin
// with an event. A camera that writes past its own maximum by whole packets loses only that
// write, also where its rest and the next events share a transfer. Sizes 1000, 2024 and 4072
// take the event transfers of 1024, 2048 and 4096 bytes that several rows are about.
TEST_F(EvtTest, AnEventPastTheSizeIsBufferFullAndItsRestIsNoEvent)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS();
    ASSERT_NO_FATAL_FAILURE(StartTransportLog());
    constexpr int kEventFaultBadPrefix = 1;
    constexpr int kEventFaultLengthTooLarge = 3;
    constexpr CAM_API_STATUS W = CAM_API_STS_SUCCESS, C = CAM_API_STS_BUFFER_FULL;
    constexpr CAM_API_STATUS kNoEvent = 0xFFFFFFFF;  // the write completes no request
    struct Case {
        uint32_t size;          // the channel's size (Evt_Open)
        uint32_t dataBytes;     // the event's data, behind its 24-byte header
        CAM_API_STATUS status;  // of the request that the write completes
        bool forged = false;    // every later packet of the write starts with an event header
        uint16_t lengthField = 0;  // not 0: the length field the camera announces in place of 12 + data
        bool badPrefix = false;    // the write begins with another prefix than an event's
        // The camera's maximum event write (by default more than the channels take): a write of
        // whole packets shorter than it ends with a zero-length packet.
        uint32_t cameraMaximum = 0x4000;
        bool pastMaximum = false;  // the camera writes it although it is longer than its maximum
        // The note of bytes that follow a whole event in its transfer: how many, and whether the
        // rest of the camera's write follows them.
        uint32_t followedBy = 0;
        bool andTheRest = false;
    } cases[] = {
        // At the size: its data, one byte less, one more.
        {1000, 999, W}, {1000, 1000, W}, {1000, 1001, C},
        {1024, 1023, W}, {1024, 1024, W}, {1024, 1025, C},
        {1500, 1499, W}, {1500, 1500, W}, {1500, 1501, C},
        {2048, 2047, W}, {2048, 2048, W}, {2048, 2049, C},
        {1024, 1000, W}, {1024, 1001, W}, {1024, 1010, W}, {1024, 1024, W, true},
        {2048, 2024, W}, {2048, 2025, W}, {2048, 2034, W}, {2048, 2040, W}, {2048, 2048, W, true},
        {1000, 976, W}, {1000, 990, W},
        // At the camera's maximum: the largest event it sends, and events it sends past it.
        {4096, 4071, W, false, 0, false, 4096}, {4096, 4072, W, false, 0, false, 4096},
        {4096, 4073, C, false, 0, false, 4096, true}, {4096, 4095, C, false, 0, false, 4096, true},
        {4096, 4096, C, false, 0, false, 4096, true}, {4096, 4097, C, false, 0, false, 4096, true},
        // A size above the camera's maximum takes every event that the camera sends.
        {4097, 4072, W, false, 0, false, 4096}, {0x10000, 0x4000 - 24, W},
        // Longer than the size, its rest in the next transfers...
        {1000, 1024, C, true}, {1000, 2024, C, true},  // ...which it fills exactly
        {1000, 3000, C, true}, {2024, 4072, C, true}, {1000, 2000, C, true},
        {1024, 100, C, false, 12 + 200},    // announces more than it sends...
        {1000, 1500, C, false, 12 + 3000},  // ...also beyond the first transfer
        {1000, 1000, C, false, 12 + 2000},  // ...in a write that fills its transfer and ends with a zero-length packet
        {1024, 100, C, false, 4},           // a length below the 12 bytes it counts...
        {1000, 1024, C, true, 4},           // ...tells nothing of where the event ends
        {1000, 1000, C, false, 4},          // ...in a write ended by a zero-length packet
        {1000, 2024, C, true, 4},           // ...after two full transfers
        {1024, 500, W, false, 12 + 100, false, 0x4000, false, 400},  // announces less than it sends: a whole event and more
        {1024, 500, W, false, 12 + 499, false, 0x4000, false, 1},    // ...by one byte
        {1000, 2024, W, true, 12 + 100, false, 0x4000, false, 900, true},  // ...with more transfers of the same write
        {1000, 3000, C, true, 12 + 1500},   // ...that the event ends inside
        {1000, 1000, kNoEvent, false, 0, true},  // no event: a write of one full transfer
        {1000, 2024, kNoEvent, true, 0, true},   // ...of two, the second starts like an event
        {1000, 3000, kNoEvent, true, 0, true},   // ...of three, the last one short
        // Events that end on a packet's edge inside a larger transfer: the camera ends the
        // transfer with a zero-length packet, and the next event has a transfer of its own.
        {2048, 1000, W}, {4096, 1000, W}, {4096, 2024, W},
        // Writes as long as the camera's maximum end without a zero-length packet...
        {1024, 1000, W, false, 0, false, 1024},
        {1000, 2024, C, true, 0, false, 2048},
        {1024, 1000, C, false, 12 + 2000, false, 1024},  // ...also when the length field announces more
        {1024, 1000, C, false, 4, false, 1024},          // ...or less than the 12 bytes it counts
        {1024, 1000, W, false, 12 + 900, false, 1024, false, 100},  // ...or a whole event and more
        {1000, 4072, C, true, 4, false, 4096},
        {2024, 4072, C, true, 4, false, 4096},
        {4096, 4072, C, false, 4, false, 4096},
        {1000, 4072, C, true, 0xFFFF, false, 4096},
        {2024, 4072, C, true, 0xFFFF, false, 4096},
        {4096, 4072, C, false, 0xFFFF, false, 4096},
        {1000, 4072, kNoEvent, true, 0, true, 4096},
        {2024, 4072, kNoEvent, true, 0, true, 4096},
        {4096, 4072, kNoEvent, false, 0, true, 4096},
        // A whole event that ends with its transfer in a write that goes on: to a zero-length
        // packet, to the camera's maximum.
        {1000, 2024, W, true, 12 + 1000, false, 4096},
        {1000, 2024, W, true, 12 + 1000, false, 2048},
        // Past the camera's maximum by one packet, with no zero-length packet after it: the rest
        // and the next event share a transfer.
        {2048, 3048, C, false, 0, false, 2048, true}, {2048, 3048, C, true, 0, false, 2048, true},
        {4096, 5096, C, false, 0, false, 4096, true}, {4096, 5096, C, true, 0, false, 4096, true},
        {0x4000, 17384, C, false, 0, false, 0x4000, true}, {0x4000, 17384, C, true, 0, false, 0x4000, true},
    };
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    uint16_t eventId = 0x9100;
    std::vector<std::string> notes;  // the transport log's notes of bytes dropped after whole events
    // One row; a failed assertion ends only its row, whose channel is closed all the same.
    auto check = [&](const Case& c) {
        struct CloseAtEnd {
            CAM_EVENT_HANDLE& h;
            ~CloseAtEnd()
            {
                if (h != 0)
                    Evt_Close(h);
                h = 0;
            }
        } closeAtEnd{hEvt};
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", data " << c.dataBytes << ", length field "
                                        << (c.lengthField != 0 ? c.lengthField : 12 + c.dataBytes)
                                        << (c.badPrefix ? ", no event" : "") << ", camera maximum " << c.cameraMaximum
                                        << (c.pastMaximum ? ", written past it" : ""));
        SetCameraEventTransferSize(c.cameraMaximum);
        uint32_t size = c.size;
        ASSERT_EQ(Evt_Open(hCam, &hEvt, &size, signal), 0u);
        std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>(size, 0xCD));
        std::vector<CAM_EVENT_REQUEST_HANDLE> requests(buffers.size());
        for (size_t i = 0; i < buffers.size(); ++i) {
            ASSERT_EQ(Evt_CreateRequest(hEvt, buffers[i].data(), size, &requests[i]), 0u);
            ASSERT_EQ(Evt_EnqueueRequest(hEvt, requests[i]), 0u);
        }
        std::vector<uint8_t> data(c.dataBytes);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7 + eventId);
        // Every packet after the first starts like an event, wherever the transfers begin.
        for (uint32_t at = 1024 - 24; c.forged && at + 24 <= data.size(); at += 1024) {
            const uint8_t header[24] = {0x55, 0x33, 0x56, 0x45, 0, 0, 0x00, 0x0C, 12, 0, 1, 0, 0, 0, 0xAD, 0xBA};
            memcpy(data.data() + at, header, sizeof header);
        }
        auto fault = Sim<int (*)(int, int, uint32_t, uint32_t)>("camsim_set_event_fault");
        // One fault per write at most.
        const int kind = c.lengthField != 0 ? kEventFaultLengthTooLarge
                         : c.badPrefix      ? kEventFaultBadPrefix
                         : c.pastMaximum    ? kEventFaultOversize
                                            : 0;
        if (kind != 0) {
            ASSERT_EQ(fault(0, kind, 1, c.lengthField), 0);
        }
        InjectEvent(eventId, data.data(), static_cast<uint32_t>(data.size()));
        const uint8_t next[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        InjectEvent(eventId + 1, next[0], sizeof next[0]);
        InjectEvent(eventId + 2, next[1], sizeof next[1]);

        struct Completed {
            CAM_API_STATUS status;
            CAM_EVENT_REQUEST_HANDLE request;
            CAM_EVENT_INFO info;
        };
        // A write that is no event completes no request: the next events take the first ones.
        const size_t expected = c.status == kNoEvent ? 2 : 3;
        std::vector<Completed> completed;
        ASSERT_TRUE(WaitFor([&] {
            Sys_WaitForSignal(signal, 100);
            Completed one = {};
            while ((one.status = Evt_DequeueRequest(hEvt, &one.request, &one.info)) != CAM_API_STS_EMPTY_COMPLETE_QUEUE)
                completed.push_back(one);
            return completed.size() >= expected;
        }));
        ASSERT_EQ(completed.size(), expected);
        if (c.status != kNoEvent) {
            EXPECT_EQ(completed[0].request, requests[0]);
            EXPECT_EQ(completed[0].status, c.status);
            if (c.status == W) {
                // Its own data and nothing after it, whatever else the transfer held.
                const uint32_t eventData = c.lengthField != 0 ? c.lengthField - 12u : c.dataBytes;
                EXPECT_EQ(completed[0].info.usEventId, eventId);
                EXPECT_EQ(memcmp(buffers[0].data(), data.data(), eventData), 0);
                EXPECT_TRUE(std::all_of(buffers[0].begin() + eventData, buffers[0].end(), [](uint8_t b) { return b == 0xCD; }))
                    << "bytes past the event's data are written";
            } else {
                EXPECT_TRUE(std::all_of(buffers[0].begin(), buffers[0].end(), [](uint8_t b) { return b == 0xCD; }))
                    << "no data of a cut event is copied";
            }
            if (c.followedBy != 0) {
                char note[160];
                snprintf(note, sizeof note, "  Event 0x%04X of %u bytes is followed by %u more bytes%s: no event is taken from them.",
                         eventId, 12 + c.lengthField, c.followedBy, c.andTheRest ? " and the rest of the camera's write" : "");
                notes.push_back(note);
            }
        }
        // The next requests hold the next events, not a piece of the write before them.
        for (size_t i = 0; i < 2; ++i) {
            const Completed& one = completed[expected - 2 + i];
            SCOPED_TRACE(testing::Message() << "event " << i + 1 << " after the write");
            EXPECT_EQ(one.request, requests[expected - 2 + i]);
            EXPECT_EQ(one.status, CAM_API_STS_SUCCESS);
            EXPECT_EQ(one.info.usEventId, eventId + 1 + i);
            EXPECT_EQ(memcmp(buffers[expected - 2 + i].data(), next[i], sizeof next[i]), 0);
        }
        EXPECT_EQ(Evt_Close(hEvt), 0u);
        hEvt = 0;
    };
    for (const Case& c : cases) {
        check(c);
        eventId += 3;
    }
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
    EXPECT_EQ(Log_TerminateEx(CAM_TYPE_U3V), 0u);
    std::vector<std::string> logged;
    std::istringstream log(ReadFile(transportLog));
    for (std::string line; std::getline(log, line);) {
        if (const size_t at = line.find("  Event 0x"); at != std::string::npos && line.find("is followed by") != std::string::npos)
            logged.push_back(line.substr(at));
    }
    EXPECT_EQ(logged, notes);
}

TEST_F(EvtTest, CompletedRequestsCarryThePacketsIdsTimestampAndData)
{
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    EXPECT_EQ(Evt_Open(hCam, &hEvt, nullptr, signal), CAM_API_STS_INVALID_PARAMETER);
    uint32_t size = 0;  // asks for the camera's transfer size
    ASSERT_EQ(Evt_Open(hCam, &hEvt, &size, signal), 0u);
    EXPECT_EQ(size, 1024u);
    std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>(size));
    std::vector<CAM_EVENT_REQUEST_HANDLE> requests(3);
    EXPECT_EQ(Evt_CreateRequest(hEvt, buffers[0].data(), size - 1, &requests[0]), CAM_API_STS_BUFFER_TOO_SMALL);
    for (size_t i = 0; i < buffers.size(); ++i) {
        ASSERT_EQ(Evt_CreateRequest(hEvt, buffers[i].data(), size, &requests[i]), 0u);
        ASSERT_EQ(Evt_EnqueueRequest(hEvt, requests[i]), 0u);
    }
    CAM_EVENT_REQUEST_HANDLE hReq = 0;
    CAM_EVENT_INFO info = {};
    EXPECT_EQ(Evt_DequeueRequest(hEvt, &hReq, nullptr), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Evt_DequeueRequest(hEvt, &hReq, &info), CAM_API_STS_EMPTY_COMPLETE_QUEUE);
    // GenICam mode's registrations need a GenICam-mode channel.
    EXPECT_EQ(Evt_Activate(hEvt, "ExposureEnd", signal), CAM_API_STS_INVALID_EVENT_HANDLE);

    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    InjectEvent(0x1234, data, sizeof data);
    InjectEvent(0x1235, data, sizeof data);
    std::vector<CAM_EVENT_INFO> events;
    ASSERT_TRUE(WaitFor([&] {
        Sys_WaitForSignal(signal, 100);
        while (Evt_DequeueRequest(hEvt, &hReq, &info) == 0) {
            events.push_back(info);
            EXPECT_EQ(Evt_EnqueueRequest(hEvt, hReq), 0u);
        }
        return events.size() >= 2;
    }));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].usEventId, 0x1234);
    EXPECT_EQ(events[1].usEventId, 0x1235);
    EXPECT_NE(events[0].usRequestId, events[1].usRequestId);
    EXPECT_LE(events[0].ullTimestamp, events[1].ullTimestamp);
    for (const CAM_EVENT_INFO& event : events) {
        bool inACallerBuffer = false;
        for (const auto& buffer : buffers)
            inACallerBuffer |= event.pvEventData == buffer.data();
        EXPECT_TRUE(inACallerBuffer);
        EXPECT_EQ(memcmp(event.pvEventData, data, sizeof data), 0);
    }

    ASSERT_EQ(Evt_FlushWaitQueue(hEvt), 0u);
    int flushed = 0;
    while (Evt_DequeueRequest(hEvt, &hReq, &info) == CAM_API_STS_FLUSH_REQUESTED)
        ++flushed;
    EXPECT_EQ(flushed, 3);
    for (CAM_EVENT_REQUEST_HANDLE h : requests)
        EXPECT_EQ(Evt_ReleaseRequest(hEvt, h), 0u);
    EXPECT_EQ(Evt_ReleaseRequest(hEvt, requests[0]), CAM_API_STS_INVALID_REQUEST_HANDLE);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
}

TEST_F(EvtTest, ACallersTransferSizeIsUsedAsItIs)
{
    // Below the camera's own event transfer size (1024), which a size of 0 would take.
    uint32_t size = 512;
    ASSERT_EQ(Evt_Open(hCam, &hEvt, &size, 0), 0u);
    EXPECT_EQ(size, 512u);
    std::vector<uint8_t> buffer(1025, 0xCD);
    CAM_EVENT_REQUEST_HANDLE hReq = 0;
    EXPECT_EQ(Evt_CreateRequest(hEvt, buffer.data(), 511, &hReq), CAM_API_STS_BUFFER_TOO_SMALL);
    EXPECT_EQ(Evt_CreateRequest(hEvt, buffer.data(), 512, &hReq), 0u);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    // More than the camera sends: every event that it sends fits.
    size = 1025;
    ASSERT_EQ(Evt_Open(hCam, &hEvt, &size, 0), 0u);
    EXPECT_EQ(Evt_CreateRequest(hEvt, buffer.data(), 1025, &hReq), 0u);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    // One byte of data: an event with one byte receives it, a larger one is buffer full, an
    // event without data arrives as well.
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    size = 1;
    ASSERT_EQ(Evt_Open(hCam, &hEvt, &size, signal), 0u);
    std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>(1, 0xCD));
    for (auto& one : buffers) {
        ASSERT_EQ(Evt_CreateRequest(hEvt, one.data(), size, &hReq), 0u);
        ASSERT_EQ(Evt_EnqueueRequest(hEvt, hReq), 0u);
    }
    const uint8_t data[2] = {0x42, 0x43};
    InjectEvent(0x1301, data, 1);
    InjectEvent(0x1302, data, 2);
    InjectEvent(kExposureEndId);
    std::vector<CAM_API_STATUS> statuses;
    std::vector<CAM_EVENT_INFO> infos;
    ASSERT_TRUE(WaitFor([&] {
        Sys_WaitForSignal(signal, 100);
        CAM_EVENT_INFO info = {};
        for (CAM_API_STATUS status; (status = Evt_DequeueRequest(hEvt, &hReq, &info)) != CAM_API_STS_EMPTY_COMPLETE_QUEUE;) {
            statuses.push_back(status);
            infos.push_back(info);
        }
        return statuses.size() >= 3;
    }));
    EXPECT_EQ(statuses, (std::vector<CAM_API_STATUS>{CAM_API_STS_SUCCESS, CAM_API_STS_BUFFER_FULL, CAM_API_STS_SUCCESS}));
    EXPECT_EQ(buffers[0][0], 0x42);
    EXPECT_EQ(buffers[1][0], 0xCD);
    EXPECT_EQ(buffers[2][0], 0xCD);
    EXPECT_EQ(infos[2].usEventId, kExposureEndId);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
    size = 0;
    EXPECT_EQ(Evt_Open(0x1234, &hEvt, &size, 0), CAM_API_STS_INVALID_CAMERA_HANDLE);
}
