// The IIDC2 register shapes on the simulated camera: what the camera holds after a write,
// the worked values and faults through register overrides, and no write at all where a call
// must be refused first.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "FeatureTest.h"
#include "GenApi/GenApi.h"

using namespace Orvu;

namespace {

constexpr uint64_t kSharpness = 0x2040A0;   // integer block, N = D = 1, raw 0..15
constexpr uint64_t kExposure = 0x204020;    // float, microseconds, N = 1, D = 10^6
constexpr uint64_t kHue = 0x205020;         // float, N = 1, D = 10, raw -1800..1800
constexpr uint64_t kGamma = 0x204080;       // float, N = 1, D = 100, raw 25..400
constexpr uint64_t kTimerDuration = 0x20A060;
constexpr uint64_t kGain = 0x204060;        // modes Manual, Auto, AutoOnce
constexpr uint64_t kTriggerSource = 0x207060;
constexpr uint64_t kTriggerSoftware = 0x2070C0;
constexpr uint64_t kLineInverter = 0x209040;
constexpr uint64_t kBinningH = 0x21F140;
constexpr uint64_t kN = 0x0C, kD = 0x10, kMin = 0x14, kMax = 0x18, kValue = 0x1C, kMode = 0x08;

}  // namespace

class FeatureBlock : public FeatureTest {
protected:
    void SetUp() override { OpenCamera(); }

    // A node's value as text, read without bypassing the node map's caches.
    std::string CachedValue(CAM_NODE_HANDLE hNode)
    {
        OC_NODE_TYPE type = 0;
        EXPECT_EQ(Nd_GetType(hCam, hNode, &type), 0u);
        char text[64] = "";
        uint32_t size = sizeof text;
        bool b = false;
        double d = 0;
        int64_t i = 0;
        switch (type) {
        case OC_NODE_TYPE_ENUMERATION:
            EXPECT_EQ(Nd_GetEnumStrValue(hCam, hNode, text, &size), 0u);
            return text;
        case OC_NODE_TYPE_BOOLEAN:
            EXPECT_EQ(Nd_GetBoolValue(hCam, hNode, &b), 0u);
            return b ? "1" : "0";
        case OC_NODE_TYPE_FLOAT:
            EXPECT_EQ(Nd_GetFloatValue(hCam, hNode, &d), 0u);
            snprintf(text, sizeof text, "%g", d);
            return text;
        default:
            EXPECT_EQ(Nd_GetIntValue(hCam, hNode, &i), 0u);
            return std::to_string(i);
        }
    }
};

