#include "CamList.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "CU3vEvent.h"
#include "CU3vStream.h"
#include "CU3vXml.h"
#include "EvtBufList.h"
#include "EvtReqList.h"
#include "RecordList.h"
#include "StrmBufList.h"
#include "U3vCamApiStatus.h"

namespace {

_CAM_LIST* s_pFirst = nullptr;
int32_t s_iCount = 0;
// The stream and event threads search the list while the application opens and closes
// other cameras; the lock keeps the links consistent for both.
std::mutex s_listLock;

void FreeRecord(_CAM_LIST* cam)
{
    // Threads of the stream and event objects walk the buffer lists: stop them first.
    if (cam->pStream != nullptr)
        cam->pStream->Terminate();
    if (cam->pEvent != nullptr)
        cam->pEvent->Terminate();
    StrmBufList_AllDelete(cam);
    EvtBufList_AllDelete(cam);
    EvtReqList_AllDelete(cam);
    delete cam->pRegLock;
    delete cam->pXml;
    delete cam->pStream;
    delete cam->pEvent;
    free(cam);
}

}  // namespace

void CamList_Init()
{
    std::lock_guard<std::mutex> lock(s_listLock);
    s_pFirst = nullptr;
    s_iCount = 0;
}

int32_t CamList_GetCount()
{
    std::lock_guard<std::mutex> lock(s_listLock);
    return s_iCount;
}

_CAM_LIST* CamList_GetFirst()
{
    std::lock_guard<std::mutex> lock(s_listLock);
    return s_pFirst;
}

namespace {

// The first record for which match holds, searched under the list lock; null for handle 0.
template <class Match>
_CAM_LIST* SearchLocked(uint64_t handle, Match match)
{
    if (handle == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_listLock);
    return RecordList_Find(s_pFirst, match);
}

}  // namespace

_CAM_LIST* CamList_SearchByCamHandle(uint64_t hCam)
{
    return SearchLocked(hCam, [hCam](_CAM_LIST* cam) { return cam->hCam == hCam; });
}

_CAM_LIST* CamList_SearchByStrmHandle(uint64_t hStrm)
{
    return SearchLocked(hStrm, [hStrm](_CAM_LIST* cam) {
        return cam->pStream != nullptr && cam->pStream->GetStreamHandle() == hStrm;
    });
}

_CAM_LIST* CamList_SearchByEvtHandle(uint64_t hEvt)
{
    return SearchLocked(hEvt, [hEvt](_CAM_LIST* cam) {
        return cam->pEvent != nullptr && cam->pEvent->GetEventHandle() == hEvt;
    });
}

_CAM_LIST* CamList_Add(bool bUseGenICam, int32_t* piStatus)
{
    *piStatus = U3V_CAM_API_STS_SUCCESS;
    auto* cam = static_cast<_CAM_LIST*>(calloc(1, sizeof(_CAM_LIST)));
    if (cam == nullptr) {
        *piStatus = U3V_CAM_API_STS_NO_MEMORY;
        return nullptr;
    }
    cam->uiMaxCmdTransferLength = kDefaultTransferLength;
    cam->uiMaxAckTransferLength = kDefaultTransferLength;
    cam->pRegLock = new (std::nothrow) Orvu::CMyCriticalSection();
    if (bUseGenICam)
        cam->pXml = new (std::nothrow) CU3vXml();
    cam->pStream = new (std::nothrow) CU3vStream();
    cam->pEvent = new (std::nothrow) CU3vEvent();
    if (cam->pRegLock == nullptr || (bUseGenICam && cam->pXml == nullptr) || cam->pStream == nullptr ||
        cam->pEvent == nullptr) {
        FreeRecord(cam);
        *piStatus = U3V_CAM_API_STS_NO_MEMORY;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(s_listLock);
    _CAM_LIST** tail = &s_pFirst;
    while (*tail != nullptr)
        tail = &(*tail)->pNext;
    *tail = cam;
    ++s_iCount;
    return cam;
}

int32_t CamList_Delete(uint64_t hCam)
{
    // Unlinked under the lock, freed outside it: freeing joins the camera's threads, which
    // search the list themselves.
    _CAM_LIST* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_listLock);
        RecordList_Delete(
            s_pFirst, s_iCount, [hCam](_CAM_LIST* cam) { return cam->hCam == hCam; },
            [&found](_CAM_LIST* cam) { found = cam; });
    }
    if (found == nullptr)
        return 0;
    FreeRecord(found);
    return 1;
}

void CamList_AllDelete()
{
    _CAM_LIST* first;
    int32_t count;
    {
        std::lock_guard<std::mutex> lock(s_listLock);
        first = s_pFirst;
        count = s_iCount;
        s_pFirst = nullptr;
        s_iCount = 0;
    }
    RecordList_AllDelete(first, count, FreeRecord);
}
