// Camera entry points: open with the bootstrap registers, close, reset, information, and
// register access in chunks under the camera's register lock.
#include <cstring>

#include "CCsAutoLock.h"
#include "CU3vEvent.h"
#include "CU3vStream.h"
#include "CU3vXml.h"
#include "CamList.h"
#include "OrvuU3vApiDll.h"
#include "OrvuU3vCamApi.h"
#include "RegisterAccess.h"
#include "UcLog.h"

namespace {

// Bootstrap registers (ABRM and the offsets inside the SBRM).
constexpr uint64_t kAbrmSbrmAddress = 0x1D8;
// Offsets inside the SBRM, added to the SBRM address read from the ABRM.
constexpr uint64_t kSbrmMaxCmdTransferLength = 0x14;
constexpr uint64_t kSbrmMaxAckTransferLength = 0x18;
// The SIRM and EIRM addresses are 64-bit fields, read as two words each.
constexpr uint64_t kSbrmSirmAddress = 0x20;
constexpr uint64_t kSbrmEirmAddress = 0x2C;

// Gives the words one chunk may carry: the bytes beside the header divided by 4, capped at
// maxWords. For a read (12-byte header) of limit 1024: (1024-12)/4 = 253 words; for a write
// (20-byte header): (1024-20)/4 = 251. A limit of 40 on a read fails the 12 + 32 test and gives
// 125.
uint32_t ChunkWords(uint32_t transferLength, uint32_t headerBytes, uint32_t maxWords)
{
    // A limit that leaves less than 32 bytes beside the header (or none at all) is not
    // usable: fall back to 125-word chunks instead of letting the difference wrap.
    if (transferLength < headerBytes + 32)
        return 125;
    uint32_t words = (transferLength - headerBytes) / 4;
    return words < maxWords ? words : maxWords;
}

// Reads through the public UC_Cam_ReadReg, so each bootstrap read takes the register lock and is
// chunked by the limits already in the record. The count of words done is dropped; only the status
// counts.
uint32_t ReadBootstrap(uint64_t hCam, uint64_t address, void* pData, uint32_t words)
{
    uint32_t size = words;
    return UC_Cam_ReadReg(hCam, address, pData, &size);
}

// Reads the bootstrap block addresses and transfer limits into the record.
bool ReadBootstrapRegisters(_CAM_LIST* cam)
{
    // The SBRM address is read first because every later read adds an offset to it. The first
    // failing read stops the rest.
    uint64_t hCam = cam->hCam;
    uint32_t maxCmd = 0;
    uint32_t maxAck = 0;
    if (ReadBootstrap(hCam, kAbrmSbrmAddress, &cam->ullSbrmAddress, 2) != 0 ||
        ReadBootstrap(hCam, cam->ullSbrmAddress + kSbrmSirmAddress, &cam->ullSirmAddress, 2) != 0 ||
        ReadBootstrap(hCam, cam->ullSbrmAddress + kSbrmEirmAddress, &cam->ullEirmAddress, 2) != 0 ||
        ReadBootstrap(hCam, cam->ullSbrmAddress + kSbrmMaxCmdTransferLength, &maxCmd, 1) != 0 ||
        ReadBootstrap(hCam, cam->ullSbrmAddress + kSbrmMaxAckTransferLength, &maxAck, 1) != 0)
        return false;
    cam->uiMaxCmdTransferLength = maxCmd;
    // An acknowledge limit above 1023 is taken as 4 less, so 1024 gives 1020 and read chunks of
    // (1020-12)/4 = 252 words; a smaller limit is kept as read.
    cam->uiMaxAckTransferLength = maxAck > 1023 ? maxAck - 4 : maxAck;
    return true;
}

enum class RegDirection { Read, Write };

// *piSize is a count of 32-bit words on entry and the count of words done on return. A null or
// zero argument or an unknown camera returns before *piSize is touched.
uint32_t TransferRegisters(RegDirection direction, uint64_t hCam, uint64_t iAdrs, void* pData, uint32_t* piSize)
{
    const char* name = direction == RegDirection::Read ? "UC_Cam_ReadReg" : "UC_Cam_WriteReg";
    if (pData == nullptr || piSize == nullptr || *piSize == 0)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    _CAM_LIST* cam = CamList_SearchByCamHandle(hCam);
    if (cam == nullptr)
        return U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;

    // Reads are limited by the camera's acknowledge length, writes by its command length.
    const uint32_t chunkWords = direction == RegDirection::Read ? ReadChunkWords(cam->uiMaxAckTransferLength)
                                                                : WriteChunkWords(cam->uiMaxCmdTransferLength);
    const uint32_t totalWords = *piSize;
    uint32_t wordsDone = 0;
    uint32_t status = U3V_CAM_API_STS_SUCCESS;
    auto* bytes = static_cast<uint8_t*>(pData);

    // Held for the whole transfer, so the chunks of one call are not mixed with other register
    // access under the same lock.
    Orvu::CCsAutoLock lock(cam->pRegLock, true);
    for (uint32_t offsetWords = 0; offsetWords < totalWords; offsetWords += chunkWords) {
        uint32_t remaining = totalWords - offsetWords;
        auto words = static_cast<uint16_t>(remaining < chunkWords ? remaining : chunkWords);
        // Chunks step by whole words: with 252-word chunks, the second starts 1008 bytes past
        // iAdrs in both the camera's space and the buffer.
        uint64_t offsetBytes = 4ull * offsetWords;
        _U3V_CTRL_HDR ack;
        // Each chunk starts with an acknowledge status and length of 0.
        memset(&ack, 0, sizeof(ack));
        uint32_t transport;
        uint32_t chunkDone;
        if (direction == RegDirection::Read) {
            transport = _U3vDevReadMem(hCam, iAdrs + offsetBytes, words, true, &ack, bytes + offsetBytes);
            // The acknowledge length is in bytes; dividing by 4 gives words.
            chunkDone = ack.scd_length / 4u;
        } else {
            uint16_t written = 0;
            transport = _U3vDevWriteMem(hCam, iAdrs + offsetBytes, words, bytes + offsetBytes, true, &ack, &written);
            chunkDone = written / 4u;
        }
        // A chunk counts only when both the transport and the camera's acknowledge report success.
        if (transport == U3V_API_STS_SUCCESS && ack.status == 0) {
            // The count comes from the camera: never report more than this chunk asked for.
            wordsDone += chunkDone < words ? chunkDone : words;
            continue;
        }
        // The camera's acknowledge status is looked at first, so a GenCP error is reported ahead
        // of the transport's code.
        if (ack.status != 0) {
            UC_WriteLogApiF(UC_LOG_ERROR, "  %s(stsU3vApi=0x%x, stAck.status_code=0x%X)", name, transport,
                            unsigned(ack.status));
            status = ConvGenCpStatus(ack.status);
        } else if (transport == U3V_API_STS_IO_DEVICE_ERROR) {
            _U3vDevResetPipe(hCam, 0);
            UC_WriteLogApiF(UC_LOG_DEBUG, "  %s(U3V_API_STS_IO_DEVICE_ERROR)", name);
            status = U3V_CAM_API_STS_UNSUCCESSFUL;
        } else {
            status = ConvU3vApiStatus(transport);
        }
        // The first failing chunk ends the transfer. With 600 words and 252-word chunks, a failure
        // in the second chunk leaves *piSize at 252.
        break;
    }
    *piSize = wordsDone;
    return status;
}

}  // namespace

