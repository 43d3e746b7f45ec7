// Export marker and the fixed-width names used by every entry point of the library.
#pragma once

#include <cstdint>

#define UC_EXPORT __attribute__((visibility("default")))

// Status of every UC_ entry point (U3V_CAM_API_STS_*).
typedef uint32_t U3V_CAM_API_STATUS;
