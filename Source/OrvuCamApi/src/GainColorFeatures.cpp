// Gain and its automatic mode, black level, gamma, white balance (ratios and automatic mode),
// hue, saturation, sharpness, the colour correction matrix and the lookup table.
#include "FeatureShapes.h"

namespace Orvu {

namespace {

// The number is the feature's register block, read back as kGain.block by the GainAuto functions
// below; the string is the GenICam node name the feature macros use.
const FloatFeature kGain{0x204060, "Gain"};
const FloatFeature kBlackLevel{0x204040, "BlackLevel"};
const FloatFeature kGamma{0x204080, "Gamma"};
const FloatFeature kHue{0x205020, "Hue"};
const FloatFeature kSaturation{0x205040, "Saturation"};
const IntFeature kSharpness{0x2040A0, "Sharpness", true};
// Block for the register path of BalanceWhiteAutoSet only; GetCamBalanceWhiteAuto has no register
// path and reads the node alone.
constexpr uint32_t kBalanceWhiteAutoBlock = 0x205060;

// Value first, name second. Reads map any listed name back to its value, so "Auto" reads as 2, the
// same as "Continuous". Writes try a value's names in table order.
constexpr GenEntry kGainAutoEntries[] = {{1, "Off"}, {2, "Continuous"}, {2, "Auto"}};
// Reading "Manual" gives 1, the same as "Off"; reading "AutoOnce" gives 3, the same as "Once".
constexpr GenEntry kBalanceWhiteAutoEntries[] = {{1, "Off"}, {1, "Manual"}, {3, "Once"}, {3, "AutoOnce"}};
// The full colour name comes first and the single letter second, so SetGenEnumValue tries "Red"
// before "R".
constexpr GenEntry kBalanceRatioSelectorEntries[] = {{1, "Red"}, {1, "R"}, {2, "Blue"}, {2, "B"}};

// Node path of SetCamGainAuto: the mode is checked before any node is touched. A mode that passes
// the checks but has no row in kGainAutoEntries gets SetGenEnumValue's 13.
CAM_API_STATUS GainAutoToNodes(CAM_HANDLE hCam, uint32_t mode)
{
    if (mode == CAM_CONTROL_MODE_NOSPECIFY)
        return CAM_API_STS_NOT_AVAILABLE;
    if (mode != CAM_CONTROL_MODE_MANUAL && mode != CAM_CONTROL_MODE_AUTO)
        return CAM_API_STS_INVALID_PARAMETER;
    // "Auto" is the older name, tried only on cameras that lack "Continuous".
    return SetGenEnumValue(hCam, "GainAuto", kGainAutoEntries, mode, NextName::AfterNotImplemented);
}

// Only U3V and GEV cameras have their mode limited here, to MANUAL or AUTOONCE; for example, a GEV
// camera asked for CAM_CONTROL_MODE_AUTO gets INVALID_PARAMETER. Other types pass any mode on, and
// the register write or the table decides.
CAM_API_STATUS BalanceWhiteAutoSet(const FeatureCam& cam, uint32_t mode)
{
    if ((cam.type == CAM_TYPE_U3V || cam.type == CAM_TYPE_GEV) && mode != CAM_CONTROL_MODE_MANUAL &&
        mode != CAM_CONTROL_MODE_AUTOONCE)
        return CAM_API_STS_INVALID_PARAMETER;
    // Route is handed BlockOrNode and two lambdas: the register write at kBalanceWhiteAutoBlock,
    // or the BalanceWhiteAuto enumeration.
    return Route(
        FeaturePath::BlockOrNode, cam, [&] { return WriteControlModeUseIIDCReg(cam.h, kBalanceWhiteAutoBlock, mode); },
        [&] { return SetGenEnumValue(cam.h, "BalanceWhiteAuto", kBalanceWhiteAutoEntries, mode); });
}

// The colour of a balance ratio selected, then `value` run, under the camera's selector lock.
template <class Value>
CAM_API_STATUS WithBalanceRatioSelected(const FeatureCam& cam, uint32_t selector, Value value)
{
    // The selector is checked before the lock is taken, so a bad selector costs no lock.
    if (selector != CAM_BALANCE_RATIO_SELECTOR_RED && selector != CAM_BALANCE_RATIO_SELECTOR_BLUE)
        return CAM_API_STS_INVALID_PARAMETER;
    // The lock lives until return, so value() touches BalanceRatio while the colour chosen here is
    // still selected.
    SelectorLock lock(cam.h);
    // "Red" fails, then "R" is tried after any failure; when both fail, Refusal::Last reports the
    // status of "R".
    const CAM_API_STATUS status = SetGenEnumValue(cam.h, "BalanceRatioSelector", kBalanceRatioSelectorEntries,
                                                  selector, NextName::AfterAnyFailure, Refusal::Last);
    // When the selection fails, its status is returned and the BalanceRatio node is never touched.
    return status != CAM_API_STS_SUCCESS ? status : value();
}

// One matrix element selected by its row and column letters, then `value` run, under the
// camera's selector lock.
template <class Value>
CAM_API_STATUS WithMatrixElementSelected(const FeatureCam& cam, uint32_t element, Value value)
{
    // Row and column share an index: 0 is R,G; 1 is R,B; 2 is G,R; 5 is B,G. R-R, G-G and B-B are
    // not among the six.
    static const char* const kRow[] = {"R", "R", "G", "G", "B", "B"};
    static const char* const kColumn[] = {"G", "B", "R", "B", "R", "G"};
    // element is unsigned, so this one upper bound is the only range test.
    if (element > CAM_COLOR_CORRECTION_MATRIX_BG)
        return CAM_API_STS_INVALID_PARAMETER;
    SelectorLock lock(cam.h);
    // The row is set first, and the column only when the row succeeded. Unlike the balance ratio,
    // neither has a second name to fall back on.
    CAM_API_STATUS status = SetGenEnumStrValue(cam.h, "ColorCorrectionMatrixSelectorI", kRow[element]);
    if (status == CAM_API_STS_SUCCESS)
        status = SetGenEnumStrValue(cam.h, "ColorCorrectionMatrixSelectorJ", kColumn[element]);
    return status != CAM_API_STS_SUCCESS ? status : value();
}

// Lookup table values: "LUTValue", on older cameras "LUTEntry"; the first one's failure.
CAM_API_STATUS LutValueGet(CAM_HANDLE hCam, uint32_t& value)
{
    int32_t v = 0;
    CAM_API_STATUS status = GetGenIntValue(hCam, "LUTValue", v);
    // LUTEntry is read only after LUTValue fails, and its own failure status is dropped.
    if (status != CAM_API_STS_SUCCESS && GetGenIntValue(hCam, "LUTEntry", v) == CAM_API_STS_SUCCESS)
        status = CAM_API_STS_SUCCESS;
    // int32_t to uint32_t wraps, so a node value of -1 comes out as 0xFFFFFFFF.
    value = static_cast<uint32_t>(v);
    return status;
}

// The cast makes values above INT32_MAX negative; SetGenIntValue then range-checks them, so
// 0x80000000 becomes INT32_MIN and is refused by a node whose minimum is 0. When both writes fail,
// LUTValue's status is returned.
CAM_API_STATUS LutValueSet(CAM_HANDLE hCam, uint32_t value)
{
    const CAM_API_STATUS status = SetGenIntValue(hCam, "LUTValue", static_cast<int32_t>(value));
    if (status == CAM_API_STS_SUCCESS ||
        SetGenIntValue(hCam, "LUTEntry", static_cast<int32_t>(value)) == CAM_API_STS_SUCCESS)
        return CAM_API_STS_SUCCESS;
    return status;
}

}  // namespace

extern "C" {

// Generates Gain's exported min/max, get and set functions from kGain, using these parameter
// names.
ORVU_FLOAT_FEATURE_FUNCTIONS(Gain, kGain, pdGainMin, pdGainMax, pdGain, dGain)

CAM_API_STATUS GetCamGainAuto(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE* peGainAuto)
{
    // The lambda fills a uint32_t; FeatureGet gets the caller's pointer through Out. There is no
    // mode check on reads, and a node entry missing from the table fails in GenEntryValue.
    return FeatureGet("GetCamGainAuto", hCam, {}, Out("peGainAuto", peGainAuto), [](const FeatureCam& cam, uint32_t& v) {
        return Route(
            FeaturePath::BlockOrNode, cam, [&] { return ReadControlModeUseIIDCReg(cam.h, kGain.block, v); },
            [&] { return GetGenEnumValue(cam.h, "GainAuto", kGainAutoEntries, v); });
    });
}

CAM_API_STATUS SetCamGainAuto(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE eGainAuto)
{
    return FeatureSet("SetCamGainAuto", hCam, {{"eGainAuto", eGainAuto}}, [&](const FeatureCam& cam) {
        // The register path writes eGainAuto with no check here; only the node path goes through
        // GainAutoToNodes' checks.
        return Route(
            FeaturePath::BlockOrNode, cam, [&] { return WriteControlModeUseIIDCReg(cam.h, kGain.block, eGainAuto); },
            [&] { return GainAutoToNodes(cam.h, eGainAuto); });
    });
}

ORVU_FLOAT_FEATURE_FUNCTIONS(BlackLevel, kBlackLevel, pdBlackLevelMin, pdBlackLevelMax, pdBlackLevel, dBlackLevel)

ORVU_FLOAT_FEATURE_FUNCTIONS(Gamma, kGamma, pdGammaMin, pdGammaMax, pdGamma, dGamma)

CAM_API_STATUS GetCamBalanceRatioMinMax(CAM_HANDLE hCam, CAM_BALANCE_RATIO_SELECTOR_TYPE eSelector,
                                        double* pdBalanceRatioMin, double* pdBalanceRatioMax)
{
    // Both bounds come from one BalanceRatio node under a single selection, so they belong to the
    // same colour.
    return FeatureGetN<double, 2>(
        "GetCamBalanceRatioMinMax", hCam, {{"eSelector", eSelector}},
        {{{"pdBalanceRatioMin", pdBalanceRatioMin}, {"pdBalanceRatioMax", pdBalanceRatioMax}}},
        [&](const FeatureCam& cam, std::array<double, 2>& v) {
            return WithBalanceRatioSelected(cam, eSelector,
                                            [&] { return GetGenFloatMinMax(cam.h, "BalanceRatio", v[0], v[1]); });
        });
}

CAM_API_STATUS GetCamBalanceRatio(CAM_HANDLE hCam, CAM_BALANCE_RATIO_SELECTOR_TYPE eSelector, double* pdBalanceRatio)
{
    return FeatureGet("GetCamBalanceRatio", hCam, {{"eSelector", eSelector}}, Out("pdBalanceRatio", pdBalanceRatio),
                      [&](const FeatureCam& cam, double& v) {
                          // The colour is selected again on every call, so a read never depends on
                          // an earlier call's selection.
                          return WithBalanceRatioSelected(cam, eSelector,
                                                          [&] { return GetGenFloatValue(cam.h, "BalanceRatio", v); });
                      });
}

CAM_API_STATUS SetCamBalanceRatio(CAM_HANDLE hCam, CAM_BALANCE_RATIO_SELECTOR_TYPE eSelector, double dBalanceRatio)
{
    return FeatureSet("SetCamBalanceRatio", hCam, {{"eSelector", eSelector}, {"dBalanceRatio", dBalanceRatio}},
                      [&](const FeatureCam& cam) {
                          // The range check against the selected colour's min and max happens
                          // inside SetGenFloatValue.
                          return WithBalanceRatioSelected(
                              cam, eSelector, [&] { return SetGenFloatValue(cam.h, "BalanceRatio", dBalanceRatio); });
                      });
}

CAM_API_STATUS GetCamBalanceWhiteAuto(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE* peBalanceWhiteAuto)
{
    return FeatureGet("GetCamBalanceWhiteAuto", hCam, {}, Out("peBalanceWhiteAuto", peBalanceWhiteAuto),
                      [](const FeatureCam& cam, uint32_t& v) {
                          // A current entry outside kBalanceWhiteAutoEntries gives GenEntryValue's
                          // failure.
                          return GetGenEnumValue(cam.h, "BalanceWhiteAuto", kBalanceWhiteAutoEntries, v);
                      });
}

CAM_API_STATUS SetCamBalanceWhiteAuto(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE eBalanceWhiteAuto)
{
    // All mode checks for this setter are in BalanceWhiteAutoSet.
    return FeatureSet("SetCamBalanceWhiteAuto", hCam, {{"eBalanceWhiteAuto", eBalanceWhiteAuto}},
                      [&](const FeatureCam& cam) { return BalanceWhiteAutoSet(cam, eBalanceWhiteAuto); });
}

ORVU_FLOAT_FEATURE_FUNCTIONS(Hue, kHue, pdHueMin, pdHueMax, pdHue, dHue)

ORVU_FLOAT_FEATURE_FUNCTIONS(Saturation, kSaturation, pdSaturationMin, pdSaturationMax, pdSaturation, dSaturation)

ORVU_INT_FEATURE_FUNCTIONS(Sharpness, kSharpness, puiSharpnessMin, puiSharpnessMax, puiSharpness, uiSharpness)

CAM_API_STATUS GetCamColorCorrectionMatrixMinMax(CAM_HANDLE hCam, CAM_COLOR_CORRECTION_MATRIX_TYPE eType,
                                                 double* pdMatrixMin, double* pdMatrixMax)
{
    return FeatureGetN<double, 2>(
        "GetCamColorCorrectionMatrixMinMax", hCam, {{"eType", eType}},
        {{{"pdMatrixMin", pdMatrixMin}, {"pdMatrixMax", pdMatrixMax}}},
        [&](const FeatureCam& cam, std::array<double, 2>& v) {
            // Row and column are selected once, and both bounds are read from that one element.
            return WithMatrixElementSelected(
                cam, eType, [&] { return GetGenFloatMinMax(cam.h, "ColorCorrectionMatrix", v[0], v[1]); });
        });
}

CAM_API_STATUS GetCamColorCorrectionMatrix(CAM_HANDLE hCam, CAM_COLOR_CORRECTION_MATRIX_TYPE eType, double* pdMatrix)
{
    return FeatureGet("GetCamColorCorrectionMatrix", hCam, {{"eType", eType}}, Out("pdMatrix", pdMatrix),
                      [&](const FeatureCam& cam, double& v) {
                          // An eType above CAM_COLOR_CORRECTION_MATRIX_BG is refused before any
                          // node is touched.
                          return WithMatrixElementSelected(
                              cam, eType, [&] { return GetGenFloatValue(cam.h, "ColorCorrectionMatrix", v); });
                      });
}

CAM_API_STATUS SetCamColorCorrectionMatrix(CAM_HANDLE hCam, CAM_COLOR_CORRECTION_MATRIX_TYPE eType, double dMatrix)
{
    return FeatureSet("SetCamColorCorrectionMatrix", hCam, {{"eType", eType}, {"dMatrix", dMatrix}},
                      [&](const FeatureCam& cam) {
                          // The value goes through SetGenFloatValue's finite and range checks on
                          // the selected element.
                          return WithMatrixElementSelected(
                              cam, eType, [&] { return SetGenFloatValue(cam.h, "ColorCorrectionMatrix", dMatrix); });
                      });
}

CAM_API_STATUS GetCamLutEnable(CAM_HANDLE hCam, bool* pbEnable)
{
    // GetGenOnOffValue accepts either an "Off"/"On" enumeration or a Boolean LUTEnable node.
    return FeatureGet("GetCamLutEnable", hCam, {}, Out("pbEnable", pbEnable),
                      [](const FeatureCam& cam, bool& v) { return GetGenOnOffValue(cam.h, "LUTEnable", v); });
}

CAM_API_STATUS SetCamLutEnable(CAM_HANDLE hCam, bool bEnable)
{
    // The enumeration write is tried first, and the Boolean one only if that fails.
    return FeatureSet("SetCamLutEnable", hCam, {{"bEnable", bEnable}},
                      [&](const FeatureCam& cam) { return SetGenOnOffValue(cam.h, "LUTEnable", bEnable); });
}

CAM_API_STATUS GetCamLutValue(CAM_HANDLE hCam, int32_t uiLutIndex, uint32_t* puiLutValue)
{
    return FeatureGet("GetCamLutValue", hCam, {{"uiLutIndex", uiLutIndex}}, Out("puiLutValue", puiLutValue),
                      [&](const FeatureCam& cam, uint32_t& v) {
                          // The index and "LUTIndex" go to SelectIndexThen; the LUTValue/LUTEntry
                          // read is its lambda.
                          return SelectIndexThen(cam, "LUTIndex", uiLutIndex, [&] { return LutValueGet(cam.h, v); });
                      });
}

CAM_API_STATUS SetCamLutValue(CAM_HANDLE hCam, int32_t uiLutIndex, uint32_t uiLutValue)
{
    return FeatureSet("SetCamLutValue", hCam, {{"uiLutIndex", uiLutIndex}, {"uiLutValue", uiLutValue}},
                      [&](const FeatureCam& cam) {
                          // The lambda passes the unsigned value on to LutValueSet, which casts it
                          // back to int32_t.
                          return SelectIndexThen(cam, "LUTIndex", uiLutIndex,
                                                 [&] { return LutValueSet(cam.h, uiLutValue); });
                      });
}

}  // extern "C"

}  // namespace Orvu
