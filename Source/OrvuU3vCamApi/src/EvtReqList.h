// Registered camera events of one camera (GenICam mode): one record per registration with
// its node callback target.
#pragma once

#include "CamList.h"

class CEventCallback;

constexpr size_t kEvtNameLength = 4096;

struct _EVT_REQ_LIST {
    uint64_t hEvtReq;                     // the record's own address
    _CAM_LIST* pOwner;
    char szNotificationName[kEvtNameLength];
    char szEvtName[kEvtNameLength];
    int64_t iCallbackHandle;
    CEventCallback* pCallback;
    _EVT_REQ_LIST* pNext;
};

extern "C" {
UC_EXPORT int32_t EvtReqList_GetCount(_CAM_LIST* cam);
UC_EXPORT _EVT_REQ_LIST* EvtReqList_GetFirst(_CAM_LIST* cam);
UC_EXPORT _EVT_REQ_LIST* EvtReqList_SearchByEvtReqHandle(_CAM_LIST* cam, uint64_t hEvtReq);
UC_EXPORT _EVT_REQ_LIST* EvtReqList_SearchByEvtName(_CAM_LIST* cam, const char* name);
UC_EXPORT _EVT_REQ_LIST* EvtReqList_Add(_CAM_LIST* cam);
UC_EXPORT int32_t EvtReqList_Delete(_CAM_LIST* cam, uint64_t hEvtReq);
UC_EXPORT void EvtReqList_AllDelete(_CAM_LIST* cam);
}
