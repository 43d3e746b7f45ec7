// Node callbacks: fired for the nodes whose value may have changed, on writes, on event
// delivery and on polling; removed by Deregister.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <thread>

#include "MemoryPort.h"

using namespace GenApi;

namespace {

struct Recorder {
    std::map<std::string, int> calls;
    void OnNode(INode* n) { ++calls[std::string(n->GetName())]; }
};

std::string callbackMap()
{
    return Describe(R"(
<IntReg Name="WidthReg"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Width"><pValue>WidthReg</pValue></Integer>
<IntSwissKnife Name="Payload"><pVariable Name="W">Width</pVariable><Formula>W * 2</Formula></IntSwissKnife>
<IntReg Name="MaxReg"><Address>0x4</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  <pInvalidator>Width</pInvalidator><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Other"><Value>0</Value></Integer>
<Integer Name="Block"><Value>0</Value></Integer>
<IntReg Name="Temperature"><Address>0x8</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  <pBlockPolling>Block</pBlockPolling><PollingTime>100</PollingTime><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Port Name="EventExposureEndPort"><EventID>9C43</EventID></Port>
<IntReg Name="EventExposureEndFrameID"><Address>0xC</Address><Length>4</Length><AccessMode>RO</AccessMode>
  <pPort>EventExposureEndPort</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="EventExposureEnd"><EventID>9C43</EventID><Value>0x9C43</Value></Integer>
<Integer Name="EventExposureEndFrameIDValue"><pValue>EventExposureEndFrameID</pValue></Integer>
)");
}

TEST(Callback, FiredForChangedNodeAndItsDependents)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    Recorder rec;
    CallbackHandleType hWidth = Register(map._GetNode("Width"), rec, &Recorder::OnNode);
    Register(map._GetNode("Payload"), rec, &Recorder::OnNode);
    Register(map._GetNode("MaxReg"), rec, &Recorder::OnNode);
    Register(map._GetNode("Other"), rec, &Recorder::OnNode);

    CIntegerPtr(map._GetNode("Width"))->GetValue();
    EXPECT_TRUE(rec.calls.empty()) << "reading changes nothing";

    CIntegerPtr(map._GetNode("Width"))->SetValue(640);
    EXPECT_EQ(rec.calls["Width"], 1);
    EXPECT_EQ(rec.calls["Payload"], 1);
    EXPECT_EQ(rec.calls["MaxReg"], 1) << "invalidated through pInvalidator";
    EXPECT_EQ(rec.calls["Other"], 0);

    // Writing the register directly changes the features computed from it.
    CIntegerPtr(map._GetNode("WidthReg"))->SetValue(800);
    EXPECT_EQ(rec.calls["Width"], 2);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Payload"))->GetValue(), 1600);

    EXPECT_TRUE(Deregister(hWidth));
    EXPECT_FALSE(Deregister(hWidth + 1));
    CIntegerPtr(map._GetNode("Width"))->SetValue(1024);
    EXPECT_EQ(rec.calls["Width"], 2);
    EXPECT_EQ(rec.calls["Payload"], 3);
}

TEST(Callback, FreeFunctionAndCallbackThatWrites)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    static int hits = 0;
    hits = 0;
    Register(map._GetNode("Other"), [](INode*) { ++hits; });
    // A callback may use the node map, also to write another feature.
    struct Chain {
        CNodeMapRef* map;
        void OnWidth(INode*) { CIntegerPtr((*map)._GetNode("Other"))->SetValue(1); }
    } chain{&map};
    Register(map._GetNode("Width"), chain, &Chain::OnWidth);
    CIntegerPtr(map._GetNode("Width"))->SetValue(10);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Other"))->GetValue(), 1);
}

TEST(Callback, CallbackMayDeregisterItself)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    struct Once {
        CallbackHandleType handle = 0;
        int calls = 0;
        void On(INode*)
        {
            ++calls;
            EXPECT_TRUE(Deregister(handle));
        }
    } once;
    Recorder rec;
    once.handle = Register(map._GetNode("Width"), once, &Once::On);
    Register(map._GetNode("Width"), rec, &Recorder::OnNode);
    CIntegerPtr(map._GetNode("Width"))->SetValue(1);
    CIntegerPtr(map._GetNode("Width"))->SetValue(2);
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(rec.calls["Width"], 2);
}