// 12 bytes of acknowledge header come off the camera's limit.
uint32_t ReadChunkWords(uint32_t maxAckTransferLength)
{
    return ChunkWords(maxAckTransferLength, 12, kMaxReadChunkWords);
}

// 20 bytes of command header come off the camera's limit.
uint32_t WriteChunkWords(uint32_t maxCmdTransferLength)
{
    return ChunkWords(maxCmdTransferLength, 20, kMaxWriteChunkWords);
}

// Opens the device, makes its record, reads the bootstrap registers, optionally loads the XML,
// then starts the stream and event channels. Once the record exists, any failure goes through
// UC_Cam_Close, which ends the device and record together.
uint32_t UC_Cam_Open(uint32_t iIdx, _U3V_SIG_HANDLE* hRemoval, uint64_t* phCam, bool bUseGenICam, const char* pXml)
{
    UC_OutLogF(0, "ENTER: UC_Cam_Open, iIdx=%d, bUseGenICam=%d", iIdx, bUseGenICam);
    uint32_t status = U3V_CAM_API_STS_SUCCESS;
    uint64_t hDev = 0;
    _CAM_LIST* cam = nullptr;
    // A null handle pointer is reported as not initialised when the library is not set up, else as
    // a bad parameter.
    if (phCam == nullptr) {
        status = GetInitFlg() ? U3V_CAM_API_STS_INVALID_PARAMETER : U3V_CAM_API_STS_NOT_INITIALIZED;
        UC_OutLog(status, "EXIT:  UC_Cam_Open");
        return status;
    }
    *phCam = 0;
    if (!GetInitFlg()) {
        status = U3V_CAM_API_STS_NOT_INITIALIZED;
        UC_OutLog(status, "EXIT:  UC_Cam_Open");
        return status;
    }
    uint32_t transport = _U3vDevOpen(iIdx, hRemoval, &hDev);
    // Returns at once: no record is made, and *phCam stays 0.
    if (transport == U3V_API_STS_ALREADY_OPENED) {
        UC_OutLogF(0, "EXIT:  UC_Cam_Open, *phCam=0x%llX", 0ull);
        return U3V_CAM_API_STS_ALREADY_OPENED;
    }
    if (transport != U3V_API_STS_SUCCESS) {
        status = ConvU3vApiStatus(transport);
        UC_OutLog(status, "EXIT:  UC_Cam_Open");
        return status;
    }
    int32_t addStatus = 0;
    cam = CamList_Add(bUseGenICam, &addStatus);
    if (cam == nullptr) {
        // No record holds the device yet, so it is closed here; CamList_Add's own status is
        // returned.
        _U3vDevClose(hDev);
        status = static_cast<uint32_t>(addStatus);
        UC_OutLog(status, "EXIT:  UC_Cam_Open");
        return status;
    }
    // The camera handle is the transport's device handle.
    cam->hCam = hDev;
    // Set before the bootstrap read, which goes through UC_Cam_ReadReg and is chunked by these
    // fields.
    cam->uiMaxCmdTransferLength = kDefaultTransferLength;
    cam->uiMaxAckTransferLength = kDefaultTransferLength;

    if (!ReadBootstrapRegisters(cam)) {
        status = U3V_CAM_API_STS_UNSUCCESSFUL;
    } else if (cam->pXml != nullptr) {
        if (cam->pXml->Initialize(hDev) != U3V_CAM_API_STS_SUCCESS) {
            status = U3V_CAM_API_STS_XML_LOAD_ERR;
        } else {
            // Any load error but a GenICam error is reported as an XML load error.
            uint32_t load = cam->pXml->LoadXml(pXml);
            if (load != U3V_CAM_API_STS_SUCCESS)
                status = load == U3V_CAM_API_STS_GENICAM_ERR ? U3V_CAM_API_STS_GENICAM_ERR
                                                              : U3V_CAM_API_STS_XML_LOAD_ERR;
        }
    }
    // The event channel is not initialised when the stream channel fails.
    if (status == U3V_CAM_API_STS_SUCCESS &&
        (cam->pStream->Initialize(hDev) != U3V_CAM_API_STS_SUCCESS ||
         cam->pEvent->Initialize(hDev) != U3V_CAM_API_STS_SUCCESS))
        status = U3V_CAM_API_STS_UNSUCCESSFUL;

    if (status != U3V_CAM_API_STS_SUCCESS) {
        // The close's own status is dropped; the first failure is what the caller gets.
        UC_Cam_Close(hDev);
        UC_OutLog(status, "EXIT:  UC_Cam_Open");
        return status;
    }
    *phCam = hDev;
    UC_OutLogF(0, "EXIT:  UC_Cam_Open, *phCam=0x%llX", static_cast<unsigned long long>(hDev));
    return U3V_CAM_API_STS_SUCCESS;
}

