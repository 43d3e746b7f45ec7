// The last GenICam exception that the calling thread caught in the library;
// UC_Misc_GetLastGenICamError hands out its texts to that thread.
#pragma once

#include <cstdint>

#include "GenApi/GenICam.h"
#include "U3vCamApiStatus.h"

void SetLastGenICamError(const GenICam::GenericException& e);

// Runs op (which answers a status) so that no exception leaves it: a GenICam exception
// is kept as the last GenICam error and answers 258, any other one answers otherStatus.
template <class Op>
uint32_t CatchGenICam(Op op, uint32_t otherStatus = U3V_CAM_API_STS_UNSUCCESSFUL)
{
    try {
        return op();
    } catch (const GenICam::GenericException& e) {
        SetLastGenICamError(e);
        return U3V_CAM_API_STS_GENICAM_ERR;
    } catch (...) {
        return otherStatus;
    }
}
