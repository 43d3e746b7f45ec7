/*
 * Keeps each camera's stream buffer records in a singly linked list headed in the camera record,
 * with the count beside the head, through the shared RecordList helpers. Every lookup and delete
 * matches a record by its handle, the address of its own request. Deleting frees the record with
 * its leader and trailer but never the payload, which the caller still owns.
 */
#include "StrmBufList.h"

#include "RecordList.h"

namespace {

// The payload belongs to whoever registered it; leader and trailer are ours.
void FreeBuffer(_STRM_BUF_LIST* buf)
{
    free(buf->req.pLeader);
    free(buf->req.pTrailer);
    free(buf);
}

}  // namespace

int32_t StrmBufList_GetCount(_CAM_LIST* cam)
{
    return cam != nullptr ? cam->iStrmBufCount : 0;
}

_STRM_BUF_LIST* StrmBufList_GetFirst(_CAM_LIST* cam)
{
    return cam != nullptr ? cam->pStrmBufFirst : nullptr;
}

_STRM_BUF_LIST* StrmBufList_SearchByBufHandle(_CAM_LIST* cam, uint64_t hBuf)
{
    // A zero handle is turned away at once; no record holds it, since each handle is the address
    // of a field inside an allocated record.
    if (cam == nullptr || hBuf == 0)
        return nullptr;
    return RecordList_Find(cam->pStrmBufFirst, [hBuf](_STRM_BUF_LIST* buf) { return buf->hBuf == hBuf; });
}

_STRM_BUF_LIST* StrmBufList_Add(_CAM_LIST* cam)
{
    if (cam == nullptr)
        return nullptr;
    // The new record goes into the camera's list, and the count is kept beside the head in the
    // same call.
    _STRM_BUF_LIST* buf = RecordList_Add(cam->pStrmBufFirst, cam->iStrmBufCount);
    if (buf != nullptr) {
        buf->pOwner = cam;
        buf->hBuf = reinterpret_cast<uint64_t>(&buf->req);
    }
    return buf;
}

int32_t StrmBufList_Delete(_CAM_LIST* cam, uint64_t hBuf)
{
    if (cam == nullptr)
        return 0;
    return RecordList_Delete(
        cam->pStrmBufFirst, cam->iStrmBufCount, [hBuf](_STRM_BUF_LIST* buf) { return buf->hBuf == hBuf; },
        FreeBuffer);
}

// Frees every record of the camera the same way a single delete does, leaving the payloads to
// their owners.
void StrmBufList_AllDelete(_CAM_LIST* cam)
{
    if (cam != nullptr)
        RecordList_AllDelete(cam->pStrmBufFirst, cam->iStrmBufCount, FreeBuffer);
}