namespace {

// The camera record that a close or reset may end: 1 before initialisation, 7 for an
// unknown camera, and 0x805 from one of the camera's own callbacks, whose engine the end
// would free under it, or from inside a node map's lock, where the end would wait for the
// camera's threads while they may wait for that lock.
uint32_t FindCameraToEnd(uint64_t hCam, _CAM_LIST** ppCam)
{
    if (!GetInitFlg())
        return U3V_CAM_API_STS_NOT_INITIALIZED;
    *ppCam = CamList_SearchByCamHandle(hCam);
    if (*ppCam == nullptr)
        return U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    if ((*ppCam)->pStream->IsCallingBack() || (*ppCam)->pEvent->IsCallingBack() || GenApi::IsNodeMapLockHeld())
        return U3V_CAM_API_STS_BUSY;
    return U3V_CAM_API_STS_SUCCESS;
}

// Both channels' callbacks end before either channel closes: none begins while the first
// close waits for a call of its own.
void TakeCallbacksOff(_CAM_LIST* cam)
{
    cam->pStream->TakeCallbacksOff();
    cam->pEvent->TakeCallbacksOff();
}

}  // namespace

// Stream and event are closed only when open, then the device; the record is deleted whatever the
// device close returns.
uint32_t UC_Cam_Close(uint64_t hCam)
{
    UC_OutLogF(0, "ENTER: UC_Cam_Close, hCam=0x%llX", static_cast<unsigned long long>(hCam));
    _CAM_LIST* cam = nullptr;
    uint32_t status = FindCameraToEnd(hCam, &cam);
    if (status == U3V_CAM_API_STS_SUCCESS) {
        TakeCallbacksOff(cam);
        if (cam->pStream->GetStreamHandle() != 0)
            UC_Strm_Close(cam->pStream->GetStreamHandle());
        if (cam->pEvent->GetEventHandle() != 0)
            UC_Evt_Close(cam->pEvent->GetEventHandle());
        status = ConvU3vApiStatus(_U3vDevClose(hCam));
        CamList_Delete(hCam);
    }
    UC_OutLog(status, "EXIT:  UC_Cam_Close");
    return status;
}