// A callback registered from inside a callback is first called for the next change, whether
// its node is the registering one or comes after it in the change's walk.
TEST(Callback, ARegistrationMadeInsideACallbackHearsTheNextChangeOn)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    // The changed node's dependents are in the walk only when they have callbacks.
    Recorder early, late;
    Register(map._GetNode("Payload"), early, &Recorder::OnNode);
    Register(map._GetNode("MaxReg"), early, &Recorder::OnNode);
    struct Registrar {
        CNodeMapRef* map;
        Recorder* late;
        bool done = false;
        void On(INode*)
        {
            if (done) return;
            done = true;
            for (const char* name : {"Width", "Payload", "MaxReg"})
                Register(map->_GetNode(name), *late, &Recorder::OnNode);
        }
    } registrar{&map, &late};
    Register(map._GetNode("Width"), registrar, &Registrar::On);
    CIntegerPtr(map._GetNode("Width"))->SetValue(10);
    EXPECT_TRUE(registrar.done);
    EXPECT_EQ(early.calls["MaxReg"], 1);
    EXPECT_TRUE(late.calls.empty()) << "called for the change that registered it";
    CIntegerPtr(map._GetNode("Width"))->SetValue(20);
    EXPECT_EQ(late.calls["Width"], 1);
    EXPECT_EQ(late.calls["Payload"], 1);
    EXPECT_EQ(late.calls["MaxReg"], 1);
}

TEST(Callback, SameHandleDeregisteredFromTwoThreadsGoesOnce)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    Recorder rec;
    const int rounds = 500;
    std::atomic<CallbackHandleType> handle{0};
    std::atomic<int> removed{0}, ready{0};
    auto remover = [&](int round) {
        ++ready;
        while (ready.load() < 2 * (round + 1)) std::this_thread::yield();
        if (Deregister(handle.load())) ++removed;
    };
    for (int round = 0; round < rounds; ++round) {
        handle = Register(map._GetNode("Width"), rec, &Recorder::OnNode);
        std::thread other(remover, round);
        remover(round);
        other.join();
    }
    EXPECT_EQ(removed.load(), rounds);
}

// Waits up to `seconds` for `done`; its last answer.
bool WaitFor(const std::function<bool()>& done, int seconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::yield();
    }
    return true;
}

TEST(Callback, OutsideLockCallbacksRunAfterTheLockIsReleased)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    // The callback lets another thread read the map and waits for its answer, which a
    // callback that still held the lock would never get.
    std::thread reader;
    std::atomic<bool> read{false};
    bool answered = false;
    Register(
        map._GetNode("Width"),
        std::function<void(INode*)>([&](INode*) {
            reader = std::thread([&] {
                CIntegerPtr(map._GetNode("Other"))->GetValue();
                read = true;
            });
            answered = WaitFor([&] { return read.load(); });
        }),
        cbPostOutsideLock);
    CIntegerPtr(map._GetNode("Width"))->SetValue(1);
    reader.join();
    EXPECT_TRUE(answered);
}

TEST(Callback, DeregisterWaitsForAnOutsideLockCallOfAnotherThread)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    std::atomic<bool> entered{false}, removed{false};
    bool removedWhileRunning = true;
    auto h = Register(
        map._GetNode("Width"),
        std::function<void(INode*)>([&](INode*) {
            entered = true;
            // A Deregister that does not wait returns within this time.
            WaitFor([&] { return removed.load(); }, 2);
            removedWhileRunning = removed;
        }),
        cbPostOutsideLock);
    std::thread writer([&] { CIntegerPtr(map._GetNode("Width"))->SetValue(5); });
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    EXPECT_TRUE(Deregister(h));
    removed = true;
    writer.join();
    EXPECT_FALSE(removedWhileRunning);
    CIntegerPtr(map._GetNode("Width"))->SetValue(6);  // not called again
}

// A call only queued behind another outside-lock callback of the same change is not waited
// for: that callback may itself wait for the thread that takes the queued one off. The queued
// call then does not run.
TEST(Callback, DeregisterDoesNotWaitForACallQueuedBehindAnother)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    std::atomic<bool> entered{false}, removed{false};
    bool removedWhileWaiting = false;
    int queuedCalls = 0;
    Register(
        map._GetNode("Width"),
        std::function<void(INode*)>([&](INode*) {
            entered = true;
            removedWhileWaiting = WaitFor([&] { return removed.load(); }, 60);
        }),
        cbPostOutsideLock);
    auto queued = Register(
        map._GetNode("Width"), std::function<void(INode*)>([&](INode*) { ++queuedCalls; }), cbPostOutsideLock);
    std::thread writer([&] { CIntegerPtr(map._GetNode("Width"))->SetValue(5); });
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    EXPECT_TRUE(Deregister(queued));
    removed = true;
    writer.join();
    EXPECT_TRUE(removedWhileWaiting) << "the Deregister waited for the call queued behind the waiting one";
    EXPECT_EQ(queuedCalls, 0);
}

