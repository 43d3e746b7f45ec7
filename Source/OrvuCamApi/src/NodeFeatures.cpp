// Features the camera offers only as GenICam nodes: frame synchronization, defect pixel
// correction, the sequential shutter, the transport-layer lock and the user-defined name.
#include <cstring>

#include "FeatureShapes.h"

namespace Orvu {

namespace {

// Both the get and the set of frame synchronization use this one table to pair API values 0 and 1
// with the node's entry names, so the two directions stay consistent.
constexpr GenEntry kFrameSynchronizationEntries[] = {{0, "Off"}, {1, "Bus"}};
// Both name functions look up this string node by name on each call; no node handle is kept
// between calls.
constexpr const char* kUserDefinedNameNode = "UserDefinedName";
constexpr uint32_t kNameFieldSize = 64;  // the camera keeps 63 characters and the terminator

}  // namespace

extern "C" {

CAM_API_STATUS GetCamFrameSynchronization(CAM_HANDLE hCam, CAM_FRAME_SYNCHRONIZATION_TYPE* peSync)
{
    // The trace list is empty because the getter has no input besides the handle; the lambda reads
    // the node's entry into v through the shared table.
    return FeatureGet("GetCamFrameSynchronization", hCam, {}, Out("peSync", peSync),
                      [](const FeatureCam& cam, uint32_t& v) {
                          return GetGenEnumValue(cam.h, "FrameSynchronization", kFrameSynchronizationEntries, v);
                      });
}

CAM_API_STATUS SetCamFrameSynchronization(CAM_HANDLE hCam, CAM_FRAME_SYNCHRONIZATION_TYPE eSync)
{
    // eSync is traced as an input and passed to the node through the same table as the getter.
    return FeatureSet("SetCamFrameSynchronization", hCam, {{"eSync", eSync}}, [&](const FeatureCam& cam) {
        return SetGenEnumValue(cam.h, "FrameSynchronization", kFrameSynchronizationEntries, eSync);
    });
}

CAM_API_STATUS GetCamDpcEnable(CAM_HANDLE hCam, bool* pbEnable)
{
    return FeatureGet("GetCamDpcEnable", hCam, {}, Out("pbEnable", pbEnable),
                      [](const FeatureCam& cam, bool& v) { return GetGenOnOffValue(cam.h, "DPCEnable", v); });
}

CAM_API_STATUS SetCamDpcEnable(CAM_HANDLE hCam, bool bEnable)
{
    return FeatureSet("SetCamDpcEnable", hCam, {{"bEnable", bEnable}},
                      [&](const FeatureCam& cam) { return SetGenOnOffValue(cam.h, "DPCEnable", bEnable); });
}

CAM_API_STATUS GetCamDpcNumber(CAM_HANDLE hCam, uint32_t* puiNumber)
{
    return FeatureGet("GetCamDpcNumber", hCam, {}, Out("puiNumber", puiNumber),
                      [](const FeatureCam& cam, uint32_t& v) { return NodeIntGet(cam, "DPCNumber", v); });
}

CAM_API_STATUS SetCamDpcNumber(CAM_HANDLE hCam, int32_t uiNumber)
{
    return FeatureSet("SetCamDpcNumber", hCam, {{"uiNumber", uiNumber}},
                      [&](const FeatureCam& cam) { return NodeIntSet(cam, "DPCNumber", uiNumber); });
}

CAM_API_STATUS GetCamDpcPosition(CAM_HANDLE hCam, int32_t uiDpcIndex, uint32_t* puiEntryX, uint32_t* puiEntryY)
{
    // Two outputs are filled in one call: v[0] goes with puiEntryX and v[1] with puiEntryY, in the
    // order of the pointer list.
    return FeatureGetN<uint32_t, 2>(
        "GetCamDpcPosition", hCam, {{"uiDpcIndex", uiDpcIndex}}, {{{"puiEntryX", puiEntryX}, {"puiEntryY", puiEntryY}}},
        [&](const FeatureCam& cam, std::array<uint32_t, 2>& v) {
            // The DPCIndex selector is written first so that DPCEntryX and DPCEntryY, read next,
            // refer to the chosen defect pixel; reading before selecting would give whichever
            // entry was selected last.
            return SelectIndexThen(cam, "DPCIndex", uiDpcIndex, [&]() -> CAM_API_STATUS {
                const CAM_API_STATUS status = NodeIntGet(cam, "DPCEntryX", v[0]);
                // Y is read only when X succeeded, so the first failing node's status is the
                // answer.
                return status != CAM_API_STS_SUCCESS ? status : NodeIntGet(cam, "DPCEntryY", v[1]);
            });
        });
}

CAM_API_STATUS SetCamDpcPosition(CAM_HANDLE hCam, int32_t uiDpcIndex, uint32_t uiEntryX, uint32_t uiEntryY)
{
    return FeatureSet("SetCamDpcPosition", hCam,
                      {{"uiDpcIndex", uiDpcIndex}, {"uiEntryX", uiEntryX}, {"uiEntryY", uiEntryY}},
                      [&](const FeatureCam& cam) {
                          // Same order as the getter: select the index, then write X, then Y; Y is
                          // written only after X succeeds, and the first failure is the answer.
                          return SelectIndexThen(cam, "DPCIndex", uiDpcIndex, [&]() -> CAM_API_STATUS {
                              const CAM_API_STATUS status = NodeIntSet(cam, "DPCEntryX", static_cast<int32_t>(uiEntryX));
                              return status != CAM_API_STS_SUCCESS
                                         ? status
                                         : NodeIntSet(cam, "DPCEntryY", static_cast<int32_t>(uiEntryY));
                          });
                      });
}

CAM_API_STATUS GetCamSequentialShutterEnable(CAM_HANDLE hCam, bool* pbEnable)
{
    return FeatureGet("GetCamSequentialShutterEnable", hCam, {}, Out("pbEnable", pbEnable),
                      [](const FeatureCam& cam, bool& v) { return GetGenOnOffValue(cam.h, "SequentialShutterEnable", v); });
}

CAM_API_STATUS SetCamSequentialShutterEnable(CAM_HANDLE hCam, bool bEnable)
{
    return FeatureSet("SetCamSequentialShutterEnable", hCam, {{"bEnable", bEnable}}, [&](const FeatureCam& cam) {
        return SetGenOnOffValue(cam.h, "SequentialShutterEnable", bEnable);
    });
}

CAM_API_STATUS GetCamSequentialShutterTerminateAtMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax)
{
    return FeatureGetN<uint32_t, 2>(
        "GetCamSequentialShutterTerminateAtMinMax", hCam, {}, {{{"puiMin", puiMin}, {"puiMax", puiMax}}},
        [](const FeatureCam& cam, std::array<uint32_t, 2>& v) {
            // The node's bounds come back in v, whose two slots map to puiMin and puiMax in list
            // order.
            return NodeIntMinMax(cam, "SequentialShutterTerminateAt", v);
        });
}

CAM_API_STATUS GetCamSequentialShutterTerminateAt(CAM_HANDLE hCam, uint32_t* puiValue)
{
    return FeatureGet("GetCamSequentialShutterTerminateAt", hCam, {}, Out("puiValue", puiValue),
                      [](const FeatureCam& cam, uint32_t& v) { return NodeIntGet(cam, "SequentialShutterTerminateAt", v); });
}

CAM_API_STATUS SetCamSequentialShutterTerminateAt(CAM_HANDLE hCam, int32_t uiValue)
{
    return FeatureSet("SetCamSequentialShutterTerminateAt", hCam, {{"uiValue", uiValue}}, [&](const FeatureCam& cam) {
        return NodeIntSet(cam, "SequentialShutterTerminateAt", uiValue);
    });
}

CAM_API_STATUS GetCamSequentialShutterIndexMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax)
{
    // SequentialShutterIndex bounds the uiIndex that the entry functions select, and
    // SequentialShutterEntry bounds the value they read or write.
    return FeatureGetN<uint32_t, 2>(
        "GetCamSequentialShutterIndexMinMax", hCam, {}, {{{"puiMin", puiMin}, {"puiMax", puiMax}}},
        [](const FeatureCam& cam, std::array<uint32_t, 2>& v) { return NodeIntMinMax(cam, "SequentialShutterIndex", v); });
}