// Unlike close, this also terminates the XML engine and both channels and deletes the record
// before the device reset. The reset's status is returned; that of the device close after it is
// not.
uint32_t UC_Cam_Reset(uint64_t hCam)
{
    UC_OutLog(0, "ENTER: UC_Cam_Reset");
    _CAM_LIST* cam = nullptr;
    uint32_t status = FindCameraToEnd(hCam, &cam);
    if (status == U3V_CAM_API_STS_SUCCESS) {
        TakeCallbacksOff(cam);
        UC_Strm_Close(cam->pStream->GetStreamHandle());
        UC_Evt_Close(cam->pEvent->GetEventHandle());
        if (cam->pXml != nullptr)
            cam->pXml->Terminate();
        cam->pStream->Terminate();
        cam->pEvent->Terminate();
        CamList_Delete(hCam);
        status = ConvU3vApiStatus(_U3vDevReset(hCam));
        _U3vDevClose(hCam);
    }
    UC_OutLog(status, "EXIT:  UC_Cam_Reset");
    return status;
}

// Information 1 to 7 goes to the transport with *piSize widened to 64 bits and narrowed back on
// success. 0x1012 to 0x1014 each give one 4-byte parent adapter value; a null pBuf only asks for
// the size, 4.
uint32_t UC_Cam_GetInformation(uint64_t hCam, uint32_t uiDevIdx, uint32_t iIdx, void* pBuf, uint32_t* piSize)
{
    UC_OutLogF(0, "ENTER: UC_Cam_GetInformation, hCam=0x%llX, iIdx=0x%x", static_cast<unsigned long long>(hCam),
               iIdx);
    uint32_t status = U3V_CAM_API_STS_SUCCESS;
    if (!GetInitFlg()) {
        status = U3V_CAM_API_STS_NOT_INITIALIZED;
    } else if (piSize == nullptr) {
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    } else if (iIdx >= 1 && iIdx <= 7) {
        uint64_t size64 = *piSize;
        uint32_t transport = _U3vDevGetInformation(hCam, uiDevIdx, iIdx, &size64, static_cast<char*>(pBuf));
        if (transport == U3V_API_STS_SUCCESS)
            *piSize = static_cast<uint32_t>(size64);
        else
            status = ConvU3vApiStatus(transport);
    } else if (iIdx >= 0x1012 && iIdx <= 0x1014) {
        U3V_PARENT_ADP_INFO info = {};
        uint32_t transport = _U3vDevGetParentAdpInfo(hCam, uiDevIdx, &info);
        if (transport != U3V_API_STS_SUCCESS) {
            status = ConvU3vApiStatus(transport);
        } else if (pBuf == nullptr) {
            *piSize = 4;
        } else if (*piSize < 4) {
            status = U3V_CAM_API_STS_BUFFER_TOO_SMALL;
        } else {
            // 0x1012 gives MaxTransferSize, 0x1013 DeviceAddress, and 0x1014 BusNumber.
            uint32_t value = iIdx == 0x1012 ? info.MaxTransferSize
                                            : (iIdx == 0x1013 ? info.DeviceAddress : info.BusNumber);
            memcpy(pBuf, &value, sizeof(value));
            *piSize = 4;
        }
    } else {
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    }
    UC_OutLog(status, "EXIT:  UC_Cam_GetInformation");
    return status;
}

