/*
 * Keeps a camera's event registration records. Each record owns a CEventCallback that is deleted
 * with it, and the callback is made before the record, so a failed add leaves the list unchanged.
 * A record's handle is its own address. A null camera answers 0 or null.
 */
#include "EvtReqList.h"

#include <cstring>
#include <new>

#include "CEventCallback.h"
#include "RecordList.h"

namespace {

void FreeRequest(_EVT_REQ_LIST* req)
{
    delete req->pCallback;
    free(req);
}

}  // namespace

int32_t EvtReqList_GetCount(_CAM_LIST* cam)
{
    return cam != nullptr ? cam->iEvtReqCount : 0;
}

_EVT_REQ_LIST* EvtReqList_GetFirst(_CAM_LIST* cam)
{
    return cam != nullptr ? cam->pEvtReqFirst : nullptr;
}

_EVT_REQ_LIST* EvtReqList_SearchByEvtReqHandle(_CAM_LIST* cam, uint64_t hEvtReq)
{
    if (cam == nullptr || hEvtReq == 0)
        return nullptr;
    return RecordList_Find(cam->pEvtReqFirst, [hEvtReq](_EVT_REQ_LIST* req) { return req->hEvtReq == hEvtReq; });
}

_EVT_REQ_LIST* EvtReqList_SearchByEvtName(_CAM_LIST* cam, const char* name)
{
    if (cam == nullptr || name == nullptr)
        return nullptr;
    // Only szNotificationName is compared, not szEvtName. When several records share a name, the
    // first in the list is returned.
    return RecordList_Find(cam->pEvtReqFirst,
                           [name](_EVT_REQ_LIST* req) { return strcmp(req->szNotificationName, name) == 0; });
}

_EVT_REQ_LIST* EvtReqList_Add(_CAM_LIST* cam)
{
    if (cam == nullptr)
        return nullptr;
    auto* callback = new (std::nothrow) CEventCallback();
    if (callback == nullptr)
        return nullptr;
    _EVT_REQ_LIST* req = RecordList_Add(cam->pEvtReqFirst, cam->iEvtReqCount);
    // No record owns the callback yet, so it is deleted here.
    if (req == nullptr) {
        delete callback;
        return nullptr;
    }
    req->hEvtReq = reinterpret_cast<uint64_t>(req);
    req->pOwner = cam;
    req->pCallback = callback;
    return req;
}

int32_t EvtReqList_Delete(_CAM_LIST* cam, uint64_t hEvtReq)
{
    if (cam == nullptr)
        return 0;
    // The answer is RecordList_Delete's. FreeRequest deletes the record's callback along with the
    // record.
    return RecordList_Delete(
        cam->pEvtReqFirst, cam->iEvtReqCount, [hEvtReq](_EVT_REQ_LIST* req) { return req->hEvtReq == hEvtReq; },
        FreeRequest);
}

void EvtReqList_AllDelete(_CAM_LIST* cam)
{
    if (cam != nullptr)
        RecordList_AllDelete(cam->pEvtReqFirst, cam->iEvtReqCount, FreeRequest);
}
