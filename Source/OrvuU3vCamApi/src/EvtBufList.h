// Event buffer records of one camera (caller-buffer mode): one per registered data buffer.
#pragma once

#include "CamList.h"
#include "U3vTransport.h"

struct _EVT_BUF_LIST {
    uint64_t hBuf;             // address of req
    _CAM_LIST* pOwner;
    _U3V_EVT_REQ req;
    _EVT_BUF_LIST* pNext;
    // Times the request was handed to the transport and not yet taken back; the transport
    // writes into the record until then, so it must not be freed.
    uint32_t uiQueued;
};

extern "C" {
UC_EXPORT int32_t EvtBufList_GetCount(_CAM_LIST* cam);
UC_EXPORT _EVT_BUF_LIST* EvtBufList_GetFirst(_CAM_LIST* cam);
UC_EXPORT _EVT_BUF_LIST* EvtBufList_SearchByBufHandle(_CAM_LIST* cam, uint64_t hBuf);
UC_EXPORT _EVT_BUF_LIST* EvtBufList_Add(_CAM_LIST* cam);
UC_EXPORT int32_t EvtBufList_Delete(_CAM_LIST* cam, uint64_t hBuf);
UC_EXPORT void EvtBufList_AllDelete(_CAM_LIST* cam);
}
