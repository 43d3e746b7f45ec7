// Every node whose value a call changes hears that call once, through callbacks of both kinds:
// one table over the writing feature functions and over every writable node, comparing each
// node's value before and after the call with the callbacks it heard.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FeatureTest.h"
#include "GenApi/GenApi.h"

using namespace Orvu;

namespace {

// A node's value as text; "" where the node has none to read now.
std::string ValueOf(GenApi::INode* node, bool ignoreCache)
{
    // A node that is not an IValue gives a null pointer here, and GenApi's IsReadable reports a
    // null pointer as not readable.
    auto* value = dynamic_cast<GenApi::IValue*>(node);
    try {
        // Passing ignoreCache true makes ToString read the device rather than the node's cached
        // value. The first argument turns off range verification.
        return GenApi::IsReadable(value) ? std::string(value->ToString(false, ignoreCache).c_str()) : "";
    } catch (const GenICam::GenericException&) {
        // A read that throws becomes "" just like an unreadable node, so a node that fails both
        // before and after a call compares as unchanged.
        return "";
    }
}

bool HasValue(GenApi::INode* node)
{
    // Commands and enum entries also implement IValue, but they hold no setting of their own that
    // could move, so they are left out of the comparison.
    return dynamic_cast<GenApi::IValue*>(node) != nullptr && dynamic_cast<GenApi::ICommand*>(node) == nullptr &&
           dynamic_cast<GenApi::IEnumEntry*>(node) == nullptr;
}

CAM_NODE_HANDLE HandleOf(GenApi::INode* node)
{
    // A node handle is simply the node's pointer bits, which is how NodeOf can turn it back into
    // an INode.
    return static_cast<CAM_NODE_HANDLE>(reinterpret_cast<uintptr_t>(node));
}

}  // namespace

// Checks one write at a time against every node in the camera's node map. The expectation is that
// a node whose camera value changes hears exactly one callback inside the lock and one outside it,
// and that its cached value matches the camera afterwards.
class FeatureNotify : public FeatureTest {
protected:
    // Callback counts for one node during the current call. Check resets them to zero before each
    // call.
    struct Heard {
        int inside = 0, outside = 0;
    };

    // A call of the table: what it is, and the call.
    struct Call {
        std::string name;
        // The call under test. It returns the library's status, where 0 means success.
        std::function<CAM_API_STATUS()> run;
        // When false, a failing status is accepted, but the callbacks and caches are still
        // compared.
        bool mustSucceed;
    };

