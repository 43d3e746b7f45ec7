/*
 * Keeps a camera's event buffer records through the shared list helpers, with their count in the
 * camera record. Each handle is the address of the record's own request, so it is unique while the
 * record lives. A null camera answers 0 or null.
 */
#include "EvtBufList.h"

#include "RecordList.h"

namespace {

// The data buffer belongs to the caller.
void FreeBuffer(_EVT_BUF_LIST* buf)
{
    free(buf);
}

}  // namespace

int32_t EvtBufList_GetCount(_CAM_LIST* cam)
{
    return cam != nullptr ? cam->iEvtBufCount : 0;
}

_EVT_BUF_LIST* EvtBufList_GetFirst(_CAM_LIST* cam)
{
    return cam != nullptr ? cam->pEvtBufFirst : nullptr;
}

_EVT_BUF_LIST* EvtBufList_SearchByBufHandle(_CAM_LIST* cam, uint64_t hBuf)
{
    if (cam == nullptr || hBuf == 0)
        return nullptr;
    return RecordList_Find(cam->pEvtBufFirst, [hBuf](_EVT_BUF_LIST* buf) { return buf->hBuf == hBuf; });
}

_EVT_BUF_LIST* EvtBufList_Add(_CAM_LIST* cam)
{
    if (cam == nullptr)
        return nullptr;
    _EVT_BUF_LIST* buf = RecordList_Add(cam->pEvtBufFirst, cam->iEvtBufCount);
    if (buf != nullptr) {
        buf->pOwner = cam;
        // A record's address is never null, so no buffer gets handle 0, which the search treats as
        // no handle.
        buf->hBuf = reinterpret_cast<uint64_t>(&buf->req);
    }
    return buf;
}

int32_t EvtBufList_Delete(_CAM_LIST* cam, uint64_t hBuf)
{
    if (cam == nullptr)
        return 0;
    return RecordList_Delete(
        cam->pEvtBufFirst, cam->iEvtBufCount, [hBuf](_EVT_BUF_LIST* buf) { return buf->hBuf == hBuf; },
        FreeBuffer);
}

void EvtBufList_AllDelete(_CAM_LIST* cam)
{
    if (cam != nullptr)
        RecordList_AllDelete(cam->pEvtBufFirst, cam->iEvtBufCount, FreeBuffer);
}