// A slow callback taken off while two threads write its node without pause: no call of it
// begins once Deregister is called, and Deregister returns once the calls that were running
// then have ended, however often the writers take the map's lock again in the meantime. A few
// rounds, since a Deregister that waits for the map's lock may win it at the first try.
TEST(Callback, DeregisterWaitsOnlyForTheCallsRunningWhenItIsCalled)
{
    for (ECallbackType type : {cbPostInsideLock, cbPostOutsideLock}) {
        SCOPED_TRACE(type == cbPostInsideLock ? "inside the lock" : "outside the lock");
        MemoryPort port;
        CNodeMapRef map = LoadMap(callbackMap(), &port);
        INode* width = map._GetNode("Width");
        std::atomic<bool> stop{false};
        std::atomic<int> writes{0};
        auto writer = [&](int64_t base) {
            for (int64_t i = 0; !stop; ++i) {
                CIntegerPtr(width)->SetValue(base + i % 2);
                ++writes;
            }
        };
        std::thread first(writer, 10), second(writer, 20);
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            std::atomic<bool> deregistering{false};
            std::atomic<int> begun{0}, ended{0}, begunAfter{0};
            const CallbackHandleType h = Register(
                width,
                std::function<void(INode*)>([&](INode*) {
                    ++begun;
                    // A call begun before holds on until Deregister is called, so that one
                    // runs then; each call is slow, so that a writer may take the lock many
                    // times meanwhile.
                    if (deregistering) ++begunAfter;
                    else WaitFor([&] { return deregistering.load(); }, 60);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    ++ended;
                }),
                type);
            if (!WaitFor([&] { return begun > 0; })) ADD_FAILURE() << "no call began";
            deregistering = true;
            EXPECT_TRUE(Deregister(h));
            const int begunAtReturn = begun, endedAtReturn = ended;
            // The writers go on after the return without calling it.
            const int writesAtReturn = writes;
            EXPECT_TRUE(WaitFor([&] { return writes > writesAtReturn + 20; }));
            // Outside the lock the other writer's call may have passed the registry's start, not
            // yet the test's flag, when Deregister was called: that call runs and is waited for.
            // Inside the lock the holding call keeps every other call out.
            EXPECT_LE(begunAfter, type == cbPostInsideLock ? 0 : 1) << "calls begun after Deregister was called";
            EXPECT_EQ(endedAtReturn, begunAtReturn) << "Deregister returned while a call ran";
            EXPECT_EQ(begun, begunAtReturn);
        }
        stop = true;
        first.join();
        second.join();
    }
}

TEST(Callback, ARegistrationHearsEveryLaterChangeWhateverChangedBefore)
{
    for (ECallbackType type : {cbPostInsideLock, cbPostOutsideLock}) {
        SCOPED_TRACE(type == cbPostInsideLock ? "inside the lock" : "outside the lock");
        MemoryPort port;
        CNodeMapRef map = LoadMap(callbackMap(), &port);
        CEventAdapterGeneric adapter(map._Ptr());
        std::vector<uint8_t> msg(16, 0);
        // Changes while nothing listens: a write, and an event.
        CIntegerPtr(map._GetNode("Width"))->SetValue(1);
        adapter.DeliverMessage(msg.data(), static_cast<uint32_t>(msg.size()), 0x9C43);
        Recorder rec;
        Register(map._GetNode("Width"), rec, &Recorder::OnNode, type);
        Register(map._GetNode("EventExposureEnd"), rec, &Recorder::OnNode, type);
        for (int i = 0; i < 5; ++i) {
            CIntegerPtr(map._GetNode("Width"))->SetValue(2 + i);
            adapter.DeliverMessage(msg.data(), static_cast<uint32_t>(msg.size()), 0x9C43);
        }
        EXPECT_EQ(rec.calls["Width"], 5);
        EXPECT_EQ(rec.calls["EventExposureEnd"], 5);
    }
}

// A callback that takes a callback off (itself or another one) from inside its call, and
// tells whether it was destroyed before its own call ended. Nothing of it is used after the
// Deregister but what it copied before.
class Remover : public CNodeCallback {
public:
    struct Shared {
        std::atomic<bool> entered{false};
        std::atomic<bool> done{false};
        std::atomic<int> destroyed{0};
        bool destroyedDuringCall = false;
        CallbackHandleType victim = 0;
        const std::atomic<bool>* partnerEntered = nullptr;  // waited for before the Deregister
    };
    Remover(INode* node, ECallbackType type, Shared& shared) : CNodeCallback(node, type), m_shared(&shared) {}
    ~Remover() override { ++m_shared->destroyed; }
    void operator()(ECallbackType) const override
    {
        Shared* shared = m_shared;
        if (shared->entered.exchange(true)) return;
        if (shared->partnerEntered) WaitFor([&] { return shared->partnerEntered->load(); });
        const int before = shared->destroyed.load();
        Deregister(shared->victim);
        shared->destroyedDuringCall = shared->destroyed.load() != before;
        shared->done = true;
    }

private:
    Shared* m_shared;
};