    // Runs after OpenCamera has set hCam. For every node it registers one callback of each kind,
    // cbPostInsideLock and cbPostOutsideLock. Each callback adds to heard[i], where i is that
    // node's index in nodes. For that reason heard is sized to match nodes before any callback is
    // registered.
    void SetUp() override
    {
        OpenCamera();
        CAM_NODE_HANDLE root = 0;
        ASSERT_EQ(Nd_GetNode(hCam, "Root", &root), 0u);
        GenApi::NodeList_t all;
        // GetNodes on Root's node map lists every node in the map, not only the features under the
        // Root category.
        NodeOf(root)->GetNodeMap()->GetNodes(all);
        nodes.assign(all.begin(), all.end());
        heard.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            for (GenApi::ECallbackType kind : {GenApi::cbPostInsideLock, GenApi::cbPostOutsideLock}) {
                // The lambda captures the node index and the callback kind, so a single body can
                // serve both registrations. It ignores the node pointer it is passed and counts
                // for index i only.
                auto count = std::function<void(GenApi::INode*)>([this, i, kind](GenApi::INode*) {
                    ++(kind == GenApi::cbPostInsideLock ? heard[i].inside : heard[i].outside);
                });
                // The registration handle is stored with its node so that TearDown can remove it.
                // The callbacks capture this, so they must be gone before the fixture is
                // destroyed.
                callbacks.emplace_back(nodes[i], GenApi::Register(nodes[i], count, kind));
            }
        }
    }

    void TearDown() override
    {
        // Callbacks are deregistered before the base class TearDown runs, so no callback can fire
        // into a fixture that is being torn down.
        for (auto& [node, handle] : callbacks)
            node->DeregisterCallback(handle);
        FeatureTest::TearDown();
    }

    // Reverses HandleOf, so a handle and its INode pointer convert back and forth without loss.
    static GenApi::INode* NodeOf(CAM_NODE_HANDLE h) { return reinterpret_cast<GenApi::INode*>(static_cast<uintptr_t>(h)); }

    // Looks up a node by name. If the lookup fails, the test is marked failed; if h was left at 0,
    // the result is a null node.
    GenApi::INode* Node(const char* name)
    {
        CAM_NODE_HANDLE h = 0;
        EXPECT_EQ(Nd_GetNode(hCam, name, &h), 0u) << name;
        return NodeOf(h);
    }

    // The result is indexed in parallel with nodes. Nodes that HasValue rejects, and nodes that
    // cannot be read, stay "" in every snapshot, so they never show up as changed.
    std::vector<std::string> Values(bool ignoreCache)
    {
        std::vector<std::string> values(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            if (HasValue(nodes[i]))
                values[i] = ValueOf(nodes[i], ignoreCache);
        return values;
    }

    // Runs the call and checks what every node heard against how its value moved; the
    // cached values afterwards must be the camera's.
    void Check(const Call& call)
    {
        // Every failure reported below is labelled with the name of the call.
        SCOPED_TRACE(call.name);
        // The camera's values as the last call left them (nothing else changes them between calls).
        if (last.empty())
            last = Values(true);
        const std::vector<std::string> before = last;
        // Counts are cleared just before the call, so only callbacks caused by this call are
        // counted. Any callback fired after the previous Check's snapshot is discarded here.
        std::fill(heard.begin(), heard.end(), Heard{});
        const CAM_API_STATUS status = call.run();
        // Only calls marked mustSucceed assert success. Calls that may legitimately fail on this
        // camera are still checked for notifications.
        if (call.mustSucceed) {
            EXPECT_EQ(status, 0u);
        }
        // A user set command keeps the camera busy for a while: its done flag turns back
        // by itself, heard by no one, before the values are compared.
        GenApi::INode* userSetDone = Node("UserSetDone");
        // Polls with yield for up to 30 seconds. If UserSetDone never reads "1", the comparison
        // runs anyway once the deadline passes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ValueOf(userSetDone, true) != "1" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // The cached snapshot is taken before the uncached one because the device reads that
        // follow may refresh the caches. Taken afterwards, it could hide a stale cache.
        const std::vector<std::string> cached = Values(false);
        // This snapshot is both this call's result and the baseline for the next Check.
        const std::vector<std::string> after = last = Values(true);
        std::ostringstream unheard;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const std::string name = nodes[i]->GetName().c_str();
            // Only nodes whose value moved are held to exactly one callback per kind. For example,
            // Width going "640" -> "320" with 1 inside and 0 outside is reported. An unchanged
            // node may hear any number of callbacks.
            if (before[i] != after[i] && (heard[i].inside != 1 || heard[i].outside != 1))
                unheard << "\n  " << name << ": " << before[i] << " -> " << after[i] << ", heard " << heard[i].inside
                        << " inside and " << heard[i].outside << " outside the lock";
            // Unlike the callback count, the cache comparison applies to every node, changed or
            // not.
            if (cached[i] != after[i])
                unheard << "\n  " << name << ": cached " << cached[i] << ", camera " << after[i];
        }
        // All mismatches are collected into one expectation, so a single call reports every
        // offending node together.
        EXPECT_TRUE(unheard.str().empty()) << "status " << status << unheard.str();
    }

    // A call of the node functions that writes `next` into the node by its kind.
    Call NodeWrite(GenApi::INode* node, const std::string& next)
    {
        // Chooses the setter from the node's interface. Anything that is not an enumeration,
        // boolean, float or integer is written as a string. The returned Call has mustSucceed
        // false, and byNode switches it on.
        const CAM_NODE_HANDLE h = HandleOf(node);
        const std::string name = std::string(node->GetName().c_str()) + " = " + next;
        if (auto* e = dynamic_cast<GenApi::IEnumeration*>(node); e != nullptr)
            return {name, [=] { return Nd_SetEnumStrValue(hCam, h, next.c_str()); }, false};
        // Either "1" or "true" writes true. Any other text writes false.
        if (dynamic_cast<GenApi::IBoolean*>(node) != nullptr)
            return {name, [=] { return Nd_SetBoolValue(hCam, h, next == "1" || next == "true"); }, false};
        if (dynamic_cast<GenApi::IFloat*>(node) != nullptr)
            return {name, [=] { return Nd_SetFloatValue(hCam, h, std::stod(next)); }, false};
        if (dynamic_cast<GenApi::IInteger*>(node) != nullptr)
            return {name, [=] { return Nd_SetIntValue(hCam, h, std::stoll(next)); }, false};
        return {name, [=] { return Nd_SetStrValue(hCam, h, next.c_str()); }, false};
    }

    // Another value the node takes now, or "" when there is none.
    static std::string OtherValue(GenApi::INode* node, const std::string& current)
    {
        // Any failure, including a current value that stod or stoll cannot parse, falls through to
        // the final return of "".
        try {
            // Returns the first available entry whose symbolic name differs from current. An
            // enumeration with only its current entry available gives "".
            if (auto* e = dynamic_cast<GenApi::IEnumeration*>(node); e != nullptr) {
                GenApi::NodeList_t entries;
                e->GetEntries(entries);
                for (GenApi::INode* n : entries) {
                    auto* entry = dynamic_cast<GenApi::IEnumEntry*>(n);
                    if (entry != nullptr && GenApi::IsAvailable(n->GetAccessMode()) &&
                        std::string(entry->GetSymbolic().c_str()) != current)
                        return entry->GetSymbolic().c_str();
                }
                return "";
            }
            if (dynamic_cast<GenApi::IBoolean*>(node) != nullptr)
                return current == "1" || current == "true" ? "0" : "1";
            if (auto* f = dynamic_cast<GenApi::IFloat*>(node); f != nullptr) {
                // Jumps to an end of the range: the maximum unless the value is already there,
                // then the minimum. For example, with range 0..100, "50" gives "100" and "100"
                // gives "0". A range where lo equals hi gives "".
                const double v = std::stod(current), lo = f->GetMin(), hi = f->GetMax();
                char text[64];
                // %.17g prints enough digits for the double to parse back to exactly the same
                // value in NodeWrite.
                std::snprintf(text, sizeof text, "%.17g", v != hi ? hi : lo);
                return lo < hi ? text : "";
            }
            if (auto* i = dynamic_cast<GenApi::IInteger*>(node); i != nullptr) {
                // The step is at least 1, so an increment of 0 still produces a different value.
                const int64_t v = std::stoll(current), inc = std::max<int64_t>(i->GetInc(), 1);
                // Steps up by the increment, or steps down when stepping up would pass the
                // maximum. For example, with v 320, inc 8 and max 324, stepping up gives 328 >
                // 324, so the result is 312. If 312 is below the minimum, the function returns "".
                const int64_t next = v + inc <= i->GetMax() ? v + inc : v - inc;
                return next >= i->GetMin() ? std::to_string(next) : "";
            }
            if (dynamic_cast<GenApi::IString*>(node) != nullptr)
                return current == "heard" ? "told" : "heard";
        } catch (const std::exception&) {  // GenICam's exceptions too
        }
        return "";
    }

    std::vector<GenApi::INode*> nodes;
    std::vector<Heard> heard;
    std::vector<std::string> last;
    std::vector<std::pair<GenApi::INode*, GenApi::CallbackHandleType>> callbacks;
};