TEST_F(FeatureBlock, IntegerBlockScalesStepsAndRefusesBeforeWriting)
{
    uint32_t v = 0;
    SetReg(kSharpness + kValue, 5);
    Override(kSharpness + kN, 2);  // N = 2, D = 1
    ASSERT_EQ(GetCamSharpness(hCam, &v), 0u);
    EXPECT_EQ(v, 10u);
    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(GetCamSharpnessMinMax(hCam, &lo, &hi), 0u);
    EXPECT_EQ(hi, 30u);
    SetReg(kSharpness + kValue, 0);
    ASSERT_EQ(SetCamSharpness(hCam, 10), 0u);
    EXPECT_EQ(Reg(kSharpness + kValue), 5u);
    EXPECT_EQ(SetCamSharpness(hCam, 11), CAM_API_STS_INVALID_PARAMETER);  // no raw value reads back as 11
    EXPECT_EQ(Reg(kSharpness + kValue), 5u);

    // N = 3, D = 2: raw 3 reads 4, and 4 x 2 / 3 truncated is raw 2, which reads 3.
    Override(kSharpness + kN, 3);
    Override(kSharpness + kD, 2);
    SetReg(kSharpness + kValue, 3);
    ASSERT_EQ(GetCamSharpness(hCam, &v), 0u);
    ASSERT_EQ(v, 4u);
    SetReg(kSharpness + kValue, 0);
    EXPECT_EQ(SetCamSharpness(hCam, 4), 0u);
    EXPECT_EQ(Reg(kSharpness + kValue), 3u);

    Override(kSharpness + kN, 4);  // N = D = 4: the step of the raw value
    Override(kSharpness + kD, 4);
    const uint64_t before = Writes(kSharpness + kValue);
    EXPECT_EQ(SetCamSharpness(hCam, 6), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(SetCamSharpness(hCam, 16), CAM_API_STS_INVALID_PARAMETER);  // above the maximum
    EXPECT_EQ(Writes(kSharpness + kValue), before);
    ASSERT_EQ(SetCamSharpness(hCam, 8), 0u);
    EXPECT_EQ(Reg(kSharpness + kValue), 8u);

    // A product beyond 32 bits is refused, and the caller's variable stays as it was.
    Override(kSharpness + kN, 0x7FFFFFFF);
    Override(kSharpness + kD, 1);
    v = 77;
    EXPECT_EQ(GetCamSharpness(hCam, &v), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(v, 77u);
}

TEST_F(FeatureBlock, InquiryBitsRefuseReadsAndWritesWithoutWriting)
{
    struct Case {
        uint32_t inquiry;
        CAM_API_STATUS read, write;
    } cases[] = {
        {0x43000000, CAM_API_STS_NOT_IMPLEMENTED, CAM_API_STS_NOT_IMPLEMENTED},
        {0x83000000, CAM_API_STS_ACCESS_DENIED, CAM_API_STS_ACCESS_DENIED},
        {0xC2000000, CAM_API_STS_NOT_READABLE, CAM_API_STS_SUCCESS},
        {0xC1000000, CAM_API_STS_SUCCESS, CAM_API_STS_NOT_WRITABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inquiry);
        Override(kSharpness, c.inquiry);
        const uint64_t before = Writes(kSharpness + kValue);
        uint32_t v = 0;
        EXPECT_EQ(GetCamSharpness(hCam, &v), c.read);
        EXPECT_EQ(SetCamSharpness(hCam, 3), c.write);
        EXPECT_EQ(Writes(kSharpness + kValue), before + (c.write == 0 ? 1 : 0));
    }
}

TEST_F(FeatureBlock, GeometrySettersRefuseWhileStreaming)
{
    Streaming(true);
    EXPECT_EQ(SetCamBinningHorizontal(hCam, 2), CAM_API_STS_NOT_WRITABLE);
    EXPECT_EQ(SetCamWidth(hCam, 640), CAM_API_STS_NOT_WRITABLE);
    EXPECT_EQ(SetCamAcquisitionFrameCount(hCam, 2), CAM_API_STS_NOT_WRITABLE);
    EXPECT_EQ(SetCamImageBufferMode(hCam, 1), CAM_API_STS_NOT_WRITABLE);
    EXPECT_EQ(Writes(kBinningH + kValue), 0u);
    EXPECT_EQ(Writes(0x202098), 0u);
    Streaming(false);
    ASSERT_EQ(SetCamBinningHorizontal(hCam, 2), 0u);
    EXPECT_EQ(Reg(kBinningH + kValue), 2u);
}

TEST_F(FeatureBlock, FloatBlockRoundsInMicrosecondsAndRefusesWhatIsNotANumber)
{
    double v = 0;
    SetReg(kExposure + kValue, 1500);
    ASSERT_EQ(GetCamExposureTime(hCam, &v), 0u);
    EXPECT_DOUBLE_EQ(v, 1500.0);
    struct Case {
        double value;
        uint32_t raw;
    } writes[] = {{1500.4, 1500}, {1500.5, 1501}, {20000.0, 20000}};
    for (const Case& c : writes) {
        ASSERT_EQ(SetCamExposureTime(hCam, c.value), 0u) << c.value;
        EXPECT_EQ(Reg(kExposure + kValue), c.raw) << c.value;
    }
    ASSERT_EQ(SetCamHue(hCam, -0.05), 0u);  // half away from zero: raw -1
    EXPECT_EQ(static_cast<int32_t>(Reg(kHue + kValue)), -1);

    const uint64_t before = Writes(kExposure + kValue);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       1e20, 5.0 /* below the minimum of 10 us */})
        EXPECT_EQ(SetCamExposureTime(hCam, bad), CAM_API_STS_INVALID_PARAMETER) << bad;
    EXPECT_EQ(Writes(kExposure + kValue), before);

    // An unscaled microsecond block: raw in seconds.
    Override(kTimerDuration + kD, 1);
    Override(kTimerDuration + kMin, 1);
    Override(kTimerDuration + kMax, 2);
    double lo = 0, hi = 0;
    ASSERT_EQ(GetCamTimerDurationMinMax(hCam, &lo, &hi), 0u);
    EXPECT_DOUBLE_EQ(lo, 1000000.0);
    EXPECT_DOUBLE_EQ(hi, 2000000.0);
    ASSERT_EQ(SetCamTimerDuration(hCam, 1500000.0), 0u);
    EXPECT_EQ(Reg(kTimerDuration + kValue), 1u);
}

