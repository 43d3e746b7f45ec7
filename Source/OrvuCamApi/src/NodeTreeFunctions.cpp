// Node lookup, category walk, attributes and texts: each forwards to the camera library's
// node entry point through the node frame.
#include "NodeFrame.h"

namespace Orvu {

CAM_API_STATUS Nd_GetNode(CAM_HANDLE hCam, const char* pszName, CAM_NODE_HANDLE* phNode)
{
    ApiCall call("Nd_GetNode");
    if (pszName != nullptr)
        call.Enter(", hCam=0x%llX, pszName=%s", Hex(hCam), pszName);
    else
        call.Enter(", hCam=0x%llX, pszName=NULL", Hex(hCam));
    // RunNodeCall is used directly because the entry line names pszName instead of a node handle.
    return RunNodeCall(
        call, hCam,
        [&] {
            // HandOut registers the found node under hCam before it writes *phNode; a null phNode
            // passes a null result pointer down.
            return NodeHandles::HandOut(hCam, phNode,
                                        [&](uint64_t* out) { return _Uc_Nd_GetNode(hCam, pszName, out); });
        },
        [&](ApiCall& call) { call.Outputs(", *phNode=0x%llX", Hex(*phNode)); });
}

CAM_API_STATUS Nd_GetType(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, OC_NODE_TYPE* peType)
{
    return NodeCall("Nd_GetType", hCam, hNode, [&](uint64_t node) {
        // The result is written through an int32_t pointer into the caller's 32-bit enum.
        return _Uc_Nd_GetType(node, reinterpret_cast<int32_t*>(peType));
    });
}

CAM_API_STATUS Nd_GetNumOfFeatures(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, uint32_t* puiNum)
{
    return NodeCall("Nd_GetNumOfFeatures", hCam, hNode, [&](uint64_t node) {
        // The count arrives through an int32_t pointer into the caller's uint32_t.
        return _Uc_Nd_GetNumOfFeatures(node, reinterpret_cast<int32_t*>(puiNum));
    });
}

// The camera library counts features from 1; a feature belongs to its category's camera.
CAM_API_STATUS Nd_GetFeatureByIndex(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, uint32_t uiIndex,
                                    CAM_NODE_HANDLE* phFeature)
{
    ApiCall call("Nd_GetFeatureByIndex");
    EnterNode(call, hCam, hNode);
    // HandOutChild checks hNode and keeps the feature with the camera that owns hNode, which may
    // differ from hCam.
    return RunNodeCall(call, hCam, [&] {
        return NodeHandles::HandOutChild(hNode, phFeature, [&](uint64_t node, uint64_t* out) {
            // A uiIndex of 0 asks the library for feature 1, and a uiIndex of 4 for feature 5.
            return _Uc_Nd_GetFeatureByIndex(node, static_cast<int32_t>(uiIndex + 1), out);
        });
    });
}

// No size argument: the caller's buffer holds 64 bytes, and the size needed for a null
// buffer is dropped.
CAM_API_STATUS Nd_GetName(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf)
{
    // No exit outputs: the name written into pszBuf is not traced.
    return NodeCall("Nd_GetName", hCam, hNode, [&](uint64_t node) {
        uint32_t size = 64;
        return _Uc_Nd_GetName(node, pszBuf, &size);
    });
}

CAM_API_STATUS Nd_GetAccessMode(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, OC_NODE_ACCESS_MODE* peAccessMode)
{
    return NodeCall("Nd_GetAccessMode", hCam, hNode, [&](uint64_t node) {
        // Access mode, visibility, caching mode and representation all write through int32_t
        // pointers into 32-bit enums.
        return _Uc_Nd_GetAccessMode(node, reinterpret_cast<int32_t*>(peAccessMode));
    });
}

CAM_API_STATUS Nd_GetVisibility(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, OC_NODE_VISIBILITY* peVisibility)
{
    return NodeCall("Nd_GetVisibility", hCam, hNode, [&](uint64_t node) {
        return _Uc_Nd_GetVisibility(node, reinterpret_cast<int32_t*>(peVisibility));
    });
}

CAM_API_STATUS Nd_GetCachingMode(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, OC_NODE_CACHING_MODE* peCachingMode)
{
    return NodeCall("Nd_GetCachingMode", hCam, hNode, [&](uint64_t node) {
        return _Uc_Nd_GetCachingMode(node, reinterpret_cast<int32_t*>(peCachingMode));
    });
}

CAM_API_STATUS Nd_GetDescription(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf, uint32_t* puiSize)
{
    // pszBuf and puiSize go down unchanged, so any size-query or too-small answer is the
    // library's, and no exit outputs are traced.
    return NodeCall("Nd_GetDescription", hCam, hNode,
                    [&](uint64_t node) { return _Uc_Nd_GetDescription(node, pszBuf, puiSize); });
}

CAM_API_STATUS Nd_GetToolTip(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf, uint32_t* puiSize)
{
    // Passed the same way as the description, with no exit outputs.
    return NodeCall("Nd_GetToolTip", hCam, hNode,
                    [&](uint64_t node) { return _Uc_Nd_GetToolTip(node, pszBuf, puiSize); });
}

CAM_API_STATUS Nd_GetRepresentation(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode,
                                    OC_NODE_REPRESENTATION* peRepresentation)
{
    return NodeCall("Nd_GetRepresentation", hCam, hNode, [&](uint64_t node) {
        return _Uc_Nd_GetRepresentation(node, reinterpret_cast<int32_t*>(peRepresentation));
    });
}

CAM_API_STATUS Nd_GetUnit(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf, uint32_t* puiSize)
{
    // Passed the same way as the description.
    return NodeCall("Nd_GetUnit", hCam, hNode,
                    [&](uint64_t node) { return _Uc_Nd_GetUnit(node, pszBuf, puiSize); });
}

}  // namespace Orvu
