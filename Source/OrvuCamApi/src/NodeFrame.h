// The frame of the Nd_ functions on top of ApiCall: the initialised and camera handle tests,
// the forward with the node handle as NodeHandles checked it (0 for a handle it does not
// know), and the status conversion that keeps the GenICam error of a 258. The camera handle
// is only tested: the camera library works on the node handle alone.
#pragma once

#include "CamApiFrame.h"
#include "NodeHandles.h"

namespace Orvu {

inline unsigned long long Hex(uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

// Exit line without outputs.
struct NoOutputs {
    void operator()(ApiCall&) const {}
};

// forward() calls the camera library and answers its status; outputs(call) sets the exit
// line's outputs, on success only.
template <class Forward, class Outputs = NoOutputs>
CAM_API_STATUS RunNodeCall(ApiCall& call, CAM_HANDLE hCam, Forward forward, Outputs outputs = Outputs())
{
    return call.Run([&] {
        if (call.Initialised() && call.Camera(hCam) && call.Lower(forward(), true) == CAM_API_STS_SUCCESS &&
            g_bUniLogInit)
            outputs(call);
    });
}

// Entry line of most node functions: both handles.
inline void EnterNode(ApiCall& call, CAM_HANDLE hCam, CAM_NODE_HANDLE hNode)
{
    if (g_bUniLogInit)  // spares the variadic call on the reads of a feature loop
        call.Enter(", hCam=0x%llX, hNode=0x%llX", Hex(hCam), Hex(hNode));
}

// The common shape: entry line with both handles, forward(checked node handle), exit line.
template <class Forward, class Outputs = NoOutputs>
CAM_API_STATUS NodeCall(const char* function, CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, Forward forward,
                        Outputs outputs = Outputs())
{
    ApiCall call(function);
    EnterNode(call, hCam, hNode);
    return RunNodeCall(
        call, hCam, [&] { return forward(NodeHandles::Checked(hNode)); }, outputs);
}

}  // namespace Orvu
