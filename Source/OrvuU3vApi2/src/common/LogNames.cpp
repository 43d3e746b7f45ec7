/*
 * Defines the three LogNames instances. Each pairs a library's key and version with its
 * dump-header formats and status codes, and all share one free-space floor.
 */
#include "LogNames.h"

namespace orvu {

constexpr uint64_t kMinFreeKiB = 204800;  // 200 MiB

const LogNames kTransportLogNames = {
    "OrvuU3vApi2", "1.0.1", "OrvuU3vApi2 Ver.: %s\n",
    "Start time      : %s", "Now   time      : %s\n", 8, 10, kMinFreeKiB};

const LogNames kCameraLogNames = {
    "OrvuU3vCamApi", "1.1.0", "OrvuU3vCamApi Ver.: %s\n",
    "Start time        : %s", "Now   time        : %s\n", 13, 15, kMinFreeKiB};

const LogNames kCameraApiLogNames = {
    "OrvuCamApi", "1.1.0", "OrvuCamApi Ver.: %s\n",
    "Start time     : %s", "Now   time     : %s\n", 13, 15, kMinFreeKiB};

}  // namespace orvu