CAM_API_STATUS GetCamSequentialShutterEntryMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax)
{
    return FeatureGetN<uint32_t, 2>(
        "GetCamSequentialShutterEntryMinMax", hCam, {}, {{{"puiMin", puiMin}, {"puiMax", puiMax}}},
        [](const FeatureCam& cam, std::array<uint32_t, 2>& v) { return NodeIntMinMax(cam, "SequentialShutterEntry", v); });
}

CAM_API_STATUS GetCamSequentialShutterEntry(CAM_HANDLE hCam, int32_t uiIndex, uint32_t* puiEntry)
{
    return FeatureGet("GetCamSequentialShutterEntry", hCam, {{"uiIndex", uiIndex}}, Out("puiEntry", puiEntry),
                      [&](const FeatureCam& cam, uint32_t& v) {
                          // One entry node serves every index; SequentialShutterIndex is set to
                          // uiIndex first so the read returns that slot.
                          return SelectIndexThen(cam, "SequentialShutterIndex", uiIndex,
                                                 [&] { return NodeIntGet(cam, "SequentialShutterEntry", v); });
                      });
}

CAM_API_STATUS SetCamSequentialShutterEntry(CAM_HANDLE hCam, int32_t uiIndex, uint32_t uiEntry)
{
    return FeatureSet("SetCamSequentialShutterEntry", hCam, {{"uiIndex", uiIndex}, {"uiEntry", uiEntry}},
                      [&](const FeatureCam& cam) {
                          return SelectIndexThen(cam, "SequentialShutterIndex", uiIndex, [&]() -> CAM_API_STATUS {
                              return NodeIntSet(cam, "SequentialShutterEntry", static_cast<int32_t>(uiEntry));
                          });
                      });
}

