// Symbolic names of the camera API's status codes, for the viewer's error lines.
#pragma once

#include "OrvuCamApi.h"

// The name of a status ("UNKNOWN" for a value the camera API does not define).
const char* StatusName(Orvu::CAM_API_STATUS status);