// Works in two passes. First it runs a fixed table of the feature functions, then it writes every
// writable node and runs every command. Each call is passed to Check, which reads the camera's
// state as the previous call left it.
TEST_F(FeatureNotify, EveryChangedNodeHearsEachWritingCallOnce)
{
    const CAM_HANDLE h = hCam;
    // Unlike NodeWrite's default, these node writes must succeed.
    auto byNode = [this](const char* name, const char* value) {
        GenApi::INode* node = Node(name);
        Call c = NodeWrite(node, value);
        c.mustSucceed = true;
        return c;
    };
    // Commands from the table must succeed. The commands run by the later loop over the node map
    // need not.
    auto nodeCommand = [this](const char* name) {
        const CAM_NODE_HANDLE node = HandleOf(Node(name));
        return Call{std::string(name) + " executed", [=] { return Nd_CmdExecute(hCam, node); }, true};
    };
    // Each call changes what it writes from the value the camera holds at that point.
    const std::vector<Call> functions = {
        {"SetCamWidth", [h] { return SetCamWidth(h, 320); }, true},
        {"SetCamHeight", [h] { return SetCamHeight(h, 240); }, true},
        {"SetCamOffsetX", [h] { return SetCamOffsetX(h, 16); }, true},
        {"SetCamOffsetY", [h] { return SetCamOffsetY(h, 8); }, true},
        {"SetCamRoi", [h] { return SetCamRoi(h, 256, 200, 32, 16); }, true},
        {"SetCamRoi larger", [h] { return SetCamRoi(h, 512, 400, 0, 0); }, true},
        {"SetCamBinningHorizontal", [h] { return SetCamBinningHorizontal(h, 2); }, true},
        {"SetCamBinningVertical", [h] { return SetCamBinningVertical(h, 2); }, true},
        {"SetCamBinningHorizontal back", [h] { return SetCamBinningHorizontal(h, 1); }, true},
        {"SetCamBinningVertical back", [h] { return SetCamBinningVertical(h, 1); }, true},
        {"SetCamDecimationHorizontal", [h] { return SetCamDecimationHorizontal(h, 2); }, true},
        {"SetCamDecimationVertical", [h] { return SetCamDecimationVertical(h, 2); }, true},
        {"SetCamDecimationHorizontal back", [h] { return SetCamDecimationHorizontal(h, 1); }, true},
        {"SetCamDecimationVertical back", [h] { return SetCamDecimationVertical(h, 1); }, true},
        {"SetCamPixelFormat", [h] { return SetCamPixelFormat(h, BayerRG12); }, true},
        {"SetCamPixelFormat back", [h] { return SetCamPixelFormat(h, Mono8); }, true},
        {"SetCamImageFormatSelector", [h] { return SetCamImageFormatSelector(h, 0); }, true},
        {"SetCamReverseX", [h] { return SetCamReverseX(h, true); }, true},
        {"SetCamReverseY", [h] { return SetCamReverseY(h, true); }, true},
        {"SetCamTestPattern", [h] { return SetCamTestPattern(h, CAM_TEST_PATTERN_GREY_SCALE); }, true},
        {"SetCamAcquisitionFrameCount", [h] { return SetCamAcquisitionFrameCount(h, 5); }, true},
        {"SetCamAcquisitionFrameRate", [h] { return SetCamAcquisitionFrameRate(h, 10.0); }, true},
        {"SetCamAcquisitionFrameRateControl",
         [h] { return SetCamAcquisitionFrameRateControl(h, CAM_CONTROL_MODE_NOSPECIFY); }, true},
        {"SetCamImageBufferMode", [h] { return SetCamImageBufferMode(h, CAM_IMAGE_BUFFER_MODE_ON); }, true},
        {"SetCamTriggerMode", [h] { return SetCamTriggerMode(h, true); }, true},
        {"SetCamTriggerSequence", [h] { return SetCamTriggerSequence(h, CAM_TRIGGER_SEQUENCE_6); }, true},
        {"SetCamTriggerSequence 1", [h] { return SetCamTriggerSequence(h, CAM_TRIGGER_SEQUENCE_1); }, true},
        {"SetCamTriggerSource", [h] { return SetCamTriggerSource(h, CAM_TRIGGER_SOURCE_LINE0); }, true},
        {"SetCamTriggerActivation",
         [h] { return SetCamTriggerActivation(h, CAM_TRIGGER_ACTIVATION_FALLING_EDGE); }, true},
        {"SetCamTriggerAdditionalParameter", [h] { return SetCamTriggerAdditionalParameter(h, 3); }, true},
        {"SetCamTriggerDelay", [h] { return SetCamTriggerDelay(h, 100.0); }, true},
        {"SetCamTriggerSource software", [h] { return SetCamTriggerSource(h, CAM_TRIGGER_SOURCE_SOFTWARE); }, true},
        {"ExecuteCamSoftwareTrigger", [h] { return ExecuteCamSoftwareTrigger(h); }, false},
        {"ExecuteCamImageBufferRead", [h] { return ExecuteCamImageBufferRead(h); }, false},
        {"SetCamTriggerMode off", [h] { return SetCamTriggerMode(h, false); }, true},
        {"SetCamExposureTime", [h] { return SetCamExposureTime(h, 2000.0); }, true},
        {"SetCamExposureTimeControl", [h] { return SetCamExposureTimeControl(h, CAM_CONTROL_MODE_AUTO); }, false},
        {"SetCamGain", [h] { return SetCamGain(h, 6.0); }, true},
        {"SetCamGainAuto", [h] { return SetCamGainAuto(h, CAM_CONTROL_MODE_AUTO); }, true},
        {"SetCamBlackLevel", [h] { return SetCamBlackLevel(h, 1.0); }, true},
        {"SetCamGamma", [h] { return SetCamGamma(h, 2.0); }, true},
        {"SetCamSharpness", [h] { return SetCamSharpness(h, 3); }, true},
        {"SetCamHue", [h] { return SetCamHue(h, 10.0); }, true},
        {"SetCamSaturation", [h] { return SetCamSaturation(h, 1.5); }, true},
        {"SetCamBalanceWhiteAuto", [h] { return SetCamBalanceWhiteAuto(h, CAM_CONTROL_MODE_AUTOONCE); }, false},
        {"SetCamBalanceRatio", [h] { return SetCamBalanceRatio(h, CAM_BALANCE_RATIO_SELECTOR_BLUE, 1.5); }, true},
        {"SetCamColorCorrectionMatrix", [h] { return SetCamColorCorrectionMatrix(h, CAM_COLOR_CORRECTION_MATRIX_GB, 0.5); },
         true},
        {"SetCamLutEnable", [h] { return SetCamLutEnable(h, true); }, true},
        {"SetCamLutValue", [h] { return SetCamLutValue(h, 5, 100); }, true},
        {"SetCamLineInverterAll", [h] { return SetCamLineInverterAll(h, 0b101); }, true},
        {"SetCamLineSource", [h] { return SetCamLineSource(h, CAM_LINE_SELECTOR_LINE1, CAM_LINE_SOURCE_USER_OUTPUT); },
         true},
        {"SetCamUserOutputValueAll", [h] { return SetCamUserOutputValueAll(h, 0b010); }, true},
        {"SetCamLineInverterAll again", [h] { return SetCamLineInverterAll(h, 0b010); }, true},
        {"SetCamTimerDelay", [h] { return SetCamTimerDelay(h, 10.0); }, true},
        {"SetCamTimerDuration", [h] { return SetCamTimerDuration(h, 100.0); }, true},
        {"SetCamTimerTriggerSource",
         [h] { return SetCamTimerTriggerSource(h, CAM_TIMER_TRIGGER_SOURCE_EXPOSURE_START); }, true},
        {"SetCamFrameSynchronization", [h] { return SetCamFrameSynchronization(h, CAM_FRAME_SYNCHRONIZATION_BUS); },
         true},
        {"SetCamDpcEnable", [h] { return SetCamDpcEnable(h, true); }, true},
        {"SetCamDpcNumber", [h] { return SetCamDpcNumber(h, 2); }, true},
        {"SetCamDpcPosition", [h] { return SetCamDpcPosition(h, 1, 10, 20); }, true},
        {"SetCamSequentialShutterEnable", [h] { return SetCamSequentialShutterEnable(h, true); }, true},
        {"SetCamSequentialShutterTerminateAt", [h] { return SetCamSequentialShutterTerminateAt(h, 3); }, true},
        {"SetCamSequentialShutterEntry", [h] { return SetCamSequentialShutterEntry(h, 1, 2); }, true},
        {"SetCamUserDefinedName", [h] { return SetCamUserDefinedName(h, "heard"); }, true},
        // A user set holds every feature: loading the factory set over these changes them all.
        {"ExecuteCamUserSetSave", [h] { return ExecuteCamUserSetSave(h, CAM_USER_SET_SELECTOR_USER_SET1); }, true},
        {"ExecuteCamUserSetLoad factory", [h] { return ExecuteCamUserSetLoad(h, CAM_USER_SET_SELECTOR_DEFAULT); },
         true},
        {"ExecuteCamUserSetLoad", [h] { return ExecuteCamUserSetLoad(h, CAM_USER_SET_SELECTOR_USER_SET1); }, true},
        {"ExecuteCamUserSetSaveAndSetDefault",
         [h] { return ExecuteCamUserSetSaveAndSetDefault(h, CAM_USER_SET_SELECTOR_USER_SET1); }, true},
        byNode("UserSetSelector", "Default"),
        nodeCommand("UserSetLoad"),
        byNode("UserSetSelector", "UserSet1"),
        nodeCommand("UserSetLoad"),
        nodeCommand("TimestampLatch"),
    };
    // The table runs in order, and each entry is judged only by what it changes relative to the
    // state the previous entry left behind.
    for (const Call& call : functions)
        Check(call);

    // Every writable node: another value, then its own again; the commands after them, the
    // acquisition stopped again at the end.
    std::vector<GenApi::INode*> commands;
    // Commands are set aside so they run after every value write. Executing them in between could
    // change the values the writes are compared against.
    for (GenApi::INode* node : nodes) {
        if (dynamic_cast<GenApi::ICommand*>(node) != nullptr) {
            commands.push_back(node);
            continue;
        }
        // Read-only nodes, commands and enum entries are skipped, as are nodes with nothing to
        // compare.
        if (!HasValue(node) || !GenApi::IsWritable(node->GetAccessMode()))
            continue;
        // The restore value is read from the camera, not from the cache, so the second write puts
        // back what the camera actually held.
        const std::string current = ValueOf(node, true);
        const std::string next = OtherValue(node, current);
        // A node with no other legal value right now is not written at all.
        if (next.empty())
            continue;
        Check(NodeWrite(node, next));
        // Writing the old value back is checked too. It also returns the camera to its earlier
        // state before the next node is written.
        Check(NodeWrite(node, current));
    }
    // Moves AcquisitionStart behind all other commands while keeping their relative order. The
    // commands before it then run with acquisition in whatever state the earlier calls left it.
    std::stable_partition(commands.begin(), commands.end(),
                          [](GenApi::INode* n) { return n->GetName() != "AcquisitionStart"; });
    // AcquisitionStop is appended after AcquisitionStart, so acquisition is stopped again before
    // the test ends. If AcquisitionStop is also in the node map, it runs at its place in the list
    // and again here.
    commands.push_back(Node("AcquisitionStop"));
    for (GenApi::INode* node : commands) {
        const CAM_NODE_HANDLE handle = HandleOf(node);
        // Node-map commands are not required to succeed. Their effects are still checked against
        // the callbacks.
        Check({std::string(node->GetName().c_str()) + " executed", [=] { return Nd_CmdExecute(hCam, handle); },
               false});
    }
}
