// One-call feature functions of the camera API (GetCam*, SetCam*, ExecuteCam*). Included by
// OrvuCamApi.h; not meant to be included on its own.
#ifndef ORVU_CAM_FEATURE_H
#define ORVU_CAM_FEATURE_H

#include "OrvuCamApi.h"

namespace Orvu {

}  // namespace Orvu

#endif