uint32_t UC_Cam_GetParentAdpInfo(uint64_t hCam, uint32_t iIdx, uint32_t* puiValues)
{
    UC_OutLogF(0, "ENTER: UC_Cam_GetParentAdpInfo, hCam=0x%llX, iIdx=%d", static_cast<unsigned long long>(hCam),
               iIdx);
    uint32_t status;
    if (!GetInitFlg()) {
        status = U3V_CAM_API_STS_NOT_INITIALIZED;
    } else if (hCam != 0 && CamList_SearchByCamHandle(hCam) == nullptr) {
        status = U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    } else {
        // The three values have the transport's record layout.
        status = ConvU3vApiStatus(
            _U3vDevGetParentAdpInfo(hCam, iIdx, reinterpret_cast<U3V_PARENT_ADP_INFO*>(puiValues)));
    }
    UC_OutLog(status, "EXIT:  UC_Cam_GetParentAdpInfo");
    return status;
}

// A null pBuf only reports the XML length in *piSize. Otherwise exactly that many bytes are
// copied, with nothing added after them.
uint32_t UC_Cam_GetXmlData(uint64_t hCam, void* pBuf, uint32_t* piSize)
{
    UC_OutLogF(0, "ENTER: UC_Cam_GetXmlData, hCam=0x%llX", static_cast<unsigned long long>(hCam));
    uint32_t status = U3V_CAM_API_STS_SUCCESS;
    _CAM_LIST* cam = nullptr;
    if (piSize == nullptr) {
        status = U3V_CAM_API_STS_INVALID_PARAMETER;
    } else if ((cam = CamList_SearchByCamHandle(hCam)) == nullptr) {
        status = U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    } else if (cam->pXml == nullptr) {
        status = U3V_CAM_API_STS_UNSUCCESSFUL;
    } else if (cam->pXml->GetXmlText() == nullptr) {
        status = U3V_CAM_API_STS_XML_LOAD_ERR;
    } else if (pBuf == nullptr) {
        *piSize = cam->pXml->GetXmlLength();
    } else if (*piSize < cam->pXml->GetXmlLength()) {
        status = U3V_CAM_API_STS_BUFFER_TOO_SMALL;
    } else {
        memcpy(pBuf, cam->pXml->GetXmlText(), cam->pXml->GetXmlLength());
        *piSize = cam->pXml->GetXmlLength();
    }
    UC_OutLog(status, "EXIT:  UC_Cam_GetXmlData");
    return status;
}

