// Acquisition and trigger: frame count and rate, the camera's image buffer, trigger mode,
// sequence, source, additional parameter, delay, software trigger and activation.
#include <cmath>
#include <cstring>

#include "FeatureShapes.h"

namespace Orvu {

namespace {

const IntFeature kAcquisitionFrameCount{0x203040, "AcquisitionFrameCount", true, true};
const IntFeature kImageBufferFrameCount{0x203080, "ImageBufferFrameCount"};
// The image buffer read is command 10 on the acquisition command block, or the ImageBufferRead
// node; Command receives both.
constexpr uint32_t kAcquisitionCommandBlock = 0x203020;
constexpr uint32_t kImageBufferReadCommand = 10;
const FloatFeature kAcquisitionFrameRate{0x2030A0, "AcquisitionFrameRate"};
const FloatFeature kTriggerDelay{0x2070A0, "TriggerDelay", true};
constexpr uint32_t kTriggerSoftwareBlock = 0x2070C0;
// The software trigger is command 8 on its own block, paired with the TriggerSoftware node.
constexpr uint32_t kTriggerSoftwareCommand = 8;
constexpr uint32_t kTriggerModeBlock = 0x207020;
constexpr uint32_t kTriggerSequenceBlock = 0x207040;
constexpr uint32_t kTriggerAdditionalParameterBlock = 0x207080;
// This node stands for the additional trigger parameter on the node side of the MinMax, Get and
// Set helpers below.
constexpr const char* kBurstFrameCountNode = "AcquisitionBurstFrameCount";

// Each table pairs the numbers used by this API with the entry names looked up on the node side.
constexpr GenEntry kFrameRateControlEntries[] = {{0, "NoSpecify"}, {1, "Manual"}};
constexpr GenEntry kOffOnEntries[] = {{0, "Off"}, {1, "On"}};
const EnumFeature kImageBufferMode{0x203060, "ImageBufferMode", kOffOnEntries};
// Software and TriggerSoftware both carry 64, so both names map to the same number.
constexpr GenEntry kTriggerSourceEntries[] = {{0, "Line0"}, {64, "Software"}, {64, "TriggerSoftware"}};
const EnumFeature kTriggerSource{0x207060, "TriggerSource", kTriggerSourceEntries};
constexpr GenEntry kTriggerActivationEntries[] = {{0, "FallingEdge"}, {1, "RisingEdge"}};

// Reads a control mode either from a block or from an enumeration node through the given table;
// Route picks which lambda runs from the path kind and the camera.
CAM_API_STATUS ModeGetOrNode(const FeatureCam& cam, uint32_t block, const char* node, GenEntries entries,
                             uint32_t& mode)
{
    return Route(
        FeaturePath::BlockOrNode, cam, [&] { return ReadControlModeUseIIDCReg(cam.h, block, mode); },
        [&] { return GetGenEnumValue(cam.h, node, entries, mode); });
}

// ---- Trigger mode: bit 0 of an enumeration block, an Off/On node or a Boolean node ----------

CAM_API_STATUS TriggerModeGet(const FeatureCam& cam, bool& on)
{
    // On the block, trigger mode is bit 0 of the enumeration value, so 3 reads as on and 2 as off.
    return Route(
        FeaturePath::BlockElseNode, cam,
        [&]() -> CAM_API_STATUS {
            uint32_t v = 0;
            const CAM_API_STATUS status = ReadEnumValueUseIIDCReg(cam.h, kTriggerModeBlock, v);
            on = (v & 1) != 0;
            return status;
        },
        [&]() -> CAM_API_STATUS {
            uint32_t v = 0;
            const CAM_API_STATUS status = GetGenEnumValue(cam.h, "TriggerMode", kOffOnEntries, v);
            on = v != 0;
            // When the enumeration lookup reports CAM_API_STS_INVALID_NODE_HANDLE, the same name
            // is read as a Boolean node instead. Any other status, success included, is returned
            // unchanged.
            return status == CAM_API_STS_INVALID_NODE_HANDLE ? GetGenBoolValue(cam.h, "TriggerMode", on) : status;
        });
}

CAM_API_STATUS TriggerModeSet(const FeatureCam& cam, bool on)
{
    return Route(
        FeaturePath::BlockElseNode, cam, [&] { return WriteEnumValueUseIIDCReg(cam.h, kTriggerModeBlock, on ? 1 : 0); },
        [&]() -> CAM_API_STATUS {
            // The same fallback as the getter: only an invalid node handle leads to writing
            // TriggerMode as a Boolean.
            const CAM_API_STATUS status = SetGenEnumValue(cam.h, "TriggerMode", kOffOnEntries, on ? 1 : 0);
            return status == CAM_API_STS_INVALID_NODE_HANDLE ? SetGenBoolValue(cam.h, "TriggerMode", on) : status;
        });
}

// ---- Trigger sequence on the node side: exposure mode and trigger selector ------------------

CAM_API_STATUS TriggerSequenceFromNodes(CAM_HANDLE hCam, uint32_t& sequence)
{
    // Both buffers receive entry names and are compared only after every read has succeeded.
    char exposure[kGenEntryNameSize], selector[kGenEntryNameSize];
    CAM_API_STATUS status = GetGenEnumStrValue(hCam, "ExposureMode", exposure);
    // Only NOT_IMPLEMENTED on ExposureMode falls back to the older TriggerSequence node; any other
    // failure goes straight back to the caller.
    if (status == CAM_API_STS_NOT_IMPLEMENTED)
        status = GetGenEnumStrValue(hCam, "TriggerSequence", exposure);
    if (status == CAM_API_STS_SUCCESS)
        status = GetGenEnumStrValue(hCam, "TriggerSelector", selector);
    if (status != CAM_API_STS_SUCCESS)
        return status;
    auto is = [&](const char* name) { return std::strcmp(exposure, name) == 0; };
    // Timed gives 0, or 6 when the selector is FrameBurstStart; TriggerWidth gives 1, and
    // TriggerSequence6 gives 6. For example, Timed with FrameStart gives 0. An unknown mode
    // returns UNSUCCESSFUL and leaves sequence untouched.
    if (is("TriggerSequence0") || is("Timed"))
        sequence = std::strcmp(selector, "FrameBurstStart") == 0 ? 6 : 0;
    else if (is("TriggerSequence1") || is("TriggerWidth"))
        sequence = 1;
    else if (is("TriggerSequence6"))
        sequence = 6;
    else
        return CAM_API_STS_UNSUCCESSFUL;
    return CAM_API_STS_SUCCESS;
}

// "ExposureMode", or on cameras without it the older "TriggerSequence" entry; 17 when
// neither takes it.
CAM_API_STATUS SetExposureMode(CAM_HANDLE hCam, const char* mode, const char* olderSequence)
{
    const CAM_API_STATUS status = SetGenEnumStrValue(hCam, "ExposureMode", mode);
    // Any other answer from ExposureMode, whether success or failure, ends the call without trying
    // the older node.
    if (status != CAM_API_STS_NOT_IMPLEMENTED)
        return status;
    // Every failure of the older node is reported as NOT_IMPLEMENTED, not as its own status.
    return SetGenEnumStrValue(hCam, "TriggerSequence", olderSequence) == CAM_API_STS_SUCCESS
               ? CAM_API_STS_SUCCESS
               : CAM_API_STS_NOT_IMPLEMENTED;
}

CAM_API_STATUS TriggerSequenceToNodes(CAM_HANDLE hCam, uint32_t sequence)
{
    CAM_API_STATUS status;
    // Sequences 0 and 6 both use Timed exposure and differ only in the selector, which is written
    // after the mode; sequence 1 writes the selector first. Any other value is rejected before a
    // node is written.
    switch (sequence) {
    case 0:
    case 6:
        status = SetExposureMode(hCam, "Timed", "TriggerSequence0");
        return status != CAM_API_STS_SUCCESS
                   ? status
                   : SetGenEnumStrValue(hCam, "TriggerSelector", sequence == 0 ? "FrameStart" : "FrameBurstStart");
    case 1:
        status = SetGenEnumStrValue(hCam, "TriggerSelector", "FrameStart");
        return status != CAM_API_STS_SUCCESS ? status : SetExposureMode(hCam, "TriggerWidth", "TriggerSequence1");
    default:
        return CAM_API_STS_INVALID_PARAMETER;
    }
}

// ---- Additional trigger parameter: an integer block, or read as a float block -------------

// A float the camera reports as an unsigned 32-bit count.
CAM_API_STATUS CountFromFloat(double v, uint32_t& count)
{
    // The test is written so that NaN fails it. For example, -0.5 passes and truncates to 0, 12.9
    // gives 12, and 4294967296 or more is refused because it would not fit in 32 bits.
    if (!(v > -1.0 && v < 4294967296.0))  // also false for NaN
        return CAM_API_STS_UNSUCCESSFUL;
    count = static_cast<uint32_t>(std::trunc(v));
    return CAM_API_STS_SUCCESS;
}

CAM_API_STATUS AdditionalParameterMinMax(const FeatureCam& cam, std::array<uint32_t, 2>& v)
{
    return Route(
        FeaturePath::BlockOrNode, cam,
        [&]() -> CAM_API_STATUS {
            int32_t lo = 0, hi = 0;
            const CAM_API_STATUS status = ReadIntMinMaxUseIIDCReg(cam.h, kTriggerAdditionalParameterBlock, lo, hi);
            if (status == CAM_API_STS_SUCCESS) {
                // Signed block limits are reinterpreted as unsigned, so -1 reads as 4294967295.
                v = {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)};
                return status;
            }
            double dlo = 0, dhi = 0;
            // The float form of the block is tried only after the integer read fails. If it fails
            // too, or gives a value out of range, the integer read's status is returned.
            if (GetCamCtrlFloatValueMinMax(cam.h, kTriggerAdditionalParameterBlock, dlo, dhi, false) ==
                    CAM_API_STS_SUCCESS &&
                CountFromFloat(dlo, v[0]) == CAM_API_STS_SUCCESS && CountFromFloat(dhi, v[1]) == CAM_API_STS_SUCCESS)
                return CAM_API_STS_SUCCESS;
            return status;
        },
        [&]() -> CAM_API_STATUS {
            int32_t lo = 0, hi = 0, inc = 0;
            const CAM_API_STATUS status = GetGenIntMinMaxInc(cam.h, kBurstFrameCountNode, lo, hi, inc);
            // The node limits are stored even when the read failed, and the increment is read but
            // not used.
            v = {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)};
            return status;
        });
}

