// Opening, identifying and closing cameras, register access and the camera pass-throughs.
#include <cstring>

#include "CamApiFrame.h"
#include "CamTable.h"
#include "NodeHandles.h"

namespace Orvu {

namespace {

// Transfer size given to each camera list entry that Cam_Open makes, and to the stream that
// ClearLeftStreaming opens.
constexpr uint32_t kDefaultMaxPacketSize = 0x10000;
// Registers of the camera's stream and event interface blocks.
constexpr uint64_t kStreamEnableReg = 0x20004;
constexpr uint64_t kRequiredPayloadSizeReg = 0x20008;
constexpr uint64_t kEventControlReg = 0x30000;

// Information types of UC_Cam_GetInformation.
constexpr uint32_t kInfoMaxTransferSize = 0x1012;
constexpr uint32_t kInfoDeviceAddress = 0x1013;
constexpr uint32_t kInfoBusNumber = 0x1014;
// The user-defined name goes through ReadUserDefinedName; the other texts of Cam_GetInformation
// use ReadInfoText.
constexpr uint32_t kInfoUserDefinedName = 7;

// A camera that was left streaming by an earlier process: stop its stream and event channel.
void ClearLeftStreaming(CAM_HANDLE hCam)
{
    // The stream register is read as one quadlet. A failed read, or a value of 0, means nothing is
    // streaming, so the camera is left as it is.
    uint32_t value = 0;
    if (Cam_ReadReg(hCam, kStreamEnableReg, 1, &value) != CAM_API_STS_SUCCESS || value == 0)
        return;
    // The payload size read here sizes the stream opened for the clean-up. A failure to read it,
    // or to open the stream, ends the clean-up before anything is written.
    uint32_t payload = 0;
    if (Cam_ReadReg(hCam, kRequiredPayloadSizeReg, 1, &payload) != CAM_API_STS_SUCCESS)
        return;
    uint64_t hStrm = 0;
    if (_Uc_Strm_Open(hCam, nullptr, static_cast<int32_t>(payload), kDefaultMaxPacketSize, &hStrm) != 0)
        return;
    // With the stream open, the value that was read goes back into the stream register and 0 goes
    // into the event control register, and then the stream closes. Neither write's status is
    // checked. Each register call here is an exported call, so it writes its own entry and exit
    // lines.
    Cam_WriteReg(hCam, kStreamEnableReg, 1, &value);
    uint32_t off = 0;
    Cam_WriteReg(hCam, kEventControlReg, 1, &off);
    _Uc_Strm_Close(hStrm);
}

// Reads one text of UC_Cam_GetInformation into a 64-byte field.
uint32_t ReadInfoText(CAM_HANDLE hCam, uint32_t lowerIdx, uint32_t type, char* field)
{
    // size is passed by address as the field's 64-byte capacity, and whatever it holds afterwards
    // is dropped.
    uint32_t size = 64;
    return _Uc_Cam_GetInformation(hCam, lowerIdx, type, field, &size);
}

// The user-defined name of 64 characters arrives as its first 63.
uint32_t ReadUserDefinedName(CAM_HANDLE hCam, uint32_t lowerIdx, char* field)
{
    uint32_t status = ReadInfoText(hCam, lowerIdx, kInfoUserDefinedName, field);
    // Only the too-small answer goes on to the long-name path; success and every other status
    // return as they are.
    if (status != CAM_API_STS_BUFFER_TOO_SMALL)
        return status;
    uint32_t size = 0;
    // A size query with a null buffer must report exactly 65 bytes, meaning 64 characters and a
    // terminator. Any other answer, or a failed query, keeps the too-small status.
    if (_Uc_Cam_GetInformation(hCam, lowerIdx, kInfoUserDefinedName, nullptr, &size) != 0 || size != 65)
        return CAM_API_STS_BUFFER_TOO_SMALL;
    // The buffer is 66 zeroed bytes, so the name stays terminated whatever the library writes into
    // its 65.
    char name[65 + 1] = {};
    size = 65;
    status = _Uc_Cam_GetInformation(hCam, lowerIdx, kInfoUserDefinedName, name, &size);
    if (status != 0)
        return status;
    // The first 63 characters are kept and byte 63 ends the field, so a 64-character name loses
    // its last character.
    memcpy(field, name, 63);
    field[63] = '\0';
    return 0;
}

}  // namespace

CAM_API_STATUS Cam_Open(uint32_t uiCamIdx, CAM_HANDLE* phCam, CAM_SIGNAL_HANDLE hRemovalSignal, bool bUseGenICam,
                        const char* pXml, uint32_t eAccessMode)
{
    ApiCall call("Cam_Open");
    call.Enter(", uiCamIdx=%d, bUseGenICam=%d, eAccessMode=%d", uiCamIdx, bUseGenICam, eAccessMode);
    // This is set only for a new open, so the clean-up below skips a failed call and a camera that
    // was already open.
    bool opened = false;
    CAM_API_STATUS status = call.Run([&] {
        if (!call.Initialised())
            return;
        // A bad index and a null out-pointer both give CAM_API_STS_INVALID_PARAMETER.
        if (CheckCameraIndex(uiCamIdx) != 0 || phCam == nullptr) {
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
            return;
        }
        *phCam = 0;
        // The hold lives only inside this body. On success it is handed to KeepSignalHold with the
        // camera's handle.
        SignalHold removal;
        if (!call.Signal(hRemovalSignal, removal))
            return;
        // The camera library counts from 1: a table entry with lower index 0 is opened as 1.
        const uint32_t lowerIdx = static_cast<uint32_t>(GetCamTableEntry(uiCamIdx).iLowerIndex) + 1;
        uint64_t handle = 0;
        // Passing true copies the library's last GenICam error when the open answers 258.
        call.Lower(_Uc_Cam_Open(lowerIdx, LowerSignal(hRemovalSignal), &handle, bUseGenICam, pXml), true);
        // A camera that is already open still gets its handle and outputs, but the call keeps that
        // status, adds no list entry and runs no clean-up.
        if (call.Status() == CAM_API_STS_ALREADY_OPENED) {
            *phCam = handle;
            call.Outputs(", *phCam=0x%llX", static_cast<unsigned long long>(handle));
            return;
        }
        if (!call.Ok())
            return;
        PushBackCamList({CAM_TYPE_U3V, uiCamIdx, lowerIdx, handle, kDefaultMaxPacketSize});
        KeepSignalHold(handle, handle, nullptr, removal);
        *phCam = handle;
        opened = true;
        call.Outputs(", *phCam=0x%llX", static_cast<unsigned long long>(handle));
    });
    // The clean-up runs after Run has written Cam_Open's exit line and fixed the returned status.
    // Its register calls therefore trace after that line, cannot change the status, and any
    // exception they throw is swallowed.
    if (opened) {
        try {
            ClearLeftStreaming(*phCam);
        } catch (...) {
            // The open stands whatever the clean-up met.
        }
    }
    return status;
}

CAM_API_STATUS Cam_OpenFromInfo(const char* pszSerialNumber, const char* pszModelName, const char* pszUserDefinedName,
                                CAM_HANDLE* phCam, CAM_SIGNAL_HANDLE hRemovalSignal, bool bUseGenICam,
                                const char* pXml, uint32_t eAccessMode)
{
    ApiCall call("Cam_OpenFromInfo");
    call.Enter(", bUseGenICam=%d, eAccessMode=%d", bUseGenICam, eAccessMode);
    return call.Run([&] {
        // At least one criterion is needed, and a null criterion matches any camera.
        if (pszSerialNumber == nullptr && pszModelName == nullptr && pszUserDefinedName == nullptr) {
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
            return;
        }
        uint32_t n = 0;
        // Fail adopts the count call's status and answers true only for 0, so a failed count ends
        // the call with that status.
        if (!call.Fail(Sys_GetNumOfCameras(&n)))
            return;
        auto matches = [](const char* wanted, const char* field) {
            return wanted == nullptr || strcmp(wanted, field) == 0;
        };
        // n marks "not found". The loop ends at the first camera whose given criteria all match:
        // with cameras 0 to 2 and a match at 1, found becomes 1 and camera 2 is never read.
        uint32_t found = n;
        for (uint32_t i = 0; i < n && found == n; ++i) {
            CAM_INFO info;
            // Each camera is read by index with hCam 0. A camera whose information can't be read
            // is skipped rather than treated as an error.
            if (Cam_GetInformation(0, i, &info) == CAM_API_STS_SUCCESS && matches(pszSerialNumber, info.szSerialNumber) &&
                matches(pszModelName, info.szModelName) && matches(pszUserDefinedName, info.szUserDefinedName))
                found = i;
        }
        if (found == n) {
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
            return;
        }
        // Cam_Open's status becomes this call's. Outputs are added only for 0, so an already
        // opened camera returns its handle without them.
        if (call.Fail(Cam_Open(found, phCam, hRemovalSignal, bUseGenICam, pXml, eAccessMode)))
            call.Outputs(", *phCam=0x%llX", static_cast<unsigned long long>(*phCam));
    });
}

CAM_API_STATUS Cam_GetInformation(CAM_HANDLE hCam, uint32_t uiCamIdx, CAM_INFO* pInfo)
{
    ApiCall call("Cam_GetInformation");
    call.Enter();
    return call.Run([&] {
        // The pointer test runs before the initialised test, so a given struct is zeroed even when
        // the call then fails as not initialised.
        if (!call.Pointer(pInfo))
            return;
        memset(pInfo, 0, sizeof *pInfo);
        if (!call.Initialised())
            return;
        // A non-zero handle wins: its camera index replaces uiCamIdx, and a failed lookup ends the
        // call with that lookup's status.
        if (hCam != 0) {
            if (!call.Fail(GetCamIndexFromCamHandle(hCam, &uiCamIdx)))
                return;
        } else if (CheckCameraIndex(uiCamIdx) != 0) {
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
            return;
        }
        const _CAM_TABLE_ENTRY entry = GetCamTableEntry(uiCamIdx);
        if (entry.eCamType != CAM_TYPE_U3V) {
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
            return;
        }
        pInfo->eCamType = CAM_TYPE_U3V;
        const uint32_t lowerIdx = static_cast<uint32_t>(entry.iLowerIndex) + 1;
        // Pairs each information type with the field it fills. Type 7, the user-defined name,
        // takes the long-name path.
        const struct {
            uint32_t type;
            char* field;
        } texts[] = {{1, pInfo->szManufacturer}, {2, pInfo->szModelName},     {6, pInfo->szSerialNumber},
                     {kInfoUserDefinedName, pInfo->szUserDefinedName},      {3, pInfo->szFamilyName},
                     {4, pInfo->szDeviceVersion}, {5, pInfo->szManufacturerInfo}};
        for (const auto& text : texts) {
            const uint32_t status = text.type == kInfoUserDefinedName
                                        ? ReadUserDefinedName(hCam, lowerIdx, text.field)
                                        : ReadInfoText(hCam, lowerIdx, text.type, text.field);
            // The first failed read ends the call with its converted status, and the fields after
            // it stay zeroed from the memset.
            if (call.Lower(status) != CAM_API_STS_SUCCESS)
                return;
        }
        uint32_t size = sizeof pInfo->uiMaxTransferSize;
        // The status of this read is not checked, so it never fails the call.
        _Uc_Cam_GetInformation(hCam, lowerIdx, kInfoMaxTransferSize, &pInfo->uiMaxTransferSize, &size);
        // These debug notes are formatted only while the API log runs.
        _Uni_WriteLog2F(orvu::LOG_LEVEL_DEBUG, "  Manufacturer:%s\n", pInfo->szManufacturer);
        _Uni_WriteLog2F(orvu::LOG_LEVEL_DEBUG, "  ModelName:%s\n", pInfo->szModelName);
        _Uni_WriteLog2F(orvu::LOG_LEVEL_DEBUG, "  SerialNumber:%s\n", pInfo->szSerialNumber);
    });
}

CAM_API_STATUS Cam_GetU3vInformationEx(CAM_HANDLE hCam, uint32_t uiCamIdx, CAM_U3V_INFO_EX* pInfo)
{
    ApiCall call("Cam_GetU3vInformationEx");
    call.Enter();
    return call.Run([&] {
        if (!call.Pointer(pInfo))
            return;
        memset(pInfo, 0, sizeof *pInfo);
        if (!call.Initialised())
            return;
        const _CAM_TABLE_ENTRY entry = GetCamTableEntry(uiCamIdx);
        // Only the index is checked here; hCam is passed to the library as given.
        if (CheckCameraIndex(uiCamIdx) != 0 || entry.eCamType != CAM_TYPE_U3V) {
            call.Fail(CAM_API_STS_INVALID_PARAMETER);
            return;
        }
        const uint32_t lowerIdx = static_cast<uint32_t>(entry.iLowerIndex) + 1;
        uint32_t size = sizeof pInfo->uiDeviceAddress;
        // A failed device address read ends the call before the bus number is read.
        if (call.Lower(_Uc_Cam_GetInformation(hCam, lowerIdx, kInfoDeviceAddress, &pInfo->uiDeviceAddress, &size)) !=
            CAM_API_STS_SUCCESS)
            return;
        size = sizeof pInfo->uiBusNumber;
        // The converted status of the bus number read becomes the call's status.
        call.Lower(_Uc_Cam_GetInformation(hCam, lowerIdx, kInfoBusNumber, &pInfo->uiBusNumber, &size));
    });
}

CAM_API_STATUS Cam_Close(CAM_HANDLE hCam)
{
    ApiCall call("Cam_Close");
    call.Enter(", hCam=0x%llX", static_cast<unsigned long long>(hCam));
    return call.Run([&] {
        if (!call.Initialised() || !call.Camera(hCam))
            return;
        // The camera library closes the camera's streams and event channels with it.
        const uint32_t closed = _Uc_Cam_Close(hCam);
        // NodeHandles is given the camera library's raw close status, before conversion.
        NodeHandles::CameraEnded(hCam, closed);
        // The camera leaves the list only after a successful close; after a failed close it stays
        // listed.
        if (call.Lower(closed) == CAM_API_STS_SUCCESS)
            EraseCamera(hCam);
    });
}

CAM_API_STATUS Cam_ResetPort(CAM_HANDLE hCam)
{
    ApiCall call("Cam_ResetPort");
    call.Enter(", hCam=0x%llX", static_cast<unsigned long long>(hCam));
    return call.Run([&] {
        if (!call.Initialised() || !call.Camera(hCam))
            return;
        const uint32_t reset = _Uc_Cam_Reset(hCam);
        // NodeHandles receives the converted reset status, which is also the returned status. The
        // close below is tried after every reset, because it is the first operand of the ||.
        NodeHandles::CameraEnded(hCam, call.Lower(reset));
        // A successful reset has closed the camera below already, so the close after it
        // answers the unknown-camera status; either one ends the camera and its handles.
        if (_Uc_Cam_Close(hCam) == 0 || reset == 0)
            EraseCamera(hCam);
    });
}

CAM_API_STATUS Cam_ReadReg(CAM_HANDLE hCam, uint64_t ullAdrs, uint32_t uiSizeQuadlet, void* pvData)
{
    ApiCall call("Cam_ReadReg");
    call.Enter(", hCam=0x%llX, ullAdrs=0x%llX, uiSizeQuadlet=%d", static_cast<unsigned long long>(hCam),
               static_cast<unsigned long long>(ullAdrs), uiSizeQuadlet);
    return call.Run([&] {
        if (!call.Initialised() || !call.Camera(hCam))
            return;
        // size goes in as the number of quadlets asked for and is compared with it afterwards.
        uint32_t size = uiSizeQuadlet;
        if (call.Lower(_Uc_Cam_ReadReg(hCam, ullAdrs, pvData, &size)) != CAM_API_STS_SUCCESS)
            return;
        // A read that succeeds but reports fewer quadlets than asked, such as 1 of 4, fails the
        // call as unsuccessful.
        if (size < uiSizeQuadlet) {
            call.Fail(CAM_API_STS_UNSUCCESSFUL);
            return;
        }
        // Only the first quadlet shows in the exit line, and only for a read of at least one
        // quadlet.
        if (pvData != nullptr && uiSizeQuadlet > 0)
            call.Outputs(", pvData[0]=0x%08X", *static_cast<const uint32_t*>(pvData));
    });
}

CAM_API_STATUS Cam_WriteReg(CAM_HANDLE hCam, uint64_t ullAdrs, uint32_t uiSizeQuadlet, void* pvData)
{
    ApiCall call("Cam_WriteReg");
    // The entry line shows the first quadlet of the data when data is given.
    if (pvData != nullptr)
        call.Enter(", hCam=0x%llX, ullAdrs=0x%llX, uiSizeQuadlet=%d, pvData[0]=0x%08X",
                   static_cast<unsigned long long>(hCam), static_cast<unsigned long long>(ullAdrs), uiSizeQuadlet,
                   *static_cast<const uint32_t*>(pvData));
    else
        call.Enter(", hCam=0x%llX, ullAdrs=0x%llX, uiSizeQuadlet=%d", static_cast<unsigned long long>(hCam),
                   static_cast<unsigned long long>(ullAdrs), uiSizeQuadlet);
    return call.Run([&] {
        if (!call.Initialised() || !call.Camera(hCam))
            return;
        uint32_t size = uiSizeQuadlet;
        // A write that succeeds but reports fewer quadlets than asked becomes unsuccessful; a
        // failed write keeps its own converted status.
        if (call.Lower(_Uc_Cam_WriteReg(hCam, ullAdrs, pvData, &size)) == CAM_API_STS_SUCCESS && size < uiSizeQuadlet)
            call.Fail(CAM_API_STS_UNSUCCESSFUL);
    });
}

CAM_API_STATUS Cam_GetXmlData(CAM_HANDLE hCam, void* pvBuffer, uint32_t* puiSize)
{
    ApiCall call("Cam_GetXmlData");
    call.Enter(", hCam=0x%llX", static_cast<unsigned long long>(hCam));
    return call.Run([&] {
        // Buffer and size go straight to the library, which handles their meaning; only the status
        // is converted.
        if (call.Initialised() && call.Camera(hCam))
            call.Lower(_Uc_Cam_GetXmlData(hCam, pvBuffer, puiSize));
    });
}

CAM_API_STATUS Cam_AbortPipe(CAM_HANDLE hCam, uint32_t eFlg)
{
    ApiCall call("Cam_AbortPipe");
    call.Enter(", hCam=0x%llX, eFlg=%d", static_cast<unsigned long long>(hCam), eFlg);
    return call.Run([&] {
        if (call.Initialised() && call.Camera(hCam))
            call.Lower(_Uc_Cam_AbortPipe(hCam, eFlg));
    });
}

CAM_API_STATUS Cam_ResetPipe(CAM_HANDLE hCam, uint32_t eFlg)
{
    ApiCall call("Cam_ResetPipe");
    call.Enter(", hCam=0x%llX, eFlg=%d", static_cast<unsigned long long>(hCam), eFlg);
    return call.Run([&] {
        if (call.Initialised() && call.Camera(hCam))
            call.Lower(_Uc_Cam_ResetPipe(hCam, eFlg));
    });
}

CAM_API_STATUS Cam_SaveParameter(CAM_HANDLE hCam, const char* pszFileName)
{
    ApiCall call("Cam_SaveParameter");
    call.Enter(", hCam=0x%llX, pszFileName=%s", static_cast<unsigned long long>(hCam), LogText(pszFileName));
    return call.Run([&] {
        // A null file name is traced as "(null)" and passed on as given.
        if (call.Initialised() && call.Camera(hCam))
            call.Lower(_Uc_Cam_SaveParameter(hCam, pszFileName));
    });
}

CAM_API_STATUS Cam_LoadParameter(CAM_HANDLE hCam, const char* pszFileName, bool bEnableDPC)
{
    ApiCall call("Cam_LoadParameter");
    call.Enter(", hCam=0x%llX, pszFileName=%s, bEnableDPC=%d", static_cast<unsigned long long>(hCam),
               LogText(pszFileName), bEnableDPC);
    return call.Run([&] {
        if (call.Initialised() && call.Camera(hCam))
            call.Lower(_Uc_Cam_LoadParameter(hCam, pszFileName, bEnableDPC));
    });
}

namespace {

// USB3 Vision has no heartbeat.
CAM_API_STATUS Heartbeat(ApiCall& call, CAM_HANDLE hCam)
{
    // Both heartbeat calls run this shared body. After the initialised and camera tests they
    // answer CAM_API_STS_NOT_IMPLEMENTED, and their other arguments are only traced.
    return call.Run([&] {
        if (call.Initialised() && call.Camera(hCam))
            call.Fail(CAM_API_STS_NOT_IMPLEMENTED);
    });
}

}  // namespace

CAM_API_STATUS Cam_GetHeartbeat(CAM_HANDLE hCam)
{
    ApiCall call("Cam_GetHeartbeat");
    call.Enter(", hCam=0x%llX", static_cast<unsigned long long>(hCam));
    return Heartbeat(call, hCam);
}

CAM_API_STATUS Cam_SetHeartbeat(CAM_HANDLE hCam, bool bEnable, uint32_t uiHbTimeout)
{
    ApiCall call("Cam_SetHeartbeat");
    call.Enter(", hCam=0x%llX, bEnable=%d, uiHbTimeout=%d", static_cast<unsigned long long>(hCam), bEnable,
               uiHbTimeout);
    return Heartbeat(call, hCam);
}

}  // namespace Orvu
