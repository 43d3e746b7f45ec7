// What differs between the log module instances of the three stack libraries: names, status
// codes and header texts. Each library builds its LogModule from one of these.
#pragma once

#include <cstdint>

namespace orvu {

struct LogNames {
    const char* key;              // configuration key word and log file prefix
    const char* version;          // library version printed in the dump header
    const char* versionLine;      // dump header, first line (printf format taking `version`)
    const char* startTimeLine;    // dump header, start line (format taking a ctime text)
    const char* nowTimeLine;      // dump header, now line (format taking a ctime text)
    uint32_t statusInvalidParameter;
    uint32_t statusNoMemory;      // also: too little free disk space
    uint64_t minFreeKiB;          // file writes are refused below this much free space
};

extern const LogNames kTransportLogNames;  // libOrvuU3vApi2:   key OrvuU3vApi2
extern const LogNames kCameraLogNames;     // libOrvuU3vCamApi: key OrvuU3vCamApi
extern const LogNames kCameraApiLogNames;  // libOrvuCamApi:    key OrvuCamApi

}  // namespace orvu