TEST_F(FeatureBlock, FloatBlockWithANegativeScaleTakesNoValue)
{
    // N = -1, D = 1, raw 0..100: the range runs from 0 down to -100.
    Override(kGamma + kN, 0xFFFFFFFF);
    Override(kGamma + kD, 1);
    Override(kGamma + kMin, 0);
    Override(kGamma + kMax, 100);
    SetReg(kGamma + kValue, 100);
    for (double v : {-50.0, 50.0, 0.0, -100.0})
        EXPECT_EQ(SetCamGamma(hCam, v), CAM_API_STS_INVALID_PARAMETER) << v;
    EXPECT_EQ(Writes(kGamma + kValue), 0u);
    double gamma = 0;
    ASSERT_EQ(GetCamGamma(hCam, &gamma), 0u);
    EXPECT_DOUBLE_EQ(gamma, -100.0);
}

TEST_F(FeatureBlock, ControlModesOnlyTheDefinedOnesTheInquiryAllows)
{
    uint32_t mode = 9;
    ASSERT_EQ(GetCamGainAuto(hCam, &mode), 0u);
    EXPECT_EQ(mode, CAM_CONTROL_MODE_MANUAL);
    ASSERT_EQ(SetCamGainAuto(hCam, CAM_CONTROL_MODE_AUTO), 0u);
    EXPECT_EQ(Reg(kGain + kMode), 2u);
    const uint64_t before = Writes(kGain + kMode);
    ASSERT_EQ(SetCamGainAuto(hCam, CAM_CONTROL_MODE_AUTOONCE), 0u);  // bit 3 set: written
    EXPECT_EQ(Writes(kGain + kMode), before + 1);
    // Bits 24, 25, 30 and 31 of the inquiry word are its own flags, never modes.
    for (uint32_t bad : {0u, 24u, 25u, 30u, 31u, 32u, 56u, 0xFFFFFFFFu})
        EXPECT_EQ(SetCamGainAuto(hCam, bad), CAM_API_STS_NOT_AVAILABLE) << bad;
    EXPECT_EQ(Writes(kGain + kMode), before + 1);
    // The frame rate block allows NoSpecify and Manual only.
    EXPECT_EQ(SetCamAcquisitionFrameRateControl(hCam, CAM_CONTROL_MODE_AUTO), CAM_API_STS_NOT_AVAILABLE);
    ASSERT_EQ(SetCamBalanceWhiteAuto(hCam, CAM_CONTROL_MODE_AUTOONCE), 0u);
    EXPECT_EQ(SetCamBalanceWhiteAuto(hCam, CAM_CONTROL_MODE_AUTO), CAM_API_STS_INVALID_PARAMETER);
}