TEST(Callback, ACallbackTakenOffInsideItsCallIsDestroyedAfterIt)
{
    for (ECallbackType type : {cbPostInsideLock, cbPostOutsideLock}) {
        SCOPED_TRACE(type == cbPostInsideLock ? "inside the lock" : "outside the lock");
        MemoryPort port;
        CNodeMapRef map = LoadMap(callbackMap(), &port);
        Remover::Shared self;
        INode* width = map._GetNode("Width");
        self.victim = width->RegisterCallback(new Remover(width, type, self));
        CIntegerPtr(width)->SetValue(1);
        EXPECT_TRUE(self.done);
        EXPECT_FALSE(self.destroyedDuringCall);
        EXPECT_EQ(self.destroyed, 1) << "destroyed once its call ended";
        EXPECT_FALSE(Deregister(self.victim));
    }
}

TEST(Callback, TwoOutsideLockCallbacksMayTakeEachOtherOff)
{
    // Each callback runs on its own thread and takes the other one off while that one runs.
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    Remover::Shared x, y;
    INode* width = map._GetNode("Width");
    INode* other = map._GetNode("Other");
    CallbackHandleType hX = width->RegisterCallback(new Remover(width, cbPostOutsideLock, x));
    CallbackHandleType hY = other->RegisterCallback(new Remover(other, cbPostOutsideLock, y));
    x.victim = hY;
    x.partnerEntered = &y.entered;
    y.victim = hX;
    y.partnerEntered = &x.entered;
    std::thread first([&] { CIntegerPtr(width)->SetValue(1); });
    std::thread second([&] { CIntegerPtr(other)->SetValue(1); });
    if (!WaitFor([&] { return x.done && y.done; }, 60)) {
        // Both threads wait for each other for ever: nothing ends them.
        ADD_FAILURE() << "the two Deregister calls wait for each other";
        std::fflush(nullptr);
        std::abort();
    }
    first.join();
    second.join();
    EXPECT_FALSE(x.destroyedDuringCall);
    EXPECT_FALSE(y.destroyedDuringCall);
    EXPECT_EQ(x.destroyed, 1);
    EXPECT_EQ(y.destroyed, 1);
}

TEST(Callback, EventDeliveryUpdatesEventNodes)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    CEventAdapterGeneric adapter;
    adapter.AttachNodeMap(map._Ptr());
    Recorder rec;
    Register(map._GetNode("EventExposureEnd"), rec, &Recorder::OnNode);
    Register(map._GetNode("EventExposureEndFrameIDValue"), rec, &Recorder::OnNode);
    Register(map._GetNode("Width"), rec, &Recorder::OnNode);

    // Before any event the event data cannot be read.
    EXPECT_EQ(map._GetNode("EventExposureEndFrameID")->GetAccessMode(), NA);

    // Reserved, id, timestamp (12 bytes), then the event data: frame id 0x1234 at 0xC.
    std::vector<uint8_t> msg(16, 0);
    msg[2] = 0x43;
    msg[3] = 0x9C;
    msg[12] = 0x34;
    msg[13] = 0x12;
    adapter.DeliverMessage(msg.data(), static_cast<uint32_t>(msg.size()), 0x9C43);
    EXPECT_EQ(rec.calls["EventExposureEnd"], 1);
    EXPECT_EQ(rec.calls["EventExposureEndFrameIDValue"], 1);
    EXPECT_EQ(rec.calls["Width"], 0);
    EXPECT_EQ(CIntegerPtr(map._GetNode("EventExposureEndFrameIDValue"))->GetValue(), 0x1234);

    msg[12] = 0x35;
    adapter.DeliverEventMessage(msg.data(), static_cast<uint32_t>(msg.size()), 0x9C43);
    EXPECT_EQ(rec.calls["EventExposureEnd"], 2) << "once per delivery";
    EXPECT_EQ(CIntegerPtr(map._GetNode("EventExposureEndFrameIDValue"))->GetValue(), 0x1235);

    adapter.DeliverMessage(msg.data(), static_cast<uint32_t>(msg.size()), 0x1111);
    EXPECT_EQ(rec.calls["EventExposureEnd"], 2) << "another event id";

    // A message too short for the node's register reads as an error, not out of bounds.
    adapter.DeliverMessage(msg.data(), 8, 0x9C43);
    EXPECT_THROW(CIntegerPtr(map._GetNode("EventExposureEndFrameIDValue"))->GetValue(), GenICam::GenericException);
    // So do accesses of the event port itself outside its data.
    CPortPtr port8 = map._GetNode("EventExposureEndPort");
    uint8_t byte = 0;
    EXPECT_THROW(port8->Write(&byte, 4, -1), GenICam::OutOfRangeException);
    EXPECT_THROW(port8->Read(&byte, 4, -1), GenICam::OutOfRangeException);
    EXPECT_THROW(port8->Write(&byte, 8, 1), GenICam::OutOfRangeException);
    EXPECT_NO_THROW(port8->Write(&byte, 7, 1));
}

