// One-call feature functions of the camera API (GetCam*, SetCam*, ExecuteCam*). Included by
// OrvuCamApi.h; not meant to be included on its own.
#ifndef ORVU_CAM_FEATURE_H
#define ORVU_CAM_FEATURE_H

#include "OrvuCamApi.h"

namespace Orvu {

// ===========================================================================================
// Stream and event transfer sizes
// ===========================================================================================

extern "C" {
// Bytes of one image as the camera sends it now.
CAMAPI_EXPORT CAM_API_STATUS GetCamStreamPayloadSize(CAM_HANDLE hCam, uint32_t* puiPayloadSize);
// Whether the camera is streaming images.
CAMAPI_EXPORT CAM_API_STATUS GetCamStreamEnable(CAM_HANDLE hCam, bool* pbEnable);
}
// The longest event packet the camera sends (a C++ name, unlike the other feature functions).
CAMAPI_EXPORT CAM_API_STATUS GetCamEventTransferSize(CAM_HANDLE hCam, uint32_t* puiTransferSize);

}  // namespace Orvu

#endif
