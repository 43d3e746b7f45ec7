// Exposure (control mode and time), the digital I/O lines (mode, inverter, status and user
// output bits of all lines at once, the source of each line) and the timer.
#include <cstdio>

#include "FeatureShapes.h"

namespace Orvu {

namespace {

// The third field sets microseconds, so the block path converts between raw seconds and
// microseconds. The node path passes the value unchanged. The same applies to the two timer
// features below.
const FloatFeature kExposureTime{0x204020, "ExposureTime", true};
const FloatFeature kTimerDuration{0x20A060, "TimerDuration", true};
const FloatFeature kTimerDelay{0x20A040, "TimerDelay", true};
constexpr uint32_t kLineModeBlock = 0x209020;
constexpr uint32_t kLineInverterBlock = 0x209040;
constexpr uint32_t kLineStatusBlock = 0x209060;
constexpr uint32_t kUserOutputValueBlock = 0x209080;
constexpr uint32_t kLineSelectorBlock = 0x2090A0;
constexpr uint32_t kLineSourceBlock = 0x2090C0;
// Matches the three entries of kLineSelectorEntries. LineInverterToNodes uses it to walk bits 0 to
// 2 of an all-lines value, and any higher bits are never looked at.
constexpr uint32_t kLineCount = 3;

// Both node namings map to the same interface values: "Manual" and "Off" read as 1, "Continuous"
// and "Auto" read as 2. One read table therefore serves ExposureAuto and ExposureTimeControl
// alike.
constexpr GenEntry kExposureControlReadEntries[] = {
    {0, "NoSpecify"}, {1, "Manual"}, {1, "Off"}, {2, "Continuous"}, {2, "Auto"}};
// Writes need one table per node, because each node has only its own entry names. Mode 1 becomes
// "Off" on ExposureAuto and "Manual" on ExposureTimeControl.
constexpr GenEntry kExposureAutoWriteEntries[] = {{1, "Off"}, {2, "Continuous"}};
constexpr GenEntry kExposureTimeControlWriteEntries[] = {{1, "Manual"}, {2, "Auto"}};
constexpr GenEntry kLineSelectorEntries[] = {{0, "Line0"}, {1, "Line1"}, {2, "Line2"}};
// Two names map to 115, so a node that reports either name reads back as 115.
constexpr GenEntry kLineSourceEntries[] = {
    {0, "Off"},
    {17, "VD"},
    {32, "UserOutput"},
    {64, "Timer0Active"},
    {99, "AcquisitionActive"},
    {106, "FrameTriggerWait"},
    {107, "FrameActive"},
    {115, "FrameTransferActive"},
    {115, "FrameTransfer"},  // older name
    {123, "ExposureActive"},
};
constexpr GenEntry kTimerTriggerSourceEntries[] = {
    {0, "Off"}, {32, "Line0Active"}, {104, "FrameTrigger"}, {124, "ExposureStart"}, {125, "ExposureEnd"}};
const EnumFeature kTimerTriggerSource{0x21F260, "TimerTriggerSource", kTimerTriggerSourceEntries};

// ---- Exposure control: "ExposureAuto", on older cameras "ExposureTimeControl" -------------

CAM_API_STATUS ExposureControlFromNodes(CAM_HANDLE hCam, uint32_t& mode)
{
    // Only CAM_API_STS_NOT_IMPLEMENTED from ExposureAuto leads to the older node. Success and
    // every other failure are returned as they are.
    const CAM_API_STATUS status = GetGenEnumValue(hCam, "ExposureAuto", kExposureControlReadEntries, mode);
    if (status != CAM_API_STS_NOT_IMPLEMENTED)
        return status;
    // A failed read of the older node leaves 17; an entry it has that the table lacks is 0xFFFFFFFF,
    // as on "ExposureAuto".
    char entry[kGenEntryNameSize];
    // Any failure reading the older node is reported as CAM_API_STS_NOT_IMPLEMENTED, the same
    // status that sent control here. For example, a node reporting "Manual" passes and resolves to
    // 1 below.
    if (GetGenEnumStrValue(hCam, "ExposureTimeControl", entry) != CAM_API_STS_SUCCESS)
        return CAM_API_STS_NOT_IMPLEMENTED;
    return GenEntryValue(kExposureControlReadEntries, entry, mode);
}

CAM_API_STATUS ExposureControlToNodes(CAM_HANDLE hCam, uint32_t mode)
{
    // The "no specify" mode can be read back but never written, so it gets its own status, apart
    // from out-of-range modes.
    if (mode == CAM_CONTROL_MODE_NOSPECIFY)
        return CAM_API_STS_NOT_AVAILABLE;
    // The mode is checked before any node is touched, so an invalid mode never starts a write.
    if (mode != CAM_CONTROL_MODE_MANUAL && mode != CAM_CONTROL_MODE_AUTO)
        return CAM_API_STS_INVALID_PARAMETER;
    const CAM_API_STATUS status = SetGenEnumValue(hCam, "ExposureAuto", kExposureAutoWriteEntries, mode);
    if (status != CAM_API_STS_NOT_IMPLEMENTED)
        return status;
    // The fallback collapses every failure of the older node to CAM_API_STS_NOT_IMPLEMENTED, which
    // matches the read path.
    return SetGenEnumValue(hCam, "ExposureTimeControl", kExposureTimeControlWriteEntries, mode) == CAM_API_STS_SUCCESS
               ? CAM_API_STS_SUCCESS
               : CAM_API_STS_NOT_IMPLEMENTED;
}

// ---- Line values of all lines at once ---------------------------------------------------------

CAM_API_STATUS LineGet(const FeatureCam& cam, FeaturePath path, uint32_t block, const char* node, uint32_t& value)
{
    // With FeaturePath::BlockOnly the node lambda never runs, so callers on that path can pass a
    // null node name.
    return Route(
        path, cam, [&] { return ReadLineValueUseIIDCReg(cam.h, block, value); },
        [&] { return NodeIntGet(cam, node, value); });
}

// The inverter node of one line after the other, under the camera's selector lock. A line
// whose inverter is read-only is left alone, one whose inverter is not available may only
// be asked for false.
CAM_API_STATUS LineInverterToNodes(CAM_HANDLE hCam, uint32_t value)
{
    // The lock is held for the whole loop, so no other thread's LineSelector write can fall
    // between a line's selection and its inverter write.
    SelectorLock lock(hCam);
    for (uint32_t line = 0; line < kLineCount; ++line) {
        char entry[kGenEntryNameSize];
        snprintf(entry, sizeof entry, "Line%u", line);
        CAM_API_STATUS status = SetGenEnumStrValue(hCam, "LineSelector", entry);
        // A failure returns at once, and the lines before it keep the inverter values already
        // written.
        if (status != CAM_API_STS_SUCCESS)
            return status;
        CAM_NODE_HANDLE node = 0;
        OC_NODE_ACCESS_MODE mode{};
        // The access mode is asked after each selection because it can differ from line to line.
        if ((status = Nd_GetNode(hCam, "LineInverter", &node)) != CAM_API_STS_SUCCESS ||
            (status = Nd_GetAccessMode(hCam, node, &mode)) != CAM_API_STS_SUCCESS)
            return status;
        // Bit N of value is the inverter of LineN. For example, 0b101 asks true for Line0, false
        // for Line1 and true for Line2.
        const bool bit = (value >> line) & 1;
        // The access modes are matched as plain integers 0, 1, 2 and 4. Any other value, including
        // 3, takes the default branch and leaves the line unchanged.
        switch (static_cast<int>(mode)) {
        case 0:  // NI
            // A line without the node ends the whole call, even when earlier lines have already
            // been written.
            return CAM_API_STS_NOT_IMPLEMENTED;
        case 1:  // NA
            if (bit)
                return CAM_API_STS_INVALID_PARAMETER;
            break;
        case 2:  // WO
        case 4:  // RW
            if ((status = SetGenBoolValue(hCam, "LineInverter", bit)) != CAM_API_STS_SUCCESS)
                return status;
            break;
        default:  // RO
            break;
        }
    }
    return CAM_API_STS_SUCCESS;
}

// ---- Line source: the line selected, then its source, under the camera's selector lock ------

template <class Source>
CAM_API_STATUS WithLineSelected(const FeatureCam& cam, uint32_t line, Source source)
{
    // The selector and the source access run under one lock, so a concurrent selector write cannot
    // redirect the source to another line.
    SelectorLock lock(cam.h);
    const CAM_API_STATUS status = cam.type == CAM_TYPE_U3V
                                      ? WriteEnumValueUseIIDCReg(cam.h, kLineSelectorBlock, line)
                                      : SetGenEnumValue(cam.h, "LineSelector", kLineSelectorEntries, line);
    if (status != CAM_API_STS_SUCCESS)
        return status;
    // Only U3V and GEV cameras run the source step. Any other type answers
    // CAM_API_STS_INVALID_CAMERA_HANDLE once the selector write has succeeded.
    return cam.type == CAM_TYPE_U3V || cam.type == CAM_TYPE_GEV ? source() : CAM_API_STS_INVALID_CAMERA_HANDLE;
}

}  // namespace

extern "C" {

CAM_API_STATUS GetCamExposureTimeControl(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE* peExpControl)
{
    // The control mode is read from the exposure time's own block, so mode and time share one
    // IIDC2 block address. U3V uses the block, GEV the nodes, and other types get
    // CAM_API_STS_INVALID_CAMERA_HANDLE.
    return FeatureGet("GetCamExposureTimeControl", hCam, {}, Out("peExpControl", peExpControl),
                      [](const FeatureCam& cam, uint32_t& v) {
                          return Route(
                              FeaturePath::BlockOrNode, cam,
                              [&] { return ReadControlModeUseIIDCReg(cam.h, kExposureTime.block, v); },
                              [&] { return ExposureControlFromNodes(cam.h, v); });
                      });
}

CAM_API_STATUS SetCamExposureTimeControl(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE eExpControl)
{
    return FeatureSet("SetCamExposureTimeControl", hCam, {{"eExpControl", eExpControl}}, [&](const FeatureCam& cam) {
        return Route(
            FeaturePath::BlockOrNode, cam,
            [&] { return WriteControlModeUseIIDCReg(cam.h, kExposureTime.block, eExpControl); },
            [&] { return ExposureControlToNodes(cam.h, eExpControl); });
    });
}

// This expands to GetCamExposureTimeMinMax, GetCamExposureTime and SetCamExposureTime. All three
// use the BlockElseNode path of the float shapes, so every non-U3V type takes the node.
ORVU_FLOAT_FEATURE_FUNCTIONS(ExposureTime, kExposureTime, pdExpTimeMin, pdExpTimeMax, pdExpTimeUs, dExpTimeUs)

CAM_API_STATUS GetCamLineModeAll(CAM_HANDLE hCam, uint32_t* puiValue)
{
    // Reading all line modes exists only as a block, so any camera other than U3V gets
    // CAM_API_STS_INVALID_CAMERA_HANDLE.
    return FeatureGet("GetCamLineModeAll", hCam, {}, Out("puiValue", puiValue), [](const FeatureCam& cam, uint32_t& v) {
        return LineGet(cam, FeaturePath::BlockOnly, kLineModeBlock, nullptr, v);
    });
}

CAM_API_STATUS GetCamLineInverterAll(CAM_HANDLE hCam, uint32_t* puiValue)
{
    return FeatureGet("GetCamLineInverterAll", hCam, {}, Out("puiValue", puiValue),
                      [](const FeatureCam& cam, uint32_t& v) {
                          return LineGet(cam, FeaturePath::BlockOnly, kLineInverterBlock, nullptr, v);
                      });
}

// Unlike its block-only getter, this setter has a node path. On GEV it writes the lines one at a
// time through LineInverterToNodes.
CAM_API_STATUS SetCamLineInverterAll(CAM_HANDLE hCam, uint32_t uiValue)
{
    return FeatureSet("SetCamLineInverterAll", hCam, {{"uiValue", uiValue}}, [&](const FeatureCam& cam) {
        return Route(
            FeaturePath::BlockOrNode, cam, [&] { return WriteLineValueUseIIDCReg(cam.h, kLineInverterBlock, uiValue); },
            [&] { return LineInverterToNodes(cam.h, uiValue); });
    });
}

CAM_API_STATUS GetCamLineStatusAll(CAM_HANDLE hCam, uint32_t* puiValue)
{
    return FeatureGet("GetCamLineStatusAll", hCam, {}, Out("puiValue", puiValue),
                      [](const FeatureCam& cam, uint32_t& v) {
                          // On U3V all line status bits come from one block read. On GEV they come
                          // from the integer node "LineStatusAll", reinterpreted as uint32_t.
                          return LineGet(cam, FeaturePath::BlockOrNode, kLineStatusBlock, "LineStatusAll", v);
                      });
}

CAM_API_STATUS GetCamUserOutputValueAll(CAM_HANDLE hCam, uint32_t* puiValue)
{
    return FeatureGet("GetCamUserOutputValueAll", hCam, {}, Out("puiValue", puiValue),
                      [](const FeatureCam& cam, uint32_t& v) {
                          return LineGet(cam, FeaturePath::BlockOrNode, kUserOutputValueBlock, "UserOutputValueAll", v);
                      });
}

CAM_API_STATUS SetCamUserOutputValueAll(CAM_HANDLE hCam, uint32_t uiValue)
{
    return FeatureSet("SetCamUserOutputValueAll", hCam, {{"uiValue", uiValue}}, [&](const FeatureCam& cam) {
        return Route(
            FeaturePath::BlockOrNode, cam,
            [&] { return WriteLineValueUseIIDCReg(cam.h, kUserOutputValueBlock, uiValue); },
            [&] { return SetGenIntValue(cam.h, "UserOutputValueAll", static_cast<int32_t>(uiValue)); });
    });
}

CAM_API_STATUS GetCamLineSource(CAM_HANDLE hCam, CAM_LINE_SELECTOR_TYPE eLineSelector, CAM_LINE_SOURCE_TYPE* peLineSource)
{
    return FeatureGet("GetCamLineSource", hCam, {{"eLineSelector", eLineSelector}}, Out("peLineSource", peLineSource),
                      [&](const FeatureCam& cam, uint32_t& v) {
                          // The capture is by reference, so the selector value and the output slot
                          // v are both used inside the locked section.
                          return WithLineSelected(cam, eLineSelector, [&]() -> CAM_API_STATUS {
                              return cam.type == CAM_TYPE_U3V
                                         ? ReadEnumValueUseIIDCReg(cam.h, kLineSourceBlock, v)
                                         : GetGenEnumValue(cam.h, "LineSource", kLineSourceEntries, v);
                          });
                      });
}

CAM_API_STATUS SetCamLineSource(CAM_HANDLE hCam, CAM_LINE_SELECTOR_TYPE eLineSelector, CAM_LINE_SOURCE_TYPE eLineSource)
{
    return FeatureSet("SetCamLineSource", hCam, {{"eLineSelector", eLineSelector}, {"eLineSource", eLineSource}},
                      [&](const FeatureCam& cam) {
                          return WithLineSelected(cam, eLineSelector, [&]() -> CAM_API_STATUS {
                              return cam.type == CAM_TYPE_U3V
                                         ? WriteEnumValueUseIIDCReg(cam.h, kLineSourceBlock, eLineSource)
                                         : SetGenEnumValue(cam.h, "LineSource", kLineSourceEntries, eLineSource);
                          });
                      });
}

// The timer features share the float shape, so their block values are also converted from seconds
// to microseconds.
ORVU_FLOAT_FEATURE_FUNCTIONS(TimerDuration, kTimerDuration,
                             pdTimerDurationMin, pdTimerDurationMax, pdTimerDuration, dTimerDuration)

ORVU_FLOAT_FEATURE_FUNCTIONS(TimerDelay, kTimerDelay, pdTimerDelayMin, pdTimerDelayMax, pdTimerDelay, dTimerDelay)

CAM_API_STATUS GetCamTimerTriggerSource(CAM_HANDLE hCam, CAM_TIMER_TRIGGER_SOURCE_TYPE* peTimerTriggerSource)
{
    // kTimerTriggerSource takes the default BlockOrNode path: the block on U3V, the node with its
    // entry table on GEV, and CAM_API_STS_INVALID_CAMERA_HANDLE otherwise.
    return FeatureGet("GetCamTimerTriggerSource", hCam, {}, Out("peTimerTriggerSource", peTimerTriggerSource),
                      [](const FeatureCam& cam, uint32_t& v) { return EnumGet(cam, kTimerTriggerSource, v); });
}

CAM_API_STATUS SetCamTimerTriggerSource(CAM_HANDLE hCam, CAM_TIMER_TRIGGER_SOURCE_TYPE eTimerTriggerSource)
{
    return FeatureSet("SetCamTimerTriggerSource", hCam, {{"eTimerTriggerSource", eTimerTriggerSource}},
                      [&](const FeatureCam& cam) { return EnumSet(cam, kTimerTriggerSource, eTimerTriggerSource); });
}

}  // extern "C"

}  // namespace Orvu
