#include "CamList.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "CU3vEvent.h"
#include "CU3vStream.h"
#include "CU3vXml.h"
#include "EvtBufList.h"
#include "EvtReqList.h"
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

_CAM_LIST* CamList_SearchByCamHandle(uint64_t hCam)
{
    if (hCam == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_listLock);
    for (_CAM_LIST* cam = s_pFirst; cam != nullptr; cam = cam->pNext) {
        if (cam->hCam == hCam)
            return cam;
    }
    return nullptr;
}

_CAM_LIST* CamList_SearchByStrmHandle(uint64_t hStrm)
{
    if (hStrm == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_listLock);
    for (_CAM_LIST* cam = s_pFirst; cam != nullptr; cam = cam->pNext) {
        if (cam->pStream != nullptr && cam->pStream->GetStreamHandle() == hStrm)
            return cam;
    }
    return nullptr;
}

_CAM_LIST* CamList_SearchByEvtHandle(uint64_t hEvt)
{
    if (hEvt == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_listLock);
    for (_CAM_LIST* cam = s_pFirst; cam != nullptr; cam = cam->pNext) {
        if (cam->pEvent != nullptr && cam->pEvent->GetEventHandle() == hEvt)
            return cam;
    }
    return nullptr;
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
    _CAM_LIST* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_listLock);
        for (_CAM_LIST** link = &s_pFirst; *link != nullptr; link = &(*link)->pNext) {
            if ((*link)->hCam == hCam) {
                found = *link;
                *link = found->pNext;
                if (s_iCount > 0)
                    --s_iCount;
                break;
            }
        }
    }
    if (found == nullptr)
        return 0;
    FreeRecord(found);
    return 1;
}

void CamList_AllDelete()
{
    _CAM_LIST* cam;
    {
        std::lock_guard<std::mutex> lock(s_listLock);
        cam = s_pFirst;
        s_pFirst = nullptr;
        s_iCount = 0;
    }
    while (cam != nullptr) {
        _CAM_LIST* next = cam->pNext;
        FreeRecord(cam);
        cam = next;
    }
}
