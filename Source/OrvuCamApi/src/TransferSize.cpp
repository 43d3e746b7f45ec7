// Stream payload size, event transfer size and stream enable: one register of the camera's
// stream (SIRM) or event (EIRM) interface block, a GenICam node when the register cannot be
// read. The blocks sit at the fixed addresses 0x20000 and 0x30000 that every camera this
// system discovers uses, so their addresses are not read from the bootstrap registers.
#include "FeatureFrame.h"
#include "GenNode.h"
#include "IidcBlock.h"

namespace Orvu {

namespace {

constexpr uint64_t kStreamEnableReg = 0x20004;
constexpr uint64_t kRequiredPayloadSizeReg = 0x20008;  // 64 bits
constexpr uint64_t kMaximumEventTransferLengthReg = 0x30004;

// A size the callers can take in 32 bits; a payload of 4 GiB or more cannot be streamed here.
CAM_API_STATUS Size32(uint64_t size, uint32_t& out)
{
    if (size > UINT32_MAX)
        return CAM_API_STS_UNSUCCESSFUL;
    out = static_cast<uint32_t>(size);
    return CAM_API_STS_SUCCESS;
}

CAM_API_STATUS PayloadSize(const FeatureCam& cam, uint32_t& size)
{
    if (cam.type != CAM_TYPE_U3V)
        return CAM_API_STS_INVALID_CAMERA_HANDLE;
    uint32_t quadlets[2] = {};
    const CAM_API_STATUS reg = Cam_ReadReg(cam.h, kRequiredPayloadSizeReg, 2, quadlets);
    if (reg == CAM_API_STS_SUCCESS)
        return Size32(quadlets[0] | static_cast<uint64_t>(quadlets[1]) << 32, size);
    int64_t node = 0;
    if (GetGenInt64Value(cam.h, "SIRequiredPayloadSize", node) == CAM_API_STS_SUCCESS && node >= 0)
        return Size32(static_cast<uint64_t>(node), size);
    return reg;
}

CAM_API_STATUS EventTransferSize(const FeatureCam& cam, uint32_t& size)
{
    if (cam.type != CAM_TYPE_U3V)
        return CAM_API_STS_INVALID_CAMERA_HANDLE;
    const CAM_API_STATUS reg = ReadQuadlet(cam.h, kMaximumEventTransferLengthReg, size);
    if (reg == CAM_API_STS_SUCCESS)
        return reg;
    int32_t node = 0;
    if (GetGenIntValue(cam.h, "MaximumEventTransferLength", node) == CAM_API_STS_SUCCESS) {
        size = static_cast<uint32_t>(node);
        return CAM_API_STS_SUCCESS;
    }
    return reg;
}

CAM_API_STATUS StreamEnable(const FeatureCam& cam, bool& enable)
{
    if (cam.type == CAM_TYPE_GEV)
        return CAM_API_STS_NOT_IMPLEMENTED;
    if (cam.type != CAM_TYPE_U3V)
        return CAM_API_STS_INVALID_CAMERA_HANDLE;
    uint32_t value = 0;
    int32_t node = 0;
    if (ReadQuadlet(cam.h, kStreamEnableReg, value) == CAM_API_STS_SUCCESS) {
        enable = value != 0;
        return CAM_API_STS_SUCCESS;
    }
    if (GetGenIntValue(cam.h, "StreamEnable", node) == CAM_API_STS_SUCCESS) {
        enable = node != 0;
        return CAM_API_STS_SUCCESS;
    }
    return GetGenBoolValue(cam.h, "StreamEnable", enable);
}

}  // namespace

extern "C" CAM_API_STATUS GetCamStreamPayloadSize(CAM_HANDLE hCam, uint32_t* puiPayloadSize)
{
    return FeatureGet("GetCamStreamPayloadSize", hCam, {}, Out("puiPayloadSize", puiPayloadSize), PayloadSize);
}

CAM_API_STATUS GetCamEventTransferSize(CAM_HANDLE hCam, uint32_t* puiTransferSize)
{
    return FeatureGet("GetCamEventTransferSize", hCam, {}, Out("puiTransferSize", puiTransferSize),
                      EventTransferSize);
}

extern "C" CAM_API_STATUS GetCamStreamEnable(CAM_HANDLE hCam, bool* pbEnable)
{
    return FeatureGet("GetCamStreamEnable", hCam, {}, Out("pbEnable", pbEnable), StreamEnable);
}

bool CameraStreams(const FeatureCam& cam)
{
    bool streaming = false;
    return GetCamStreamEnable(cam.h, &streaming) == CAM_API_STS_SUCCESS && streaming;
}

}  // namespace Orvu
