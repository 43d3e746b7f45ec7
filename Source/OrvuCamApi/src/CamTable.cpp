/*
 * Holds the camera table behind one mutex: a reset empties every entry, a fill marks the first n
 * entries as USB3 Vision cameras with the same lower index, and each lookup copies one entry under
 * the lock.
 */
#include "CamTable.h"

#include <mutex>

namespace Orvu {

namespace {

std::mutex s_tableLock;  // an enumeration may rewrite the table while another thread opens
_CAM_TABLE_ENTRY g_camInfo[kMaxCameras];

constexpr _CAM_TABLE_ENTRY kEmpty = {CAM_TYPE_NONE, -1};

}  // namespace

void ResetCamTable()
{
    std::lock_guard<std::mutex> lock(s_tableLock);
    for (_CAM_TABLE_ENTRY& entry : g_camInfo)
        entry = kEmpty;
}

void FillCamTable(uint32_t n)
{
    std::lock_guard<std::mutex> lock(s_tableLock);
    for (uint32_t i = 0; i < kMaxCameras; ++i)
        g_camInfo[i] = i < n ? _CAM_TABLE_ENTRY{CAM_TYPE_U3V, static_cast<int32_t>(i)} : kEmpty;
}

_CAM_TABLE_ENTRY GetCamTableEntry(uint32_t uiCamIdx)
{
    // Checked before locking, so an out-of-range index never reads the array.
    if (uiCamIdx >= kMaxCameras)
        return kEmpty;
    std::lock_guard<std::mutex> lock(s_tableLock);
    return g_camInfo[uiCamIdx];
}

uint32_t CheckCameraIndex(uint32_t uiCamIdx)
{
    _CAM_TABLE_ENTRY entry = GetCamTableEntry(uiCamIdx);
    // Both fields must be filled; kEmpty fails on both.
    return entry.iLowerIndex >= 0 && entry.eCamType != CAM_TYPE_NONE ? 0 : 0xFFFFFFFFu;
}

}  // namespace Orvu