// Only a getter is offered for TLParamsLocked here.
CAM_API_STATUS GetCamTLParamsLocked(CAM_HANDLE hCam, uint32_t* puiValue)
{
    return FeatureGet("GetCamTLParamsLocked", hCam, {}, Out("puiValue", puiValue),
                      [](const FeatureCam& cam, uint32_t& v) { return NodeIntGet(cam, "TLParamsLocked", v); });
}

// The two name functions reach the camera library's string node directly, test the API's
// initialisation, and trace under their camera function names.
CAM_API_STATUS GetCamUserDefinedName(CAM_HANDLE hCam, char* pszName, uint32_t* puiSize)
{
    ApiCall call("Cam_GetUserDefinedName");
    // *puiSize is read for the trace only when the pointer is non-null; a null puiSize is traced
    // as NULL and then refused by call.Pointer inside Run.
    if (puiSize != nullptr)
        call.Enter(", hCam=0x%llX, *puiSize=%d", static_cast<unsigned long long>(hCam), static_cast<int>(*puiSize));
    else
        call.Enter(", hCam=0x%llX, *puiSize=NULL", static_cast<unsigned long long>(hCam));
    return call.Run([&] {
        if (!call.Initialised() || !call.Pointer(puiSize))
            return;
        // The handle's type is checked only after the pointer, so a null puiSize is reported
        // before a wrong camera type.
        if (FeatureCamType(hCam) != CAM_TYPE_U3V)
            return static_cast<void>(call.Fail(CAM_API_STS_INVALID_CAMERA_HANDLE));
        uint64_t node = 0;
        if (call.Lower(_Uc_Nd_GetNode(hCam, kUserDefinedNameNode, &node), true) != CAM_API_STS_SUCCESS)
            return;
        // A copy goes to the lower call so *puiSize still holds the caller's buffer size for the
        // 64-byte test below.
        uint32_t size = *puiSize;
        const uint32_t status = _Uc_Nd_GetStrValue(node, pszName, &size, false, false);
        // Taken only when the read failed for lack of room and the caller offered exactly 64
        // bytes; any other failure, or a too-small status with another size, goes through
        // call.Lower instead.
        if (status == CAM_API_STS_BUFFER_TOO_SMALL && *puiSize == kNameFieldSize) {
            // A name of exactly 64 characters arrives as its first 63.
            char whole[kNameFieldSize + 1] = {};
            uint32_t wholeSize = sizeof whole;
            // The 65-byte buffer must come back filled to its full size; anything else, including
            // a failing read, is answered as CAM_API_STS_BUFFER_TOO_SMALL.
            if (_Uc_Nd_GetStrValue(node, whole, &wholeSize, false, false) != 0 || wholeSize != sizeof whole)
                return static_cast<void>(call.Fail(CAM_API_STS_BUFFER_TOO_SMALL));
            // Example: a 64-character name fills whole[0..63] with the terminator at 64; writing
            // '\0' at 63 cuts it to 63 characters, so the 64 bytes copied fit the caller's buffer
            // exactly.
            whole[kNameFieldSize - 1] = '\0';
            // pszName may be null here; the copy is skipped but the size is still reported.
            if (pszName != nullptr)
                std::memcpy(pszName, whole, kNameFieldSize);
            size = kNameFieldSize;
        } else if (call.Lower(status, true) != CAM_API_STS_SUCCESS) {
            return;
        }
        *puiSize = size > kNameFieldSize ? kNameFieldSize : size;
        // The answer is set to success explicitly, which also covers the cut-down 64-character
        // case, where no status passed through call.Lower.
        call.Fail(CAM_API_STS_SUCCESS);
        call.Outputs(", *puiSize=%d", static_cast<int>(*puiSize));
    });
}

