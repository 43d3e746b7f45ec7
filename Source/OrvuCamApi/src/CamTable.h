// The camera table: public camera index (0..63) -> kind and position in the camera library's
// latest enumeration. Sys_GetNumOfCameras fills it; Cam_Open and the information functions
// read it.
#pragma once

#include <cstdint>

#include "OrvuCamApi.h"

namespace Orvu {

constexpr uint32_t kMaxCameras = 64;

struct _CAM_TABLE_ENTRY {
    CAM_TYPE eCamType;   // 0: empty
    int32_t iLowerIndex; // 0-based position in the camera library's enumeration, -1: empty
};

// All entries empty.
void ResetCamTable();
// Entries 0..n-1 describe USB3 Vision cameras 0..n-1 (n at most kMaxCameras).
void FillCamTable(uint32_t n);
// 0 when the index names a filled entry, else 0xFFFFFFFF.
uint32_t CheckCameraIndex(uint32_t uiCamIdx);
// The entry of an index (an empty one for an index of 64 or more).
_CAM_TABLE_ENTRY GetCamTableEntry(uint32_t uiCamIdx);

}  // namespace Orvu
