// Stream buffer records of one camera: one per registered payload buffer, each with the
// request that is queued to the transport.
#pragma once

#include "CamList.h"
#include "U3vTransport.h"

struct _STRM_BUF_LIST {
    uint64_t hBuf;             // address of req, the handle given to the caller
    _CAM_LIST* pOwner;
    _U3V_STRM_REQ req;
    _STRM_BUF_LIST* pNext;
    // Times the request was handed to the transport and not yet taken back; the transport
    // writes into the record until then, so it must not be freed.
    uint32_t uiQueued;
};

extern "C" {
UC_EXPORT int32_t StrmBufList_GetCount(_CAM_LIST* cam);
UC_EXPORT _STRM_BUF_LIST* StrmBufList_GetFirst(_CAM_LIST* cam);
UC_EXPORT _STRM_BUF_LIST* StrmBufList_SearchByBufHandle(_CAM_LIST* cam, uint64_t hBuf);
UC_EXPORT _STRM_BUF_LIST* StrmBufList_Add(_CAM_LIST* cam);
UC_EXPORT int32_t StrmBufList_Delete(_CAM_LIST* cam, uint64_t hBuf);
UC_EXPORT void StrmBufList_AllDelete(_CAM_LIST* cam);
}
