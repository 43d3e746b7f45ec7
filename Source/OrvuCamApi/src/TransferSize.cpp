// The camera's stream payload size, event transfer size and streaming state: each read from
// its register first, else from its GenICam node.
#include "CamApiFrame.h"

namespace Orvu {

namespace {

using ull = unsigned long long;

// The stream and event interface blocks sit at fixed addresses: every camera this SDK
// discovers places them at 0x20000 and 0x30000.
constexpr uint64_t kStreamEnableReg = 0x20004;
constexpr uint64_t kRequiredPayloadSizeReg = 0x20008;
constexpr uint64_t kEventTransferSizeReg = 0x30004;

// GenICam access modes.
constexpr int32_t kAccessNotImplemented = 0;
constexpr int32_t kAccessNotAvailable = 1;
constexpr int32_t kAccessReadOnly = 3;
constexpr int32_t kAccessReadWrite = 4;

CAM_API_STATUS NodeStatus(uint32_t ucStatus)
{
    if (ucStatus == CAM_API_STS_GENICAM_ERR)
        Misc_SetLastGenICamError(CAM_TYPE_U3V);
    return ucStatus == 0 ? CAM_API_STS_SUCCESS : U3vStatusConvCamApi(ucStatus);
}

// A readable node of the camera, by name.
CAM_API_STATUS ReadableNode(CAM_HANDLE hCam, const char* name, uint64_t* phNode)
{
    CAM_API_STATUS status = NodeStatus(_Uc_Nd_GetNode(hCam, name, phNode));
    int32_t mode = kAccessNotImplemented;
    if (status == CAM_API_STS_SUCCESS)
        status = NodeStatus(_Uc_Nd_GetAccessMode(*phNode, &mode));
    if (status != CAM_API_STS_SUCCESS)
        return status;
    if (mode == kAccessNotImplemented)
        return CAM_API_STS_NOT_IMPLEMENTED;
    if (mode == kAccessNotAvailable)
        return CAM_API_STS_NOT_AVAILABLE;
    return mode == kAccessReadOnly || mode == kAccessReadWrite ? CAM_API_STS_SUCCESS : CAM_API_STS_NOT_READABLE;
}

CAM_API_STATUS ReadIntNode(CAM_HANDLE hCam, const char* name, uint32_t* value)
{
    uint64_t hNode = 0;
    int64_t read = 0;
    CAM_API_STATUS status = ReadableNode(hCam, name, &hNode);
    if (status == CAM_API_STS_SUCCESS)
        status = NodeStatus(_Uc_Nd_GetIntValue(hNode, &read, false, false));
    if (status == CAM_API_STS_SUCCESS)
        *value = static_cast<uint32_t>(read);
    return status;
}

CAM_API_STATUS ReadBoolNode(CAM_HANDLE hCam, const char* name, bool* value)
{
    uint64_t hNode = 0;
    CAM_API_STATUS status = ReadableNode(hCam, name, &hNode);
    return status == CAM_API_STS_SUCCESS ? NodeStatus(_Uc_Nd_GetBoolValue(hNode, value, false, false)) : status;
}

// One quadlet from the register, else the integer node; on failure of both the register's status.
CAM_API_STATUS ReadSize(const char* function, const char* output, CAM_HANDLE hCam, uint32_t* size,
                        uint64_t address, const char* node)
{
    ApiCall call(function);
    call.Enter(", hCam=0x%llX", ull(hCam));
    return call.Run([&] {
        if (!(hCam != 0 || call.Fail(CAM_API_STS_INVALID_CAMERA_HANDLE)) || !call.Pointer(size) ||
            !call.Camera(hCam))
            return;
        const CAM_API_STATUS registerStatus = Cam_ReadReg(hCam, address, 1, size);
        if (registerStatus != CAM_API_STS_SUCCESS && ReadIntNode(hCam, node, size) != CAM_API_STS_SUCCESS)
            call.Fail(registerStatus);
        else
            call.Outputs(", *%s=%d", output, *size);
    });
}

}  // namespace

CAM_API_STATUS GetCamStreamPayloadSize(CAM_HANDLE hCam, uint32_t* puiPayloadSize)
{
    return ReadSize("GetCamStreamPayloadSize", "puiPayloadSize", hCam, puiPayloadSize, kRequiredPayloadSizeReg,
                    "SIRequiredPayloadSize");
}

CAM_API_STATUS GetCamEventTransferSize(CAM_HANDLE hCam, uint32_t* puiTransferSize)
{
    return ReadSize("GetCamEventTransferSize", "puiTransferSize", hCam, puiTransferSize, kEventTransferSizeReg,
                    "MaximumEventTransferLength");
}

CAM_API_STATUS GetCamStreamEnable(CAM_HANDLE hCam, bool* pbEnable)
{
    ApiCall call("GetCamStreamEnable");
    call.Enter(", hCam=0x%llX", ull(hCam));
    return call.Run([&] {
        if (!(hCam != 0 || call.Fail(CAM_API_STS_INVALID_CAMERA_HANDLE)) || !call.Pointer(pbEnable))
            return;
        CAM_TYPE type = CAM_TYPE_NONE;
        GetCamTypeFromCamHandle(hCam, &type);
        if (type != CAM_TYPE_U3V) {
            call.Fail(type == CAM_TYPE_GEV ? CAM_API_STS_NOT_IMPLEMENTED : CAM_API_STS_INVALID_CAMERA_HANDLE);
            return;
        }
        // Any nonzero value means streaming; the node is an integer on some cameras, a Boolean on others.
        uint32_t value = 0;
        if (Cam_ReadReg(hCam, kStreamEnableReg, 1, &value) == CAM_API_STS_SUCCESS ||
            ReadIntNode(hCam, "StreamEnable", &value) == CAM_API_STS_SUCCESS)
            *pbEnable = value != 0;
        else if (!call.Fail(ReadBoolNode(hCam, "StreamEnable", pbEnable)))
            return;
        call.Outputs(", *pbEnable=%d", *pbEnable ? 1 : 0);
    });
}

}  // namespace Orvu