CAM_API_STATUS AdditionalParameterGet(const FeatureCam& cam, uint32_t& value)
{
    return Route(
        FeaturePath::BlockOrNode, cam,
        [&]() -> CAM_API_STATUS {
            int32_t v = 0;
            const CAM_API_STATUS status = ReadIntValueUseIIDCReg(cam.h, kTriggerAdditionalParameterBlock, v);
            if (status == CAM_API_STS_SUCCESS) {
                // As with the limits, a signed block value is reinterpreted as unsigned.
                value = static_cast<uint32_t>(v);
                return status;
            }
            double d = 0;
            if (ReadFloatValueUseIIDCReg(cam.h, kTriggerAdditionalParameterBlock, d, false) == CAM_API_STS_SUCCESS &&
                CountFromFloat(d, value) == CAM_API_STS_SUCCESS)
                return CAM_API_STS_SUCCESS;
            return status;
        },
        [&] { return NodeIntGet(cam, kBurstFrameCountNode, value); });
}

CAM_API_STATUS AdditionalParameterSet(const FeatureCam& cam, uint32_t value)
{
    return Route(
        FeaturePath::BlockOrNode, cam,
        [&]() -> CAM_API_STATUS {
            const CAM_API_STATUS status = WriteIntValueUseIIDCReg(cam.h, kTriggerAdditionalParameterBlock, value, true);
            // The float write is tried only when the integer write fails; if both fail, the
            // integer write's status is returned.
            if (status == CAM_API_STS_SUCCESS ||
                WriteFloatValueUseIIDCReg(cam.h, kTriggerAdditionalParameterBlock, value, false) == CAM_API_STS_SUCCESS)
                return CAM_API_STS_SUCCESS;
            return status;
        },
        [&] { return SetGenIntValue(cam.h, kBurstFrameCountNode, static_cast<int32_t>(value)); });
}

}  // namespace

