// The camera's node map held for one step of several writes: the nodes those writes change
// hear them once, when the step ends, however many of its writes touch them. A camera
// without a node map has nothing to hold and no node to tell.
#pragma once

#include "OrvuCamApi.h"

namespace Orvu {

class NodeMapHold {
public:
    explicit NodeMapHold(CAM_HANDLE hCam);
    ~NodeMapHold();
    NodeMapHold(const NodeMapHold&) = delete;
    NodeMapHold& operator=(const NodeMapHold&) = delete;

    bool Held() const { return m_bHeld; }

private:
    CAM_HANDLE m_hCam;
    bool m_bHeld;
};

}  // namespace Orvu