TEST_F(FeatureBlock, EnumerationBlocksAndCommands)
{
    ASSERT_EQ(SetCamTriggerSource(hCam, 2), 0u);  // any value the mask allows
    EXPECT_EQ(Reg(kTriggerSource + kValue), 2u);
    uint32_t source = 0;
    ASSERT_EQ(GetCamTriggerSource(hCam, &source), 0u);
    EXPECT_EQ(source, 2u);
    const uint64_t before = Writes(kTriggerSource + kValue);
    EXPECT_EQ(SetCamTriggerSource(hCam, 3), CAM_API_STS_NOT_AVAILABLE);
    EXPECT_EQ(SetCamTriggerSource(hCam, 200), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(Writes(kTriggerSource + kValue), before);

    ASSERT_EQ(ExecuteCamSoftwareTrigger(hCam), 0u);
    EXPECT_EQ(Writes(kTriggerSoftware + kValue), 1u);
    Override(kTriggerSoftware + kN, 0);  // value 8 no longer allowed
    EXPECT_EQ(ExecuteCamSoftwareTrigger(hCam), CAM_API_STS_NOT_AVAILABLE);
    EXPECT_EQ(Writes(kTriggerSoftware + kValue), 1u);

    bool on = false;
    Override(0x207020 + kValue, 3);  // the trigger mode getter takes bit 0
    ASSERT_EQ(GetCamTriggerMode(hCam, &on), 0u);
    EXPECT_TRUE(on);
    Restore(0x207020 + kValue);
    ASSERT_EQ(SetCamTriggerMode(hCam, true), 0u);
    EXPECT_EQ(Reg(0x207020 + kValue), 1u);
    ASSERT_EQ(SetCamTriggerSequence(hCam, 6), 0u);
    uint32_t sequence = 0;
    ASSERT_EQ(GetCamTriggerSequence(hCam, &sequence), 0u);
    EXPECT_EQ(sequence, 6u);
}

TEST_F(FeatureBlock, LineBlocksDropLinesTheMaskDoesNotList)
{
    Override(kLineInverter + 0x0C, 0x3);
    ASSERT_EQ(SetCamLineInverterAll(hCam, 0x7), 0u);
    EXPECT_EQ(Reg(kLineInverter + 0x10), 0x3u);
    uint32_t v = 0;
    ASSERT_EQ(GetCamLineInverterAll(hCam, &v), 0u);
    EXPECT_EQ(v, 0x3u);
    ASSERT_EQ(GetCamLineModeAll(hCam, &v), 0u);
    EXPECT_EQ(v, 0x2u);  // line 1 is the output
    ASSERT_EQ(SetCamUserOutputValueAll(hCam, 0x2), 0u);
    ASSERT_EQ(GetCamUserOutputValueAll(hCam, &v), 0u);
    EXPECT_EQ(v, 0x2u);
    ASSERT_EQ(SetCamLineSource(hCam, 1, CAM_LINE_SOURCE_USER_OUTPUT), 0u);
    ASSERT_EQ(SetCamLineInverterAll(hCam, 0), 0u);
    ASSERT_EQ(GetCamLineStatusAll(hCam, &v), 0u);
    EXPECT_EQ(v & 0x2u, 0x2u);  // output line 1 follows user output 1
    ASSERT_EQ(GetCamLineSource(hCam, 1, &v), 0u);
    EXPECT_EQ(v, CAM_LINE_SOURCE_USER_OUTPUT);
}

TEST_F(FeatureBlock, AdditionalTriggerParameterFallsBackToTheFloatBlock)
{
    constexpr uint64_t kBlock = 0x207080;
    uint32_t v = 0;
    SetReg(kBlock + kValue, 3);
    ASSERT_EQ(GetCamTriggerAdditionalParameter(hCam, &v), 0u);
    EXPECT_EQ(v, 3u);
    // A value the integer read cannot represent is read as a float, and refused when the
    // float does not fit an unsigned count either.
    Override(kBlock + kN, 0x7FFFFFFF);
    Override(kBlock + kD, 0xFFFFFFFF);  // D = -1: the float value is negative
    v = 77;
    EXPECT_EQ(GetCamTriggerAdditionalParameter(hCam, &v), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(v, 77u);
}

// Block writes on two cameras: one whose description names the registers that change with
// others (so a node behind a block hears a write both over its registers and by name, once
// in all, only while the feature function holds the node map for its writes), and one whose
// description leaves those links out and caches the registers behind the blocks' own nodes
// (so only the notice by name keeps their caches right).
class FeatureBlockNotices : public FeatureBlock, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { OpenCamera(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Descriptions, FeatureBlockNotices,
                         ::testing::Values("", "[camera]\ndescription_links = no\n"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Linked" : "Unlinked");
                         });

// A register write changes the nodes of the feature it writes as a write through the node
// does: each callback kind on them runs once per write, and their cached values follow, for
// every selector value. That holds where the node lies over the written register (also over
// the last word of a longer write), where a feature function writes a selector and then its
// value, and where the camera keeps the feature in registers of its own beside the block.
TEST_P(FeatureBlockNotices, BlockWritesNotifyTheNodesOfTheirFeatureOncePerWrite)
{
    struct Row {
        const char* node;
        std::function<CAM_API_STATUS(int)> write;  // the i-th write, each changing the value
        const char* selector;                       // nullptr: none
        std::vector<const char*> selected;          // the selector values the write changes
        std::function<std::string(int, size_t)> value;  // the node's value after write i, per selector value
    };
    auto alternate = [](const char* odd, const char* even) {
        return [=](int i, size_t) { return std::string(i % 2 ? odd : even); };
    };
    auto bitOf = [](uint32_t odd, uint32_t even) {
        return [=](int i, size_t line) { return std::to_string(((i % 2 ? odd : even) >> line) & 1); };
    };
    ASSERT_EQ(SetCamHeight(hCam, 64), 0u);  // room for the vertical offset
    const Row rows[] = {
        // The measure: a write through the node.
        {"TriggerActivation",
         [&](int i) {
             return SetCamTriggerActivation(hCam, i % 2 ? CAM_TRIGGER_ACTIVATION_RISING_EDGE
                                                        : CAM_TRIGGER_ACTIVATION_FALLING_EDGE);
         },
         nullptr, {}, alternate("RisingEdge", "FallingEdge")},
        {"Gain", [&](int i) { return SetCamGain(hCam, i % 2 ? 12.0 : 24.0); }, nullptr, {}, alternate("12", "24")},
        {"ExposureTime", [&](int i) { return SetCamExposureTime(hCam, i % 2 ? 1000.0 : 2000.0); }, nullptr, {},
         alternate("1000", "2000")},
        {"LineSource",
         [&](int i) {
             return SetCamLineSource(hCam, CAM_LINE_SELECTOR_LINE1,
                                     i % 2 ? CAM_LINE_SOURCE_OFF : CAM_LINE_SOURCE_USER_OUTPUT);
         },
         "LineSelector", {"Line1"}, alternate("Off", "UserOutput")},
        // Width and vertical offset in one write of two words: the offset node lies over the
        // second, and nothing computed from the width reads it.
        {"OffsetY",
         [&](int i) {
             uint32_t words[2] = {320, i % 2 ? 0u : 16u};
             return Cam_WriteReg(hCam, 0x202098, 2, words);
         },
         nullptr, {}, alternate("0", "16")},
        {"LineInverter", [&](int i) { return SetCamLineInverterAll(hCam, i % 2 ? 0b101 : 0b010); }, "LineSelector",
         {"Line0", "Line1", "Line2"}, bitOf(0b101, 0b010)},
        {"UserOutputValue", [&](int i) { return SetCamUserOutputValueAll(hCam, i % 2 ? 0b011 : 0b100); },
         "UserOutputSelector", {"UserOutput0", "UserOutput1", "UserOutput2"}, bitOf(0b011, 0b100)},
        {"PixelFormat", [&](int i) { return SetCamPixelFormat(hCam, i % 2 ? Mono8 : BayerRG12); }, nullptr, {},
         alternate("Mono8", "BayerRG12")},
        {"ExposureMode",
         [&](int i) { return SetCamTriggerSequence(hCam, i % 2 ? CAM_TRIGGER_SEQUENCE_1 : CAM_TRIGGER_SEQUENCE_6); },
         nullptr, {}, alternate("TriggerWidth", "Timed")},
        {"TriggerSelector",
         [&](int i) { return SetCamTriggerSequence(hCam, i % 2 ? CAM_TRIGGER_SEQUENCE_1 : CAM_TRIGGER_SEQUENCE_6); },
         nullptr, {}, alternate("FrameStart", "FrameBurstStart")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.node);
        CAM_NODE_HANDLE hNode = 0, hSelector = 0;
        ASSERT_EQ(Nd_GetNode(hCam, row.node, &hNode), 0u);
        if (row.selector != nullptr) {
            ASSERT_EQ(Nd_GetNode(hCam, row.selector, &hSelector), 0u);
        }
        auto* node = reinterpret_cast<GenApi::INode*>(static_cast<uintptr_t>(hNode));
        // The value under each selector value, read through the node map's caches.
        auto valueUnder = [&](size_t s) {
            if (hSelector != 0) {
                EXPECT_EQ(Nd_SetEnumStrValue(hCam, hSelector, row.selected[s]), 0u);
            }
            return CachedValue(hNode);
        };
        const size_t views = hSelector != 0 ? row.selected.size() : 1;
        std::atomic<int> inside{0}, outside{0};
        const auto insideCallback = GenApi::Register(node, std::function<void(GenApi::INode*)>([&](GenApi::INode*) { ++inside; }),
                                                     GenApi::cbPostInsideLock);
        const auto outsideCallback = GenApi::Register(
            node, std::function<void(GenApi::INode*)>([&](GenApi::INode*) { ++outside; }), GenApi::cbPostOutsideLock);
        for (int i = 0; i < 4; ++i) {
            for (size_t s = 0; s < views; ++s)
                valueUnder(s);  // cached where the node map caches
            inside = outside = 0;
            EXPECT_EQ(row.write(i), 0u) << "write " << i;
            EXPECT_EQ(inside, 1) << "inside-lock callbacks of write " << i;
            EXPECT_EQ(outside, 1) << "outside-lock callbacks of write " << i;
            for (size_t s = 0; s < views; ++s)
                EXPECT_EQ(valueUnder(s), row.value(i, s)) << "write " << i << (hSelector ? ", " : "")
                                                          << (hSelector ? row.selected[s] : "");
        }
        EXPECT_TRUE(node->DeregisterCallback(insideCallback));
        EXPECT_TRUE(node->DeregisterCallback(outsideCallback));
    }
}

// A block write the camera refuses changes nothing, and no node hears of it: neither the
// nodes the block's feature function tells by name nor the registers under them.
TEST_P(FeatureBlockNotices, RefusedBlockWritesNotifyNoNode)
{
    struct Row {
        const char* function;
        std::function<CAM_API_STATUS()> write;
        std::vector<uint64_t> refused;  // the quadlets the camera refuses to write
        std::vector<const char*> nodes;
    };
    const Row rows[] = {
        {"SetCamLineInverterAll", [&] { return SetCamLineInverterAll(hCam, 0b101); }, {kLineInverter + 0x10},
         {"LineInverter", "LineInverterReg"}},
        {"SetCamUserOutputValueAll", [&] { return SetCamUserOutputValueAll(hCam, 0b011); }, {0x209090},
         {"UserOutputValue", "UserOutputValueReg", "UserOutputValueAll"}},
        {"SetCamPixelFormat", [&] { return SetCamPixelFormat(hCam, BayerRG12); },
         {0x2020DC, 0x220000},  // and the node it falls back on
         {"PixelFormat", "PixelFormatReg", "PixelCoding"}},
        {"SetCamTriggerSequence", [&] { return SetCamTriggerSequence(hCam, CAM_TRIGGER_SEQUENCE_6); }, {0x20705C},
         {"ExposureMode", "ExposureModeReg", "TriggerSelector", "TriggerSelectorReg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        std::atomic<int> heard{0};
        std::vector<std::pair<GenApi::INode*, GenApi::CallbackHandleType>> callbacks;
        for (const char* name : row.nodes) {
            CAM_NODE_HANDLE hNode = 0;
            ASSERT_EQ(Nd_GetNode(hCam, name, &hNode), 0u) << name;
            auto* node = reinterpret_cast<GenApi::INode*>(static_cast<uintptr_t>(hNode));
            for (GenApi::ECallbackType kind : {GenApi::cbPostInsideLock, GenApi::cbPostOutsideLock})
                callbacks.emplace_back(
                    node, GenApi::Register(node, std::function<void(GenApi::INode*)>([&](GenApi::INode*) { ++heard; }),
                                           kind));
        }
        for (uint64_t address : row.refused)
            ForceStatus(address, 0x8006);  // GenCP access denied
        EXPECT_NE(row.write(), 0u);
        for (uint64_t address : row.refused)
            ForceStatus(address, 0);
        EXPECT_EQ(heard, 0);
        for (auto& [node, handle] : callbacks)
            EXPECT_TRUE(node->DeregisterCallback(handle));
    }
}
