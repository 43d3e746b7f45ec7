// The register port's failure when the camera no longer answers (every attempt timed out,
// the camera is gone or closed): a time-out to GenApi, so that a feature bag's load ends
// there instead of waiting out the same time-out for every later feature, and the
// library's status of the access for the caller.
#pragma once

#include <cstdint>

#include "GenApi/GCException.h"

class CameraLostException : public GenICam::TimeoutException {
public:
    CameraLostException(uint32_t status, const char* description, const char* sourceFileName,
                        unsigned int sourceLine)
        : GenICam::TimeoutException(description, sourceFileName, sourceLine), m_status(status)
    {
    }
    uint32_t Status() const { return m_status; }

private:
    uint32_t m_status;
};
