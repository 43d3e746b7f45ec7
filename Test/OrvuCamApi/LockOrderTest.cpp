// Camera API calls made from a node callback that runs inside the node map's lock, while
// other threads take the locks that those calls take: events arriving on the event thread,
// and selector-then-value pairs of the feature functions. Every call returns.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest-spi.h>

#include "CamLibLoader.h"
#include "Emulator.h"
#include "GenApi/GenApi.h"
#include "StreamCamera.h"

using namespace Orvu;

namespace {

// Event id of ExposureEnd in the simulated camera's description.
constexpr uint16_t kExposureEndId = 0x9004;

GenApi::INode* NodeOf(CAM_NODE_HANDLE hNode)
{
    return reinterpret_cast<GenApi::INode*>(static_cast<uintptr_t>(hNode));
}

// Runs the threads' work and waits for all of them, for a deadline that only a hang misses.
// A hang ends the process: its stuck threads hold the camera that the fixture would close.
void AllReturn(const char* what, std::vector<std::function<void()>> work)
{
    std::vector<std::thread> threads;
    std::vector<std::future<void>> done;
    for (auto& w : work) {
        auto promise = std::make_shared<std::promise<void>>();
        done.push_back(promise->get_future());
        threads.emplace_back([w, promise] {
            w();
            promise->set_value();
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    for (auto& d : done) {
        if (d.wait_until(deadline) != std::future_status::ready) {
            fprintf(stderr, "%s: a thread never returned (lock-order hang)\n", what);
            fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }
    for (auto& t : threads)
        t.join();
}

}  // namespace

class LockOrderTest : public StreamCamera {
protected:
    void SetUp() override
    {
        StreamCamera::SetUp();
        ASSERT_EQ(Nd_GetNode(hCam, "Gain", &hGain), 0u);
    }
    // Writes Gain `count` times, each write firing the Gain callbacks.
    void WriteGain(int count, double base)
    {
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(Nd_SetFloatValue(hCam, hGain, base + (i % 2), true), 0u);
    }

    CAM_NODE_HANDLE hGain = 0;
};

// The event thread takes the node map's lock to deliver each event; a Gain callback, inside
// that lock on the writing threads, takes the event's registration off and on again.
TEST_F(LockOrderTest, AnInsideLockCallbackDeactivatesAndActivatesAnEventWhileEventsArrive)
{
    CAM_EVENT_HANDLE hEvt = 0;
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    ASSERT_EQ(Evt_Activate(hEvt, "ExposureEnd", signal), 0u);

    std::atomic<int> calls{0}, failures{0};
    std::atomic<uint32_t> closeStatus{0};
    const GenApi::CallbackHandleType callback = GenApi::Register(
        NodeOf(hGain), std::function<void(GenApi::INode*)>([&](GenApi::INode*) {
            if (calls++ == 0)
                closeStatus = Evt_Close(hEvt);  // would join the event thread, which waits for this lock
            if (Evt_Deactivate(hEvt, "ExposureEnd") != 0u || Evt_Activate(hEvt, "ExposureEnd", signal) != 0u)
                ++failures;
        }));

    CAM_NODE_HANDLE hFrameId = 0;
    ASSERT_EQ(Nd_GetNode(hCam, "EventExposureEndFrameID", &hFrameId), 0u);
    auto delivered = [&](uint64_t frameId) {
        int64_t value = 0;
        return Nd_GetIntValue(hCam, hFrameId, &value) == 0u && uint64_t(value) == frameId;
    };
    std::atomic<bool> writing{true};
    std::atomic<int> heard{0};  // events the activation signalled while the writes ran
    std::thread listener([&] {
        while (writing)
            if (Sys_WaitForSignal(signal, 50) == 0u)
                ++heard;
    });
    auto inject = Sim<int (*)(int, uint16_t, const void*, uint32_t)>("camsim_inject_event");
    std::thread events([&] {
        // One event at a time, each once the node map has the one before: a backlog would
        // outlast the writes.
        for (uint64_t frameId = 1; writing; ++frameId) {
            inject(0, kExposureEndId, &frameId, sizeof frameId);
            while (writing && !delivered(frameId))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Half-way each writer waits until the registration that the callbacks keep switching has
    // heard an event since it got there, so events certainly meet the writes.
    auto writeAndHear = [&](double base) {
        WriteGain(100, base);
        const int before = heard;
        EXPECT_TRUE(WaitFor([&] { return heard > before; })) << "no event heard while the writes ran";
        WriteGain(100, base);
    };
    AllReturn("Gain writes whose callback switches an event",
              {[&] { writeAndHear(1.0); }, [&] { writeAndHear(3.0); }});
    writing = false;
    events.join();
    listener.join();
    EXPECT_TRUE(NodeOf(hGain)->DeregisterCallback(callback));

    EXPECT_EQ(calls, 400);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(closeStatus, CAM_API_STS_BUSY);
    // The registration that the last callback made hears the camera's later events. Once the
    // node map has the first of them, every event of the writes is delivered.
    uint64_t frameId = 1ull << 32;  // beyond the frame ids of the writes
    InjectEvent(kExposureEndId, &frameId, sizeof frameId);
    ASSERT_TRUE(WaitFor([&] { return delivered(frameId); }));
    Sys_WaitForSignal(signal, 0);
    ++frameId;
    InjectEvent(kExposureEndId, &frameId, sizeof frameId);
    EXPECT_EQ(Sys_WaitForSignal(signal, 20000), 0u);
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
}

// A callback on the event's own node runs on the event thread, inside the node map's lock,
// once for each of the two deliveries of every event. An activation made there, in either
// delivery, answers 0 and sets its signal for every later event, not for the one under way.
TEST_F(LockOrderTest, AnActivationOnTheEventThreadHearsTheNextEventOn)
{
    CAM_EVENT_HANDLE hEvt = 0;
    ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
    CAM_SIGNAL_HANDLE signal = 0;
    ASSERT_EQ(Sys_CreateSignal(&signal), 0u);
    CAM_NODE_HANDLE hEventNode = 0;
    ASSERT_EQ(Nd_GetNode(hCam, "EventExposureEnd", &hEventNode), 0u);

    std::atomic<int> calls{0}, activateAt{0};
    std::atomic<uint32_t> status{0xFFFF};
    const GenApi::CallbackHandleType callback = GenApi::Register(
        NodeOf(hEventNode), std::function<void(GenApi::INode*)>([&](GenApi::INode*) {
            if (++calls == activateAt)
                status = Evt_Activate(hEvt, "ExposureEnd", signal);
        }));
    for (int delivery : {1, 2}) {
        SCOPED_TRACE(delivery == 1 ? "activated in the first delivery" : "activated in the second delivery");
        calls = 0;
        status = 0xFFFF;
        activateAt = delivery;
        InjectEvent(kExposureEndId);
        // The count moves before the activation returns.
        ASSERT_TRUE(WaitFor([&] { return calls == 2 && status != 0xFFFF; }));
        ASSERT_EQ(status, 0u);
        EXPECT_EQ(Sys_WaitForSignal(signal, 0), CAM_API_STS_TIMEOUT) << "heard the event it was made in";
        for (int later = 0; later < 3; ++later) {
            InjectEvent(kExposureEndId);
            ASSERT_EQ(Sys_WaitForSignal(signal, 20000), 0u) << "later event " << later;
        }
        // Both deliveries of every event are over before the next case counts again.
        ASSERT_TRUE(WaitFor([&] { return calls == 2 * 4; }));
        ASSERT_EQ(Evt_Deactivate(hEvt, "ExposureEnd"), 0u);
    }
    EXPECT_TRUE(NodeOf(hEventNode)->DeregisterCallback(callback));
    EXPECT_EQ(Evt_Close(hEvt), 0u);
    EXPECT_EQ(Sys_CloseSignal(signal), 0u);
}

// A lookup table pair (index, then value) of another thread and one made inside a Gain
// callback, inside the node map's lock: both return, and neither lands between the other's
// index and value.
TEST_F(LockOrderTest, AnInsideLockCallbackReadsALutValueWhileAnotherThreadSetsThem)
{
    constexpr int32_t kWatched = 7;  // the callback reads it, nobody writes it
    uint32_t watched = 0;
    ASSERT_EQ(GetCamLutValue(hCam, kWatched, &watched), 0u);
    auto valueOf = [watched](int32_t index) { return (watched + 1 + uint32_t(index) * 3) % 4096; };

    std::atomic<int> calls{0}, failures{0};
    const GenApi::CallbackHandleType callback = GenApi::Register(
        NodeOf(hGain), std::function<void(GenApi::INode*)>([&](GenApi::INode*) {
            ++calls;
            uint32_t value = 0;
            if (GetCamLutValue(hCam, kWatched, &value) != 0u || value != watched)
                ++failures;
        }));
    AllReturn("Gain writes whose callback reads the lookup table, beside lookup table writes",
              {[&] { WriteGain(200, 1.0); },
               [&] {
                   for (int i = 0; i < 200; ++i) {
                       const int32_t index = 8 + i % 32;
                       EXPECT_EQ(SetCamLutValue(hCam, index, valueOf(index)), 0u);
                   }
               }});
    EXPECT_TRUE(NodeOf(hGain)->DeregisterCallback(callback));

    EXPECT_EQ(calls, 200);
    EXPECT_EQ(failures, 0) << "a read inside the callback failed or met another pair's index";
    uint32_t value = 0;
    ASSERT_EQ(GetCamLutValue(hCam, kWatched, &value), 0u);
    EXPECT_EQ(value, watched);
    for (int32_t index = 8; index < 40; ++index) {
        ASSERT_EQ(GetCamLutValue(hCam, index, &value), 0u);
        EXPECT_EQ(value, valueOf(index)) << "index " << index;
    }
}

namespace {

// One call of UC_Nd_UnlockNodeMap through the camera API's forwarder, made where a row says.
struct UnlockProbe {
    CAM_HANDLE hCam = 0;
    std::atomic<bool> asked{false};
    std::atomic<int> answers{0};
    std::atomic<uint32_t> status{0xFFFFFFFF};
    // Unlocks once, however often the place is reached.
    void Unlock()
    {
        if (asked.exchange(true))
            return;
        status = _Uc_Nd_UnlockNodeMap(hCam);
        ++answers;
    }
};

void UnlockInImageCallback(CAM_HANDLE, CAM_STRM_HANDLE, _CAM_IMAGE_INFO*, uint32_t, void* context)
{
    static_cast<UnlockProbe*>(context)->Unlock();
}

// Gain callbacks of this thread.
thread_local int t_gainCalls = 0;

struct UnlockRow {
    const char* where;
    std::function<void(UnlockProbe&)> run;  // returns once the probe has answered
    uint32_t expected;
};

}  // namespace

// UC_Nd_UnlockNodeMap releases only a hold that UC_Nd_LockNodeMap took on the same thread.
// Everywhere else it answers ACCESS_DENIED with an ERROR line and changes nothing: another
// thread's hold stays whole, a write that runs a callback keeps its hold to its end, and every
// later write, from any thread, fires its callbacks once, as it ends.
TEST_F(LockOrderTest, AnUnlockOfTheNodeMapWithoutAHoldOfTheSameThreadIsRefused)
{
    const bool logged = DiskHasRoomForLogs();
    const std::string camLog = sdk.Dir() + "/camlib-log.txt";
    if (logged)
        ASSERT_EQ(Log_InitializeFileCamEx(CAM_TYPE_U3V, camLog.c_str(), false, 0), 0u);
    else
        NoteUnchecked("the ERROR lines (less than 200 MiB free: the log does not write)");
    auto inGainCallback = [&](GenApi::ECallbackType type, std::function<void()> write) {
        return [this, type, write](UnlockProbe& probe) {
            const GenApi::CallbackHandleType h = GenApi::Register(
                NodeOf(hGain), std::function<void(GenApi::INode*)>([&probe](GenApi::INode*) { probe.Unlock(); }),
                type);
            AllReturn("a Gain write whose callback unlocks the node map", {write});
            EXPECT_TRUE(NodeOf(hGain)->DeregisterCallback(h));
        };
    };
    auto writeGain = [this] { WriteGain(1, 2.0); };
    const UnlockRow rows[] = {
        {"a plain thread", [](UnlockProbe& probe) { std::thread([&] { probe.Unlock(); }).join(); },
         CAM_API_STS_ACCESS_DENIED},
        {"a plain thread while another one holds the node map",
         [this](UnlockProbe& probe) {
             std::atomic<int> calls{0};
             const GenApi::CallbackHandleType h = GenApi::Register(
                 NodeOf(hGain), std::function<void(GenApi::INode*)>([&](GenApi::INode*) { ++calls; }));
             std::atomic<bool> held{false};
             AllReturn("a hold of the node map beside a refused unlock",
                       {[&] {
                            ASSERT_EQ(_Uc_Nd_LockNodeMap(hCam), 0u);
                            WriteGain(1, 2.0);
                            held = true;
                            EXPECT_TRUE(WaitFor([&] { return probe.answers > 0; }));
                            EXPECT_EQ(calls, 0) << "the other thread's unlock ended this hold";
                            EXPECT_EQ(_Uc_Nd_UnlockNodeMap(hCam), 0u);
                            EXPECT_EQ(calls, 1);
                        },
                        [&] {
                            EXPECT_TRUE(WaitFor([&] { return held.load(); }));
                            probe.Unlock();
                        }});
             EXPECT_TRUE(NodeOf(hGain)->DeregisterCallback(h));
         },
         CAM_API_STS_ACCESS_DENIED},
        {"an inside-lock Gain callback", inGainCallback(GenApi::cbPostInsideLock, writeGain),
         CAM_API_STS_ACCESS_DENIED},
        {"an outside-lock Gain callback", inGainCallback(GenApi::cbPostOutsideLock, writeGain),
         CAM_API_STS_ACCESS_DENIED},
        {"an inside-lock Gain callback that the end of its thread's own hold fires",
         inGainCallback(GenApi::cbPostInsideLock,
                        [this] {
                            ASSERT_EQ(_Uc_Nd_LockNodeMap(hCam), 0u);
                            WriteGain(1, 2.0);
                            EXPECT_EQ(_Uc_Nd_UnlockNodeMap(hCam), 0u);
                        }),
         CAM_API_STS_ACCESS_DENIED},
        {"an inside-lock callback on the event thread",
         [this](UnlockProbe& probe) {
             CAM_NODE_HANDLE hEventNode = 0;
             ASSERT_EQ(Nd_GetNode(hCam, "EventExposureEnd", &hEventNode), 0u);
             CAM_EVENT_HANDLE hEvt = 0;
             ASSERT_EQ(Evt_OpenSimple(hCam, &hEvt, 0), 0u);
             const GenApi::CallbackHandleType h = GenApi::Register(
                 NodeOf(hEventNode),
                 std::function<void(GenApi::INode*)>([&probe](GenApi::INode*) { probe.Unlock(); }));
             InjectEvent(kExposureEndId);
             EXPECT_TRUE(WaitFor([&] { return probe.answers > 0; }));
             EXPECT_TRUE(NodeOf(hEventNode)->DeregisterCallback(h));
             EXPECT_EQ(Evt_Close(hEvt), 0u);
         },
         CAM_API_STS_ACCESS_DENIED},
        {"the image callback",
         [this](UnlockProbe& probe) {
             CAM_STRM_HANDLE hStrm = 0;
             uint32_t payload = 0;
             ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 4, 0), 0u);
             ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &probe, UnlockInImageCallback), 0u);
             ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
             EXPECT_TRUE(WaitFor([&] { return probe.answers > 0; }));
             EXPECT_EQ(Strm_Stop(hStrm), 0u);
             EXPECT_EQ(Strm_Close(hStrm), 0u);
         },
         CAM_API_STS_ACCESS_DENIED},
        {"an inside-lock Gain callback after it locked the node map itself",
         [this](UnlockProbe& probe) {
             const GenApi::CallbackHandleType h = GenApi::Register(
                 NodeOf(hGain), std::function<void(GenApi::INode*)>([&](GenApi::INode*) {
                     if (probe.asked)
                         return;
                     EXPECT_EQ(_Uc_Nd_LockNodeMap(hCam), 0u);
                     probe.Unlock();
                 }));
             AllReturn("a Gain write whose callback locks and unlocks the node map", {[this] { WriteGain(1, 2.0); }});
             EXPECT_TRUE(NodeOf(hGain)->DeregisterCallback(h));
         },
         0u},
    };
    int refused = 0;
    for (const UnlockRow& row : rows) {
        SCOPED_TRACE(row.where);
        UnlockProbe probe;
        probe.hCam = hCam;
        row.run(probe);
        EXPECT_EQ(probe.answers, 1);
        EXPECT_EQ(probe.status, row.expected);
        refused += row.expected == CAM_API_STS_ACCESS_DENIED;
        // The node map goes on as before: each write, on either thread, fires its callback on
        // that thread as it ends.
        std::atomic<int> calls{0};
        const GenApi::CallbackHandleType h = GenApi::Register(
            NodeOf(hGain), std::function<void(GenApi::INode*)>([&](GenApi::INode*) {
                ++calls;
                ++t_gainCalls;
            }));
        auto writes = [&](std::atomic<int>& done) {
            for (int i = 0; i < 3; ++i) {
                const int before = t_gainCalls;
                WriteGain(1, 1.0 + i);
                ++done;
                EXPECT_EQ(t_gainCalls, before + 1) << "the callback did not come with its write";
            }
        };
        std::atomic<int> done{0};
        AllReturn("Gain writes after an unlock", {[&] { writes(done); }, [&] { writes(done); }});
        EXPECT_EQ(calls, done);
        EXPECT_TRUE(NodeOf(hGain)->DeregisterCallback(h));
        EXPECT_EQ(_Uc_Nd_UnlockNodeMap(hCam), CAM_API_STS_ACCESS_DENIED) << "this thread holds nothing";
        ++refused;
    }
    if (!logged)
        return;
    EXPECT_EQ(Log_TerminateCamEx(CAM_TYPE_U3V), 0u);
    const std::string log = ReadFile(camLog);
    int lines = 0;
    for (size_t at = log.find("UC_Nd_UnlockNodeMap: "); at != std::string::npos;
         at = log.find("UC_Nd_UnlockNodeMap: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, refused) << log;
}

namespace {

// Waits for the flag, for a deadline that only a missing step misses.
void AwaitFlag(const std::atomic<bool>& flag)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}

// An image callback that, once armed, holds its image (and the stream's callback lock) until
// a Gain callback runs, then reads Gain, which needs the node map's lock that the Gain
// callback's thread holds.
struct Meeting {
    CAM_HANDLE hCam = 0;
    CAM_NODE_HANDLE hGain = 0;
    std::atomic<bool> armed{false}, inImageCallback{false}, inGainCallback{false};
    std::atomic<int> images{0};
};

void ReadGainPerImage(CAM_HANDLE, CAM_STRM_HANDLE, _CAM_IMAGE_INFO*, uint32_t, void* context)
{
    auto* meeting = static_cast<Meeting*>(context);
    if (meeting->armed && !meeting->inImageCallback.exchange(true))
        AwaitFlag(meeting->inGainCallback);
    double gain = 0;
    Nd_GetFloatValue(meeting->hCam, meeting->hGain, &gain, false, false);
    ++meeting->images;
}

}  // namespace

// The image callback takes the node map's lock while the stream holds its image and its
// callback lock; a Gain callback, inside the map's lock, sets the image callback again and
// reads the newest image while that image callback waits for the map.
TEST_F(LockOrderTest, AnInsideLockCallbackSetsTheImageCallbackAndReadsTheImageWhileImagesArrive)
{
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 0;
    ASSERT_EQ(Strm_OpenSimple(hCam, &hStrm, &payload, 0, 4, 0), 0u);
    Meeting meeting;
    meeting.hCam = hCam;
    meeting.hGain = hGain;
    ASSERT_EQ(Strm_SetCallbackImageAcquired(hStrm, &meeting, ReadGainPerImage), 0u);
    ASSERT_EQ(Strm_Start(hStrm, 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return meeting.images > 0; }));

    std::vector<uint8_t> image(payload);
    std::atomic<uint32_t> setStatus{0xFFFFFFFF}, readStatus{0xFFFFFFFF};
    const GenApi::CallbackHandleType callback = GenApi::Register(
        NodeOf(hGain), std::function<void(GenApi::INode*)>([&](GenApi::INode*) {
            meeting.inGainCallback = true;
            AwaitFlag(meeting.inImageCallback);
            setStatus = Strm_SetCallbackImageAcquired(hStrm, &meeting, ReadGainPerImage);
            uint32_t size = payload;
            readStatus = Strm_ReadCurrentImage(hStrm, image.data(), &size, nullptr);
        }));
    meeting.armed = true;
    AllReturn("A Gain write whose callback sets the image callback while that callback reads Gain",
              {[&] { WriteGain(1, 1.0); }});
    EXPECT_TRUE(NodeOf(hGain)->DeregisterCallback(callback));
    EXPECT_TRUE(meeting.inImageCallback);
    EXPECT_EQ(setStatus, 0u);
    EXPECT_TRUE(readStatus == 0u || readStatus == CAM_API_STS_BUSY) << readStatus;
    const int seen = meeting.images;
    EXPECT_TRUE(WaitFor([&] { return meeting.images > seen; })) << "images go on";
    EXPECT_EQ(Strm_Stop(hStrm), 0u);
    EXPECT_EQ(Strm_Close(hStrm), 0u);
}

namespace {

// What a row of the busy table opens before its call.
struct InsideLockScene {
    CAM_NODE_HANDLE hGain = 0;
    CAM_STRM_HANDLE hStrm = 0;
    uint32_t payload = 0;
    CAM_EVENT_HANDLE hEvt = 0;
    CAM_SIGNAL_HANDLE signal = 0;
    CallbackCounts images;
    // An image callback that, once armed, keeps its image locked until released.
    std::atomic<bool> armed{false}, holding{false}, release{false};
    std::atomic<uint64_t> heldBlockId{0};
};

void HoldImage(CAM_HANDLE, CAM_STRM_HANDLE, _CAM_IMAGE_INFO* info, uint32_t, void* context)
{
    auto* scene = static_cast<InsideLockScene*>(context);
    if (!scene->armed || scene->holding)
        return;
    scene->heldBlockId = info->ullBlockId;
    scene->holding = true;
    AwaitFlag(scene->release);
}

// A call that answers BUSY from inside the node map's lock: what it needs open, the call, and
// what shows afterwards that its handle still works and that the same call made from outside
// ends it.
struct BusyRow {
    const char* call;
    std::function<void(InsideLockScene&)> setUp;
    std::function<uint32_t(InsideLockScene&)> inside;
    std::function<void(InsideLockScene&)> afterwards;
};

}  // namespace

// Each row runs in a process of its own (a death test's child), so that a row whose call ends
// the camera under its own callback fails as that row instead of ending the whole run.
class InsideLockBusyDeathTest : public StreamCamera {
protected:
    void SetUp() override
    {
        USE_FRESH_PROCESS_DEATH_TESTS();
        terminateAtEnd = false;  // nothing starts here; each row's process starts its own camera
    }

    // Runs the row in this process and ends it: exit code 0 when every check held, otherwise
    // 1 with each failure on stderr, where the death test shows it.
    [[noreturn]] void RunRow(const BusyRow& row)
    {
        ::testing::TestPartResultArray failures;
        // Outlives the checks: after a failed set-up the stream's thread may still use it.
        InsideLockScene scene;
        {
            ::testing::ScopedFakeTestPartResultReporter collect(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            RunChecks(row, scene, failures);
        }
        for (int i = 0; i < failures.size(); ++i) {
            const ::testing::TestPartResult& failure = failures.GetTestPartResult(i);
            fprintf(stderr, "%s:%d: %s\n", failure.file_name() != nullptr ? failure.file_name() : "?",
                    failure.line_number(), failure.message());
        }
        fflush(stderr);
        std::_Exit(failures.size() == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
    }

private:
    void RunChecks(const BusyRow& row, InsideLockScene& scene, const ::testing::TestPartResultArray& failures)
    {
        StreamCamera::SetUp();
        if (failures.size() == 0)
            row.setUp(scene);
        if (failures.size() != 0)
            return;  // nothing to call
        ASSERT_EQ(Nd_GetNode(hCam, "Gain", &scene.hGain), 0u);

        std::atomic<int> calls{0};
        std::atomic<uint32_t> status{0};
        const GenApi::CallbackHandleType callback = GenApi::Register(
            NodeOf(scene.hGain), std::function<void(GenApi::INode*)>([&](GenApi::INode*) {
                if (calls++ == 0)
                    status = row.inside(scene);
            }));
        AllReturn(row.call, {[&] { EXPECT_EQ(Nd_SetFloatValue(hCam, scene.hGain, 2.0, true), 0u); }});
        EXPECT_TRUE(NodeOf(scene.hGain)->DeregisterCallback(callback));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(status, CAM_API_STS_BUSY) << row.call << " inside the lock";

        // The camera goes on as before.
        double gain = 0;
        EXPECT_EQ(Nd_GetFloatValue(hCam, scene.hGain, &gain, false, false), 0u);
        EXPECT_EQ(gain, 2.0);
        row.afterwards(scene);
        EXPECT_EQ(Sys_Terminate(), 0u);
    }
};

// Close, reset, terminate and the read of a locked newest image, from a Gain callback inside
// the node map's lock: each answers BUSY and leaves its handle working, and the same call made
// from outside afterwards succeeds.
TEST_F(InsideLockBusyDeathTest, CallsThatWouldWaitForTheLibrarysThreadsAnswerBusyAndLeaveTheHandleWorking)
{
    auto nothing = [](InsideLockScene&) {};
    auto openStream = [&](InsideLockScene& s, CAM_CALLBACK_IMAGE_ACQUIRED callback, void* context) {
        ASSERT_EQ(Strm_OpenSimple(hCam, &s.hStrm, &s.payload, 0, 4, 0), 0u);
        ASSERT_EQ(Strm_SetCallbackImageAcquired(s.hStrm, context, callback), 0u);
    };
    auto endStream = [](InsideLockScene& s) {
        EXPECT_EQ(Strm_Stop(s.hStrm), 0u);
        EXPECT_EQ(Strm_Close(s.hStrm), 0u);
    };
    const BusyRow rows[] = {
        {"Cam_Close", nothing, [&](InsideLockScene&) { return Cam_Close(hCam); },
         [&](InsideLockScene&) { EXPECT_EQ(Cam_Close(hCam), 0u); }},
        {"Cam_ResetPort", nothing, [&](InsideLockScene&) { return Cam_ResetPort(hCam); },
         [&](InsideLockScene&) { EXPECT_EQ(Cam_ResetPort(hCam), 0u); }},
        {"Strm_Close, images arriving",
         [&](InsideLockScene& s) {
             openStream(s, CountAcquired, &s.images);
             ASSERT_EQ(Strm_Start(s.hStrm, 0), 0u);
             ASSERT_TRUE(WaitFor([&] { return s.images.acquired > 0; }));
         },
         [](InsideLockScene& s) { return Strm_Close(s.hStrm); },
         [&](InsideLockScene& s) {
             const int seen = s.images.acquired;
             EXPECT_TRUE(WaitFor([&] { return s.images.acquired > seen; })) << "images go on";
             endStream(s);
         }},
        {"Evt_Close, an event active",
         [&](InsideLockScene& s) {
             ASSERT_EQ(Sys_CreateSignal(&s.signal), 0u);
             ASSERT_EQ(Evt_OpenSimple(hCam, &s.hEvt, 0), 0u);
             ASSERT_EQ(Evt_Activate(s.hEvt, "ExposureEnd", s.signal), 0u);
         },
         [](InsideLockScene& s) { return Evt_Close(s.hEvt); },
         [&](InsideLockScene& s) {
             InjectEvent(kExposureEndId);
             EXPECT_EQ(Sys_WaitForSignal(s.signal, 20000), 0u) << "the event is still heard";
             EXPECT_EQ(Evt_Close(s.hEvt), 0u);
             EXPECT_EQ(Sys_CloseSignal(s.signal), 0u);
         }},
        {"Sys_Terminate", nothing, [](InsideLockScene&) { return Sys_Terminate(); },
         nothing},  // the common end terminates from outside
        {"Strm_ReadCurrentImage, the newest image held by the image callback",
         [&](InsideLockScene& s) {
             // One frame only, so the image that the callback holds stays the newest.
             ASSERT_EQ(SetCamAcquisitionFrameCount(hCam, 1), 0u);
             openStream(s, HoldImage, &s);
             s.armed = true;
             ASSERT_EQ(Strm_Start(s.hStrm, 9), 0u);
             ASSERT_TRUE(WaitFor([&] { return s.holding.load(); }));
         },
         [](InsideLockScene& s) {
             std::vector<uint8_t> image(s.payload);
             uint32_t size = s.payload;
             return Strm_ReadCurrentImage(s.hStrm, image.data(), &size, nullptr);
         },
         [&](InsideLockScene& s) {
             s.release = true;
             std::vector<uint8_t> image(s.payload);
             uint32_t size = s.payload;
             EXPECT_EQ(Strm_ReadCurrentImage(s.hStrm, image.data(), &size, nullptr), 0u);
             EXPECT_EQ(Stamped(image.data(), size), s.heldBlockId);
             endStream(s);
         }},
    };
    for (const BusyRow& row : rows)
        EXPECT_EXIT(RunRow(row), ::testing::ExitedWithCode(EXIT_SUCCESS), "") << row.call;
}
