#include "HandleLists.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "NodeHandles.h"

namespace Orvu {

namespace {

std::shared_mutex s_listLock;
std::vector<_CAMERA_HANDLE_INFO> g_camHandleInfoVector;
std::vector<_STREAM_HANDLE_INFO> g_strmHandleInfoVector;
std::vector<_EVENT_HANDLE_INFO> g_evtHandleInfoVector;

// A signal held by a lower library for a camera, stream or event channel (KeepSignalHold).
struct SignalHoldRecord {
    CAM_HANDLE hCam;
    uint64_t hHolder;       // 0: the camera alone
    std::string eventName;  // an activated event of event channel hHolder
    CAM_SIGNAL_HANDLE hSignal;
};
std::vector<SignalHoldRecord> g_signalHolds;

// Counts the changes of the lists. A thread's last camera lookup stands while the count is
// unchanged, so the camera test of every call (node reads of feature functions in a loop)
// takes no lock.
std::atomic<uint64_t> s_changes{0};

// The writers' lock; the count moves before the lock is released.
struct ListWrite {
    std::unique_lock<std::shared_mutex> lock{s_listLock};
    ~ListWrite() { s_changes.fetch_add(1, std::memory_order_release); }
};

// The signals of erased holds, released after the lists' lock is given back (declare it before
// the ListWrite).
struct Released {
    std::vector<CAM_SIGNAL_HANDLE> signals;
    ~Released()
    {
        for (CAM_SIGNAL_HANDLE hSignal : signals)
            ReleaseSignal(hSignal);
    }
};

// Moves the holds that `erased` selects into `released`. Caller holds the write lock.
template <class Pred>
void EraseHolds(Released& released, Pred erased)
{
    auto kept = std::stable_partition(g_signalHolds.begin(), g_signalHolds.end(),
                                      [&](const SignalHoldRecord& r) { return !erased(r); });
    for (auto it = kept; it != g_signalHolds.end(); ++it)
        released.signals.push_back(it->hSignal);
    g_signalHolds.erase(kept, g_signalHolds.end());
}

// A camera's records, and the records and holds of its streams and event channels. Caller
// holds the write lock.
void EraseCameraLocked(Released& released, CAM_HANDLE hCam)
{
    auto ofCamera = [&](const auto& r) { return r.hCam == hCam; };
    auto& cams = g_camHandleInfoVector;
    cams.erase(std::remove_if(cams.begin(), cams.end(), ofCamera), cams.end());
    auto& strms = g_strmHandleInfoVector;
    strms.erase(std::remove_if(strms.begin(), strms.end(), ofCamera), strms.end());
    auto& evts = g_evtHandleInfoVector;
    evts.erase(std::remove_if(evts.begin(), evts.end(), ofCamera), evts.end());
    EraseHolds(released, ofCamera);
}

struct LastCamera {
    CAM_HANDLE hCam = 0;
    uint64_t changes = 0;
    _CAMERA_HANDLE_INFO info{};  // constant-initialised: no guarded TLS wrapper, no __tls_get_addr
};
// Static TLS: a lookup of the general model would cost a call on every read.
thread_local LastCamera t_lastCamera __attribute__((tls_model("initial-exec")));

CAM_HANDLE HandleOf(const _CAMERA_HANDLE_INFO& info) { return info.hCam; }
CAM_STRM_HANDLE HandleOf(const _STREAM_HANDLE_INFO& info) { return info.hStrm; }
CAM_EVENT_HANDLE HandleOf(const _EVENT_HANDLE_INFO& info) { return info.hEvt; }

template <class Record>
void Replace(std::vector<Record>& list, const Record& info)
{
    Released released;
    ListWrite write;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Record& r) { return HandleOf(r) == HandleOf(info); }),
               list.end());
    EraseHolds(released, [&](const SignalHoldRecord& r) { return r.hHolder == HandleOf(info); });
    list.push_back(info);
}

template <class Record>
int EraseFirst(std::vector<Record>& list, uint64_t handle)
{
    if (handle == 0)
        return 0;
    Released released;
    ListWrite write;
    auto it = std::find_if(list.begin(), list.end(), [&](const Record& r) { return HandleOf(r) == handle; });
    if (it == list.end())
        return 0;
    list.erase(it);
    EraseHolds(released, [&](const SignalHoldRecord& r) { return r.hHolder == handle; });
    return 1;
}

template <class Record>
CAM_API_STATUS Lookup(const std::vector<Record>& list, uint64_t handle, CAM_TYPE* peType, CAM_HANDLE* phCam,
                      CAM_API_STATUS unknown)
{
    if (peType != nullptr)
        *peType = CAM_TYPE_NONE;
    if (handle == 0)
        return unknown;
    std::shared_lock<std::shared_mutex> lock(s_listLock);
    for (const Record& r : list) {
        if (HandleOf(r) == handle) {
            if (peType != nullptr)
                *peType = r.eCamType;
            if (phCam != nullptr)
                *phCam = r.hCam;
            return CAM_API_STS_SUCCESS;
        }
    }
    return unknown;
}

}  // namespace