namespace {

// Shared by abort and reset: the same checks and logging, then the transport call with its status
// converted.
uint32_t PipeCall(const char* name, uint32_t (*call)(U3V_HANDLE, uint32_t), uint64_t hCam, uint32_t iFlg)
{
    UC_OutLogF(0, "ENTER: %s, hCam=0x%llX, iFlg=%d", name, static_cast<unsigned long long>(hCam), iFlg);
    uint32_t status;
    if (!GetInitFlg())
        status = U3V_CAM_API_STS_NOT_INITIALIZED;
    else if (CamList_SearchByCamHandle(hCam) == nullptr)
        status = U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    else
        status = ConvU3vApiStatus(call(hCam, iFlg));
    UC_OutLogF(status, "EXIT:  %s", name);
    return status;
}

}  // namespace

uint32_t UC_Cam_AbortPipe(uint64_t hCam, uint32_t iFlg)
{
    return PipeCall("UC_Cam_AbortPipe", _U3vDevAbortPipe, hCam, iFlg);
}

uint32_t UC_Cam_ResetPipe(uint64_t hCam, uint32_t iFlg)
{
    return PipeCall("UC_Cam_ResetPipe", _U3vDevResetPipe, hCam, iFlg);
}

uint32_t UC_Cam_ReadReg(uint64_t hCam, uint64_t iAdrs, void* pData, uint32_t* piSize)
{
    // The entry line is built only when logging is set up.
    if (g_bU3vCamLogInit) {
        if (piSize != nullptr)
            UC_OutLogF(0, "ENTER: UC_Cam_ReadReg, hCam=0x%llX, iAdrs=0x%08X, *piSize=%d",
                       static_cast<unsigned long long>(hCam), static_cast<unsigned>(iAdrs), *piSize);
        else
            UC_OutLogF(0, "ENTER: UC_Cam_ReadReg, hCam=0x%llX, iAdrs=0x%08X, piSize=NULL",
                       static_cast<unsigned long long>(hCam), static_cast<unsigned>(iAdrs));
    }
    uint32_t status = TransferRegisters(RegDirection::Read, hCam, iAdrs, pData, piSize);
    if (status == U3V_CAM_API_STS_SUCCESS) {
        uint32_t first;
        // Copied out byte-wise, so pData need not be aligned for a 32-bit read.
        memcpy(&first, pData, sizeof(first));
        UC_OutLogF(status, "EXIT:  UC_Cam_ReadReg, *(uint32_t*)pData=0x%08X", first);
    } else {
        UC_OutLog(status, "EXIT:  UC_Cam_ReadReg");
    }
    return status;
}

uint32_t UC_Cam_WriteReg(uint64_t hCam, uint64_t iAdrs, const void* pData, uint32_t* piSize)
{
    if (g_bU3vCamLogInit) {
        if (pData != nullptr && piSize != nullptr) {
            uint32_t first;
            memcpy(&first, pData, sizeof(first));
            UC_OutLogF(0, "ENTER: UC_Cam_WriteReg, hCam=0x%llX, iAdrs=0x%08X, *(uint32_t*)pData=0x%08X, *piSize=%d",
                       static_cast<unsigned long long>(hCam), static_cast<unsigned>(iAdrs), first, *piSize);
        } else {
            UC_OutLogF(0, "ENTER: UC_Cam_WriteReg, hCam=0x%llX", static_cast<unsigned long long>(hCam));
        }
    }
    // TransferRegisters takes one non-const pointer for both directions; the write path only reads
    // from it.
    uint32_t status =
        TransferRegisters(RegDirection::Write, hCam, iAdrs, const_cast<void*>(pData), piSize);
    // Out of the register lock: the node map's lock comes before it.
    if (pData != nullptr && piSize != nullptr && *piSize != 0 && !CU3vXml::IsPortWrite()) {
        if (_CAM_LIST* cam = CamList_SearchByCamHandle(hCam); cam != nullptr && cam->pXml != nullptr)
            cam->pXml->RegistersWritten(iAdrs, 4ull * *piSize);
    }
    UC_OutLog(status, "EXIT:  UC_Cam_WriteReg");
    return status;
}