CAM_API_STATUS SetCamUserDefinedName(CAM_HANDLE hCam, const char* pszName)
{
    ApiCall call("Cam_SetUserDefinedName");
    // The caller's text is read only as far as the line, cut at 255 characters, can show it.
    if (pszName != nullptr)
        call.Enter(", hCam=0x%llX, pszName=%.255s", static_cast<unsigned long long>(hCam), pszName);
    else
        call.Enter(", hCam=0x%llX, pszName=NULL", static_cast<unsigned long long>(hCam));
    return call.Run([&] {
        if (!call.Initialised() || !call.Pointer(pszName))
            return;
        // The scan stops at 256 bytes, so a longer or unterminated text is not read further; such
        // a text counts as 256 and is refused below.
        const size_t length = strnlen(pszName, 256);
        if (FeatureCamType(hCam) != CAM_TYPE_U3V)
            return static_cast<void>(call.Fail(CAM_API_STS_INVALID_CAMERA_HANDLE));
        // Only names of at most 63 characters are written; a 64-character name gives length 64 and
        // CAM_API_STS_INVALID_PARAMETER before any node is touched.
        if (length >= kNameFieldSize)
            return static_cast<void>(call.Fail(CAM_API_STS_INVALID_PARAMETER));
        uint64_t node = 0;
        // The value is written only after the node lookup succeeds, and the write's status becomes
        // the answer through call.Lower.
        if (call.Lower(_Uc_Nd_GetNode(hCam, kUserDefinedNameNode, &node), true) == CAM_API_STS_SUCCESS)
            call.Lower(_Uc_Nd_SetStrValue(node, pszName, true), true);
    });
}

}  // extern "C"

}  // namespace Orvu
