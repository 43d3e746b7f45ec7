/*
 * Locks the camera's node map for the holder's lifetime and unlocks only a lock it took.
 */
#include "NodeMapHold.h"

#include "CamLibLoader.h"

namespace Orvu {

NodeMapHold::NodeMapHold(CAM_HANDLE hCam)
    : m_hCam(hCam), m_bHeld(_Uc_Nd_LockNodeMap(hCam) == CAM_API_STS_SUCCESS)
{
}

NodeMapHold::~NodeMapHold()
{
    if (m_bHeld)
        _Uc_Nd_UnlockNodeMap(m_hCam);
}

}  // namespace Orvu
