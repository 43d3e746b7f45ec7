// The camera API's status names and the conversion of camera library statuses into them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "OrvuCamApi.h"
#include "StatusTrace.h"

namespace Orvu {

// Camera library status: codes of its set pass unchanged, 0xB000 (node access on a camera
// opened without GenICam) becomes CAM_API_STS_NOT_AVAILABLE, anything else 0xFFFFFFFF.
CAM_API_STATUS U3vStatusConvCamApi(uint32_t ucStatus);

// Names and exit-line levels of the API's statuses, for Uni_OutLog.
extern const orvu::StatusName kCamApiStatusNames[];
extern const size_t kCamApiStatusNameCount;

// The name of a status ("CAM_API_STS_...") or nullptr when it has none.
const char* CamApiStatusName(CAM_API_STATUS status);

}  // namespace Orvu
