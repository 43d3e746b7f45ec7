// The camera records of the open cameras: one singly linked list per process.
#pragma once

#include <cstdint>

#include "CMyCriticalSection.h"
#include "UcExport.h"

class CU3vXml;
class CU3vStream;
class CU3vEvent;
struct _STRM_BUF_LIST;
struct _EVT_BUF_LIST;
struct _EVT_REQ_LIST;

// Register space limits until the device tells its own.
constexpr uint32_t kDefaultTransferLength = 512;

struct _CAM_LIST {
    uint64_t hCam;                          // the transport's device handle
    Orvu::CMyCriticalSection* pRegLock;     // keeps the chunks of one register transfer together
    uint64_t ullSbrmAddress;
    uint64_t ullSirmAddress;
    uint64_t ullEirmAddress;
    uint32_t uiMaxCmdTransferLength;
    uint32_t uiMaxAckTransferLength;
    CU3vXml* pXml;                          // only for a camera opened with GenICam use
    CU3vStream* pStream;
    _STRM_BUF_LIST* pStrmBufFirst;
    int32_t iStrmBufCount;
    _EVT_BUF_LIST* pEvtBufFirst;
    int32_t iEvtBufCount;
    CU3vEvent* pEvent;
    _EVT_REQ_LIST* pEvtReqFirst;
    int32_t iEvtReqCount;
    _CAM_LIST* pNext;
};

extern "C" {
UC_EXPORT void CamList_Init();
UC_EXPORT int32_t CamList_GetCount();
UC_EXPORT _CAM_LIST* CamList_GetFirst();
UC_EXPORT _CAM_LIST* CamList_SearchByCamHandle(uint64_t hCam);
UC_EXPORT _CAM_LIST* CamList_SearchByStrmHandle(uint64_t hStrm);
UC_EXPORT _CAM_LIST* CamList_SearchByEvtHandle(uint64_t hEvt);
UC_EXPORT _CAM_LIST* CamList_Add(bool bUseGenICam, int32_t* piStatus);
UC_EXPORT int32_t CamList_Delete(uint64_t hCam);
UC_EXPORT void CamList_AllDelete();
}