extern "C" {

ORVU_INT_FEATURE_FUNCTIONS(AcquisitionFrameCount, kAcquisitionFrameCount,
                             puiAcqFrameCountMin, puiAcqFrameCountMax, puiAcqFrameCount, uiAcqFrameCount)

CAM_API_STATUS GetCamAcquisitionFrameRateControl(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE* peFrameRateControl)
{
    return FeatureGet("GetCamAcquisitionFrameRateControl", hCam, {}, Out("peFrameRateControl", peFrameRateControl),
                      [](const FeatureCam& cam, uint32_t& v) {
                          // The frame-rate control mode sits on the frame-rate feature's block on
                          // one side and on the AcquisitionFrameRateControl node on the other,
                          // with NoSpecify as 0 and Manual as 1.
                          return ModeGetOrNode(cam, kAcquisitionFrameRate.block, "AcquisitionFrameRateControl",
                                               kFrameRateControlEntries, v);
                      });
}

CAM_API_STATUS SetCamAcquisitionFrameRateControl(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE eFrameRateControl)
{
    return FeatureSet("SetCamAcquisitionFrameRateControl", hCam, {{"eFrameRateControl", eFrameRateControl}},
                      [&](const FeatureCam& cam) {
                          return Route(
                              FeaturePath::BlockOrNode, cam,
                              [&]() -> CAM_API_STATUS {
                                  // The mode goes to the block unchanged, and to the node through
                                  // the same NoSpecify/Manual table used for reading.
                                  return WriteControlModeUseIIDCReg(cam.h, kAcquisitionFrameRate.block,
                                                                    eFrameRateControl);
                              },
                              [&]() -> CAM_API_STATUS {
                                  return SetGenEnumValue(cam.h, "AcquisitionFrameRateControl",
                                                         kFrameRateControlEntries, eFrameRateControl);
                              });
                      });
}

ORVU_FLOAT_FEATURE_FUNCTIONS(AcquisitionFrameRate, kAcquisitionFrameRate,
                             pdAcqFrameRateMin, pdAcqFrameRateMax, pdAcqFrameRate, dAcqFrameRate)

CAM_API_STATUS GetCamImageBufferMode(CAM_HANDLE hCam, CAM_IMAGE_BUFFER_MODE_TYPE* peMode)
{
    return FeatureGet("GetCamImageBufferMode", hCam, {}, Out("peMode", peMode),
                      [](const FeatureCam& cam, uint32_t& v) { return EnumGet(cam, kImageBufferMode, v); });
}

CAM_API_STATUS SetCamImageBufferMode(CAM_HANDLE hCam, CAM_IMAGE_BUFFER_MODE_TYPE eMode)
{
    return FeatureSet("SetCamImageBufferMode", hCam, {{"eMode", eMode}}, [&](const FeatureCam& cam) {
        // On a U3V camera the mode is refused as not writable while the camera streams; other
        // camera types go straight to EnumSet.
        if (cam.type == CAM_TYPE_U3V && CameraStreams(cam))
            return CAM_API_STATUS{CAM_API_STS_NOT_WRITABLE};
        return EnumSet(cam, kImageBufferMode, eMode);
    });
}

CAM_API_STATUS GetCamImageBufferFrameCount(CAM_HANDLE hCam, uint32_t* puiCount)
{
    // This count only has a getter here.
    return FeatureGet("GetCamImageBufferFrameCount", hCam, {}, Out("puiCount", puiCount),
                      [](const FeatureCam& cam, uint32_t& v) { return IntGet(cam, kImageBufferFrameCount, v); });
}

CAM_API_STATUS ExecuteCamImageBufferRead(CAM_HANDLE hCam)
{
    return FeatureSet("ExecuteCamImageBufferRead", hCam, {}, [](const FeatureCam& cam) {
        return Command(cam, kAcquisitionCommandBlock, kImageBufferReadCommand, "ImageBufferRead");
    });
}

CAM_API_STATUS GetCamTriggerMode(CAM_HANDLE hCam, bool* pbValue)
{
    // TriggerModeGet already has the getter's shape with a bool output, so it is passed directly.
    return FeatureGet("GetCamTriggerMode", hCam, {}, Out("pbValue", pbValue), TriggerModeGet);
}

CAM_API_STATUS SetCamTriggerMode(CAM_HANDLE hCam, bool bValue)
{
    return FeatureSet("SetCamTriggerMode", hCam, {{"bValue", bValue}},
                      [&](const FeatureCam& cam) { return TriggerModeSet(cam, bValue); });
}

CAM_API_STATUS GetCamTriggerSequence(CAM_HANDLE hCam, CAM_TRIGGER_SEQUENCE_TYPE* peTriggerSequence)
{
    return FeatureGet("GetCamTriggerSequence", hCam, {}, Out("peTriggerSequence", peTriggerSequence),
                      [](const FeatureCam& cam, uint32_t& v) {
                          // The block holds the sequence number itself, while the node side works
                          // it out from ExposureMode and TriggerSelector.
                          return Route(
                              FeaturePath::BlockOrNode, cam,
                              [&] { return ReadEnumValueUseIIDCReg(cam.h, kTriggerSequenceBlock, v); },
                              [&] { return TriggerSequenceFromNodes(cam.h, v); });
                      });
}

CAM_API_STATUS SetCamTriggerSequence(CAM_HANDLE hCam, CAM_TRIGGER_SEQUENCE_TYPE eTriggerSequence)
{
    return FeatureSet("SetCamTriggerSequence", hCam, {{"eTriggerSequence", eTriggerSequence}},
                      [&](const FeatureCam& cam) {
                          // eTriggerSequence goes to the block unchanged, but the node side
                          // accepts only 0, 1 and 6.
                          return Route(
                              FeaturePath::BlockOrNode, cam,
                              [&] { return WriteEnumValueUseIIDCReg(cam.h, kTriggerSequenceBlock, eTriggerSequence); },
                              [&] { return TriggerSequenceToNodes(cam.h, eTriggerSequence); });
                      });
}

CAM_API_STATUS GetCamTriggerSource(CAM_HANDLE hCam, CAM_TRIGGER_SOURCE_TYPE* peTriggerSource)
{
    return FeatureGet("GetCamTriggerSource", hCam, {}, Out("peTriggerSource", peTriggerSource),
                      [](const FeatureCam& cam, uint32_t& v) { return EnumGet(cam, kTriggerSource, v); });
}

CAM_API_STATUS SetCamTriggerSource(CAM_HANDLE hCam, CAM_TRIGGER_SOURCE_TYPE eTriggerSource)
{
    return FeatureSet("SetCamTriggerSource", hCam, {{"eTriggerSource", eTriggerSource}},
                      [&](const FeatureCam& cam) { return EnumSet(cam, kTriggerSource, eTriggerSource); });
}

CAM_API_STATUS GetCamTriggerAdditionalParameterMinMax(CAM_HANDLE hCam, uint32_t* puiAdditionalParameterMin,
                                                      uint32_t* puiAdditionalParameterMax)
{
    // AdditionalParameterMinMax fills a two-element array, min first then max, which feeds the two
    // outputs in the order they are listed.
    return FeatureGetN<uint32_t, 2>(
        "GetCamTriggerAdditionalParameterMinMax", hCam, {},
        {{{"puiAdditionalParameterMin", puiAdditionalParameterMin},
          {"puiAdditionalParameterMax", puiAdditionalParameterMax}}},
        AdditionalParameterMinMax);
}

CAM_API_STATUS GetCamTriggerAdditionalParameter(CAM_HANDLE hCam, uint32_t* puiAdditionalParameter)
{
    return FeatureGet("GetCamTriggerAdditionalParameter", hCam, {},
                      Out("puiAdditionalParameter", puiAdditionalParameter), AdditionalParameterGet);
}

CAM_API_STATUS SetCamTriggerAdditionalParameter(CAM_HANDLE hCam, uint32_t uiAdditionalParameter)
{
    return FeatureSet("SetCamTriggerAdditionalParameter", hCam, {{"uiAdditionalParameter", uiAdditionalParameter}},
                      [&](const FeatureCam& cam) { return AdditionalParameterSet(cam, uiAdditionalParameter); });
}

ORVU_FLOAT_FEATURE_FUNCTIONS(TriggerDelay, kTriggerDelay, pdDealyUsMin, pdDealyUsMax, pdDealyUs, dDealyUs)

CAM_API_STATUS ExecuteCamSoftwareTrigger(CAM_HANDLE hCam)
{
    return FeatureSet("ExecuteCamSoftwareTrigger", hCam, {}, [](const FeatureCam& cam) {
        return Command(cam, kTriggerSoftwareBlock, kTriggerSoftwareCommand, "TriggerSoftware");
    });
}

CAM_API_STATUS GetCamTriggerActivation(CAM_HANDLE hCam, CAM_TRIGGER_ACTIVATION_TYPE* peTriggerActivation)
{
    return FeatureGet("GetCamTriggerActivation", hCam, {}, Out("peTriggerActivation", peTriggerActivation),
                      [](const FeatureCam& cam, uint32_t& v) {
                          // Trigger activation has no block side: it always goes to the
                          // TriggerActivation node, with FallingEdge as 0 and RisingEdge as 1.
                          return GetGenEnumValue(cam.h, "TriggerActivation", kTriggerActivationEntries, v);
                      });
}

CAM_API_STATUS SetCamTriggerActivation(CAM_HANDLE hCam, CAM_TRIGGER_ACTIVATION_TYPE eTriggerActivation)
{
    return FeatureSet("SetCamTriggerActivation", hCam, {{"eTriggerActivation", eTriggerActivation}},
                      [&](const FeatureCam& cam) {
                          // Writes go through the same two-entry table that reads use.
                          return SetGenEnumValue(cam.h, "TriggerActivation", kTriggerActivationEntries,
                                                 eTriggerActivation);
                      });
}

}  // extern "C"

}  // namespace Orvu