TEST(Callback, PollingInvalidatesAndFires)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    Recorder rec;
    Register(map._GetNode("Temperature"), rec, &Recorder::OnNode);
    CIntegerPtr t = map._GetNode("Temperature");
    EXPECT_EQ(t->GetValue(), 0);
    port.Poke32LE(0x8, 40);
    map._Poll(60);
    EXPECT_EQ(t->GetValue(), 0) << "not due yet";
    EXPECT_EQ(rec.calls["Temperature"], 0);
    map._Poll(60);
    EXPECT_EQ(rec.calls["Temperature"], 1);
    EXPECT_EQ(t->GetValue(), 40);
    CIntegerPtr(map._GetNode("Block"))->SetValue(1);
    port.Poke32LE(0x8, 41);
    map._Poll(500);
    EXPECT_EQ(t->GetValue(), 40) << "polling blocked";
}

TEST(Callback, EventsAndWritesFromTwoThreads)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(callbackMap(), &port);
    CEventAdapterGeneric adapter(map._Ptr());
    struct Counter {
        std::atomic<int> n{0};
        void On(INode*) { ++n; }
    } events, widths;
    Register(map._GetNode("EventExposureEnd"), events, &Counter::On);
    Register(map._GetNode("Width"), widths, &Counter::On);
    const int rounds = 500;
    std::thread eventThread([&] {
        std::vector<uint8_t> msg(16, 0);
        for (int i = 0; i < rounds; ++i) {
            msg[12] = static_cast<uint8_t>(i);
            adapter.DeliverMessage(msg.data(), static_cast<uint32_t>(msg.size()), 0x9C43);
        }
    });
    CIntegerPtr width = map._GetNode("Width");
    CIntegerPtr frame = map._GetNode("EventExposureEndFrameIDValue");
    for (int i = 0; i < rounds; ++i) {
        width->SetValue(i + 1);
        if (IsReadable(frame)) frame->GetValue();
    }
    eventThread.join();
    EXPECT_EQ(events.n.load(), rounds);
    EXPECT_EQ(widths.n.load(), rounds);
    EXPECT_EQ(port.Peek32LE(0), static_cast<uint32_t>(rounds));
}