void PushBackCamList(const _CAMERA_HANDLE_INFO& info)
{
    Released released;
    ListWrite write;
    EraseCameraLocked(released, info.hCam);
    g_camHandleInfoVector.push_back(info);
}

void PushBackStrmList(const _STREAM_HANDLE_INFO& info) { Replace(g_strmHandleInfoVector, info); }
void PushBackEvtList(const _EVENT_HANDLE_INFO& info) { Replace(g_evtHandleInfoVector, info); }

int EraseCamList(CAM_HANDLE hCam) { return EraseFirst(g_camHandleInfoVector, hCam); }
int EraseStrmList(CAM_STRM_HANDLE hStrm) { return EraseFirst(g_strmHandleInfoVector, hStrm); }
int EraseEvtList(CAM_EVENT_HANDLE hEvt) { return EraseFirst(g_evtHandleInfoVector, hEvt); }

void EraseCamera(CAM_HANDLE hCam)
{
    if (hCam == 0)
        return;
    Released released;
    ListWrite write;
    EraseCameraLocked(released, hCam);
}

void ClearHandleLists()
{
    NodeHandles::ForgetAll();
    Released released;
    ListWrite write;
    g_camHandleInfoVector.clear();
    g_strmHandleInfoVector.clear();
    g_evtHandleInfoVector.clear();
    EraseHolds(released, [](const SignalHoldRecord&) { return true; });
}

void KeepSignalHold(CAM_HANDLE hCam, uint64_t hHolder, const char* eventName, SignalHold& hold)
{
    // The lower library holds it already: should the push fail, the record stays allocated.
    const CAM_SIGNAL_HANDLE hSignal = hold.Pass();
    if (hSignal == 0)
        return;
    ListWrite write;
    g_signalHolds.push_back({hCam, hHolder, eventName != nullptr ? eventName : "", hSignal});
}

void EraseEvtActivation(CAM_EVENT_HANDLE hEvt, const char* eventName)
{
    if (hEvt == 0 || eventName == nullptr)
        return;
    Released released;
    ListWrite write;
    EraseHolds(released, [&](const SignalHoldRecord& r) { return r.hHolder == hEvt && r.eventName == eventName; });
}

CAM_API_STATUS GetInfoFromStrmHandle(CAM_STRM_HANDLE hStrm, CAM_TYPE* peType, CAM_HANDLE* phCam)
{
    return Lookup(g_strmHandleInfoVector, hStrm, peType, phCam, CAM_API_STS_INVALID_STREAM_HANDLE);
}

CAM_API_STATUS GetInfoFromEvtHandle(CAM_EVENT_HANDLE hEvt, CAM_TYPE* peType, CAM_HANDLE* phCam)
{
    return Lookup(g_evtHandleInfoVector, hEvt, peType, phCam, CAM_API_STS_INVALID_EVENT_HANDLE);
}

bool FindCamera(CAM_HANDLE hCam, _CAMERA_HANDLE_INFO* info)
{
    if (hCam == 0)
        return false;
    LastCamera& last = t_lastCamera;
    if (last.hCam == hCam && last.changes == s_changes.load(std::memory_order_acquire)) {
        *info = last.info;
        return true;
    }
    std::shared_lock<std::shared_mutex> lock(s_listLock);
    for (const _CAMERA_HANDLE_INFO& r : g_camHandleInfoVector) {
        if (r.hCam == hCam) {
            *info = r;
            last = {hCam, s_changes.load(std::memory_order_relaxed), r};
            return true;
        }
    }
    return false;
}

uint32_t GetDefaultMaxPacketSizeFromHandle(CAM_HANDLE hCam)
{
    _CAMERA_HANDLE_INFO info{};
    if (!FindCamera(hCam, &info))
        info.eCamType = CAM_TYPE_NONE;
    if (info.uiMaxPacketSize >= 512 && info.uiMaxPacketSize <= 0x200000)
        return info.uiMaxPacketSize;
    return info.eCamType == CAM_TYPE_U3V ? 0x10000 : 1500;
}

CAM_API_STATUS GetCamTypeFromCamHandle(CAM_HANDLE hCam, CAM_TYPE* peType)
{
    if (peType == nullptr)
        return CAM_API_STS_INVALID_PARAMETER;
    *peType = CAM_TYPE_NONE;
    _CAMERA_HANDLE_INFO info;
    if (!FindCamera(hCam, &info))
        return CAM_API_STS_INVALID_CAMERA_HANDLE;
    *peType = info.eCamType;
    return CAM_API_STS_SUCCESS;
}

CAM_API_STATUS GetCamIndexFromCamHandle(CAM_HANDLE hCam, uint32_t* puiCamIdx)
{
    if (puiCamIdx == nullptr)
        return CAM_API_STS_INVALID_PARAMETER;
    _CAMERA_HANDLE_INFO info;
    if (!FindCamera(hCam, &info))
        return CAM_API_STS_INVALID_CAMERA_HANDLE;
    *puiCamIdx = info.uiCamIdx;
    return CAM_API_STS_SUCCESS;
}

}  // namespace Orvu