// The map's lock releases only what this thread took through Lock. Everywhere else Unlock
// answers false and changes nothing: a hold of another thread stays whole, the operation
// that runs a callback keeps its hold to its end, and every later write fires its callbacks
// once, as it ends, on whichever thread.
TEST(Callback, AnUnlockWithoutAHoldTakenThroughLockIsRefused)
{
    struct Probe {
        CLock* lock = nullptr;
        std::atomic<int> answers{0}, released{0};
        std::atomic<bool> heldAfter{false};
        void Unlock()
        {
            released += lock->Unlock() ? 1 : 0;
            heldAfter = lock->IsHeldByThisThread();
            ++answers;
        }
    };
    // Where the Unlock is made, whether it releases a hold, and whether its thread holds the
    // lock right after it.
    struct Row {
        const char* where;
        std::function<void(CNodeMapRef&, Probe&)> run;
        bool released;
        bool heldAfter;
    };
    auto inCallbackOf = [](ECallbackType type, const char* node, std::function<void(CNodeMapRef&)> change) {
        return [type, node, change](CNodeMapRef& map, Probe& probe) {
            const CallbackHandleType h = Register(
                map._GetNode(node),
                std::function<void(INode*)>([&probe](INode*) {
                    if (probe.answers == 0) probe.Unlock();
                }),
                type);
            std::thread([&] { change(map); }).join();
            EXPECT_TRUE(Deregister(h));
        };
    };
    auto writeOther = [](CNodeMapRef& map) { CIntegerPtr(map._GetNode("Other"))->SetValue(7); };
    const Row rows[] = {
        {"a thread that holds nothing", [](CNodeMapRef&, Probe& probe) { std::thread([&] { probe.Unlock(); }).join(); },
         false, false},
        {"a thread while another one holds the lock",
         [](CNodeMapRef& map, Probe& probe) {
             Recorder rec;
             const CallbackHandleType h = Register(map._GetNode("Other"), rec, &Recorder::OnNode);
             std::atomic<bool> held{false};
             std::thread holder([&] {
                 probe.lock->Lock();
                 CIntegerPtr(map._GetNode("Other"))->SetValue(7);
                 held = true;
                 EXPECT_TRUE(WaitFor([&] { return probe.answers > 0; }));
                 EXPECT_TRUE(probe.lock->IsHeldByThisThread());
                 EXPECT_TRUE(rec.calls.empty()) << "the other thread's Unlock ended this hold";
                 EXPECT_TRUE(probe.lock->Unlock());
                 EXPECT_EQ(rec.calls["Other"], 1);
             });
             EXPECT_TRUE(WaitFor([&] { return held.load(); }));
             std::thread([&] { probe.Unlock(); }).join();
             holder.join();
             EXPECT_TRUE(Deregister(h));
         },
         false, false},
        {"an inside-lock callback of a write", inCallbackOf(cbPostInsideLock, "Other", writeOther), false, true},
        {"an outside-lock callback of a write", inCallbackOf(cbPostOutsideLock, "Other", writeOther), false, false},
        {"an inside-lock callback of an event",
         inCallbackOf(cbPostInsideLock, "EventExposureEnd",
                      [](CNodeMapRef& map) {
                          CEventAdapterGeneric adapter(map._Ptr());
                          std::vector<uint8_t> msg(16, 0);
                          adapter.DeliverMessage(msg.data(), static_cast<uint32_t>(msg.size()), 0x9C43);
                      }),
         false, true},
        {"an inside-lock callback that the end of this thread's own hold fires",
         inCallbackOf(cbPostInsideLock, "Other",
                      [](CNodeMapRef& map) {
                          CLock& lock = map._Ptr()->GetLock();
                          lock.Lock();
                          CIntegerPtr(map._GetNode("Other"))->SetValue(7);
                          EXPECT_TRUE(lock.Unlock());
                      }),
         false, true},
        {"an inside-lock callback that took a hold itself",
         [](CNodeMapRef& map, Probe& probe) {
             const CallbackHandleType h = Register(
                 map._GetNode("Other"), std::function<void(INode*)>([&](INode*) {
                     if (probe.answers > 0) return;
                     probe.lock->Lock();
                     probe.Unlock();
                 }));
             std::thread([&] { CIntegerPtr(map._GetNode("Other"))->SetValue(7); }).join();
             EXPECT_TRUE(Deregister(h));
         },
         true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        MemoryPort port;
        CNodeMapRef map = LoadMap(callbackMap(), &port);
        Probe probe;
        probe.lock = &map._Ptr()->GetLock();
        row.run(map, probe);
        EXPECT_EQ(probe.answers, 1);
        EXPECT_EQ(probe.released, row.released ? 1 : 0);
        EXPECT_EQ(probe.heldAfter, row.heldAfter);
        // The map goes on as before, on this thread and on others.
        struct Counter {
            std::atomic<int> n{0};
            void On(INode*) { ++n; }
        } widths;
        std::atomic<bool> written{false};
        std::thread writes([&] {
            Register(map._GetNode("Width"), widths, &Counter::On);
            for (int i = 1; i <= 4; ++i) {
                auto write = [&] {
                    CIntegerPtr(map._GetNode("Width"))->SetValue(i);
                    EXPECT_EQ(widths.n, i) << "the callback did not come with its write";
                    EXPECT_FALSE(IsNodeMapLockHeld());
                };
                if (i % 2) write();
                else std::thread(write).join();
            }
            written = true;
        });
        if (!WaitFor([&] { return written.load(); }, 60)) {
            // A hold that nobody releases any more: nothing ends the writes.
            ADD_FAILURE() << "the writes wait for the lock for ever";
            std::fflush(nullptr);
            std::abort();
        }
        writes.join();
        EXPECT_FALSE(probe.lock->IsHeldByThisThread());
    }
}

// x < y + length over the integers, where y + length may lie past the int64 range (length > 0).
bool StartsBeforeEnd(int64_t x, int64_t y, int64_t length)
{
    return y > INT64_MAX - length || x < y + length;
}

} // namespace

// Changes past the map (the camera library's own register access, or a feature the device
// keeps in registers of its own) change the nodes they reach as a write through the map does:
// a cached register drops its value, an indexed register counts where its cache holds it (its
// index may have moved it since), a range that meets no register changes nothing, and a node
// changed by name drops what it reads. A node hears one operation once, however it is told.
// A write through one node changes every other register over its bytes, whether or not anybody
// read that register before: a callback does not depend on what the map happens to cache.
TEST(Callback, AWriteChangesTheOtherRegistersOverItsBytesReadOrNot)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<IntReg Name="Name"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Cachable>WriteThrough</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="Alias"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Cachable>WriteThrough</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="Wide"><Address>0x0</Address><Length>8</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  <Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="Next"><Address>0x4</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Cachable>WriteThrough</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
)"),
                              &port);
    Recorder rec;
    for (const char* name : {"Name", "Alias", "Wide", "Next"})
        Register(map._GetNode(name), rec, &Recorder::OnNode, cbPostInsideLock);
    const struct {
        const char* readBefore;  // nullptr: nothing cached
    } rows[] = {{nullptr}, {"Alias"}, {"Next"}};
    int written = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.readBefore ? row.readBefore : "nothing read");
        if (row.readBefore) CIntegerPtr(map._GetNode(row.readBefore))->GetValue();
        rec.calls.clear();
        CIntegerPtr(map._GetNode("Name"))->SetValue(++written);
        EXPECT_EQ(rec.calls["Name"], 1);
        EXPECT_EQ(rec.calls["Alias"], 1);
        EXPECT_EQ(rec.calls["Wide"], 1);
        EXPECT_EQ(rec.calls["Next"], 0);
        EXPECT_EQ(CIntegerPtr(map._GetNode("Alias"))->GetValue(), written);
    }
}

// A register whose address follows a selector is found where its cache holds it, and nowhere
// while it caches nothing: moved by its selector and read again, it hears a write over its new
// bytes and none over its old ones, however the registers were laid out when the first write
// looked them up.
TEST(Callback, AWriteFindsASelectedRegisterWhereItsSelectorMovedIt)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<Integer Name="GainSelector"><Value>0</Value><Min>0</Min><Max>1</Max></Integer>
<IntReg Name="Gain"><Address>0x100</Address><pIndex Offset="4">GainSelector</pIndex><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>WriteThrough</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="GainAt0"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Cachable>WriteThrough</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="GainAt1"><Address>0x104</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Cachable>WriteThrough</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
)"),
                              &port);
    Recorder rec;
    Register(map._GetNode("Gain"), rec, &Recorder::OnNode, cbPostInsideLock);
    CIntegerPtr gain = map._GetNode("Gain"), at0 = map._GetNode("GainAt0"), at1 = map._GetNode("GainAt1");

    EXPECT_EQ(gain->GetValue(), 0);  // cached at 0x100
    at1->SetValue(7);
    EXPECT_EQ(rec.calls["Gain"], 0);
    at0->SetValue(5);
    EXPECT_EQ(rec.calls["Gain"], 1);
    EXPECT_EQ(gain->GetValue(), 5);

    CIntegerPtr(map._GetNode("GainSelector"))->SetValue(1);  // Gain moves to 0x104
    rec.calls.clear();
    at0->SetValue(6);
    EXPECT_EQ(rec.calls["Gain"], 0) << "nothing cached: found nowhere";
    EXPECT_EQ(gain->GetValue(), 7);  // cached at 0x104
    at0->SetValue(9);
    EXPECT_EQ(rec.calls["Gain"], 0) << "its old bytes";
    at1->SetValue(8);
    EXPECT_EQ(rec.calls["Gain"], 1) << "its new bytes";
    EXPECT_EQ(gain->GetValue(), 8);
}

// Changes past the map over many ranges reach exactly the registers that a plain comparison of
// every register's bytes with the range finds: registers at fixed places, long ones (one longer
// than any read may be), ones running past the top of the address space, and registers moved by
// an index, which count where they cache and nowhere while they cache nothing.
TEST(Callback, ChangesPastTheMapReachExactlyTheRegistersOverTheirRange)
{
    struct Reg {
        std::string name;
        int64_t address;
        int64_t length;
        bool cached;  // for a register moved by the index: read before every change
    };
    std::vector<Reg> regs;
    std::string nodes = R"(<Integer Name="Index"><Value>3</Value></Integer>)";
    std::mt19937_64 rng(20261216);
    auto fixed = [&](int64_t address, int64_t length) {
        std::string name = "R" + std::to_string(regs.size());
        regs.push_back({name, address, length, false});
        char xml[256];
        std::snprintf(xml, sizeof xml,
                      "<Register Name=\"%s\"><Address>0x%llx</Address><Length>%lld</Length><AccessMode>RW</AccessMode>"
                      "<pPort>Device</pPort></Register>\n",
                      name.c_str(), static_cast<unsigned long long>(address), static_cast<long long>(length));
        nodes += xml;
    };
    const int64_t lengths[] = {1, 2, 4, 4, 4, 8, 16, 64, 512, 0x1000};
    for (int i = 0; i < 300; ++i) fixed(static_cast<int64_t>(rng() % 0x2000), lengths[rng() % 10]);
    fixed(0x1000, int64_t(1) << 40);
    fixed(INT64_MAX - 0xF, 0x100);
    fixed(INT64_MAX, 1);
    for (int i = 0; i < 40; ++i) {
        std::string name = "M" + std::to_string(i);
        int64_t base = static_cast<int64_t>(rng() % 0x2000);
        regs.push_back({name, base + 3 * 4, 4, i % 2 == 0});
        nodes += "<IntReg Name=\"" + name + "\"><Address>" + std::to_string(base) +
                 "</Address><pIndex Offset=\"4\">Index</pIndex><Length>4</Length><AccessMode>RW</AccessMode>"
                 "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>\n";
    }
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(nodes), &port);
    Recorder rec;
    for (const Reg& r : regs) Register(map._GetNode(r.name.c_str()), rec, &Recorder::OnNode, cbPostInsideLock);

    std::vector<std::pair<int64_t, int64_t>> ranges = {
        {0, 0}, {0x10, 0}, {INT64_MAX - 1, 1}, {INT64_MAX - 0x100, 0x20}, {INT64_MAX - 4, 0x100}, {-8, 16}, {INT64_MIN, 4}};
    const int64_t rangeLengths[] = {1, 3, 4, 100, 0x800};
    for (int i = 0; i < 400; ++i)
        ranges.emplace_back(static_cast<int64_t>(rng() % 0x2400), rangeLengths[rng() % 5]);
    for (const auto& [address, length] : ranges) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << address << " + 0x" << length);
        for (const Reg& r : regs)
            if (r.cached) CIntegerPtr(map._GetNode(r.name.c_str()))->GetValue();
        rec.calls.clear();
        map._Ptr()->RegistersWritten(address, length);
        std::map<std::string, int> expected;
        for (const Reg& r : regs) {
            bool movable = r.name[0] == 'M';
            if ((!movable || r.cached) && length > 0 && StartsBeforeEnd(r.address, address, length) &&
                StartsBeforeEnd(address, r.address, r.length))
                expected[r.name] = 1;
        }
        EXPECT_EQ(rec.calls, expected);
    }
}

TEST(Callback, ChangesPastTheMapChangeTheNodesTheyReach)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<IntReg Name="WidthReg"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Cachable>WriteThrough</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Width"><pValue>WidthReg</pValue></Integer>
<Integer Name="Index"><Value>0</Value><Min>0</Min><Max>3</Max></Integer>
<IntReg Name="Entry"><Address>0x10</Address><pIndex Offset="4">Index</pIndex><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Cachable>WriteThrough</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
)"),
                              &port);
    Recorder rec;
    Register(map._GetNode("Width"), rec, &Recorder::OnNode, cbPostInsideLock);
    Register(map._GetNode("Entry"), rec, &Recorder::OnNode, cbPostOutsideLock);
    INodeMap* nodeMap = map._Ptr();

    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 0);  // cached now
    port.Poke32LE(0x0, 640);
    nodeMap->RegistersWritten(0x0, 4);
    EXPECT_EQ(rec.calls["Width"], 1);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 640);
    nodeMap->RegistersWritten(0x2, 8);  // the last two bytes of WidthReg and the four after it
    EXPECT_EQ(rec.calls["Width"], 2);

    CIntegerPtr(map._GetNode("Index"))->SetValue(1);  // Entry now at 0x14 (a change of Entry too)
    const int entryCalls = rec.calls["Entry"];
    nodeMap->RegistersWritten(0x14, 4);  // nothing cached there: not found
    CIntegerPtr(map._GetNode("Entry"))->GetValue();
    nodeMap->RegistersWritten(0x10, 4);
    nodeMap->RegistersWritten(0x18, 0x100);
    EXPECT_EQ(rec.calls["Entry"], entryCalls);
    nodeMap->RegistersWritten(0x14, 4);
    EXPECT_EQ(rec.calls["Entry"], entryCalls + 1);
    EXPECT_EQ(rec.calls["Width"], 2);

    // By name: the value the register caches goes, and the node computed from it hears too.
    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 640);  // cached again
    port.Poke32LE(0x0, 800);
    nodeMap->NodeChanged(map._GetNode("WidthReg"));
    EXPECT_EQ(rec.calls["Width"], 3);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 800);
    {
        AutoLock hold(nodeMap->GetLock());
        nodeMap->RegistersWritten(0x0, 4);
        nodeMap->NodeChanged(map._GetNode("Width"));
        nodeMap->NodeChanged(map._GetNode("Width"));
    }
    EXPECT_EQ(rec.calls["Width"], 4) << "one operation, one call";
    EXPECT_EQ(rec.calls["Entry"], entryCalls + 1);

    MemoryPort otherPort;
    CNodeMapRef other = LoadMap(Describe(R"(<Integer Name="Width"><Value>0</Value></Integer>)"), &otherPort);
    EXPECT_THROW(nodeMap->NodeChanged(other._GetNode("Width")), GenICam::InvalidArgumentException);
    EXPECT_EQ(rec.calls["Width"], 4);
}
