// The node handles this library handed out, kept per open camera.
//
// The camera library casts a node handle straight to its node object, so the handle of a
// closed camera's node, or one a caller made up, would be followed into freed or foreign
// memory. A handle goes down only when Nd_GetNode, Nd_GetFeatureByIndex or
// Nd_GetEnumEntryByIndex answered it for a camera that is still open; any other goes down
// as 0, which the camera library refuses with its invalid-node status in its own order of
// checks. The handle's memory is never read here. A node of any open camera is accepted,
// whichever camera handle stands beside it.
//
// The close, reset and terminate paths forget a camera's nodes once the camera library has
// ended the camera (CameraEnded, ForgetAll). A lookup that a forget overlaps runs again, so
// a node of an ended camera is never kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

namespace Orvu {

class NodeHandles {
public:
    // hNode when it names a node of an open camera, else 0; *phCam (when given) gets that camera.
    static uint64_t Checked(uint64_t hNode, uint64_t* phCam = nullptr);

    // Runs lookup(out), a camera library call that answers in *out a node of camera hCam,
    // keeps that node and hands it to *phNode. `out` is the library's own variable (null when
    // phNode is), so nothing the caller left in *phNode is ever kept.
    template <class Lookup>
    static uint32_t HandOut(uint64_t hCam, uint64_t* phNode, Lookup lookup);
    // Runs lookup(parent, out) with the checked hParent, a camera library call that answers
    // a node of the same node map, and keeps that node with the parent's camera.
    template <class Lookup>
    static uint32_t HandOutChild(uint64_t hParent, uint64_t* phNode, Lookup lookup);

    // After the camera library's close or reset of hCam: it frees the camera's node map on
    // every answer but BUSY, which it gives from one of the camera's own callbacks.
    static void CameraEnded(uint64_t hCam, uint32_t ucStatus);
    // Sys_Terminate: every camera is closed.
    static void ForgetAll();

private:
    // Both: the owner is hCam, or with a parent the parent's camera.
    template <class Lookup>
    static uint32_t HandOutOf(uint64_t hCam, uint64_t hParent, uint64_t* phNode, Lookup lookup);
    // Keeps hNode with hCam unless a camera was forgotten since `epoch`.
    static bool Keep(uint64_t epoch, uint64_t hCam, uint64_t hNode);

    static std::shared_mutex s_lock;
    static std::unordered_map<uint64_t, std::unordered_set<uint64_t>> s_nodesOfCamera;
    static std::atomic<uint64_t> s_forgets;
};

template <class Lookup>
uint32_t NodeHandles::HandOut(uint64_t hCam, uint64_t* phNode, Lookup lookup)
{
    return HandOutOf(hCam, 0, phNode, [&](uint64_t, uint64_t* out) { return lookup(out); });
}

template <class Lookup>
uint32_t NodeHandles::HandOutChild(uint64_t hParent, uint64_t* phNode, Lookup lookup)
{
    return HandOutOf(0, hParent, phNode, lookup);
}

template <class Lookup>
uint32_t NodeHandles::HandOutOf(uint64_t hCam, uint64_t hParent, uint64_t* phNode, Lookup lookup)
{
    for (;;) {
        const uint64_t epoch = s_forgets.load(std::memory_order_acquire);
        uint64_t owner = hCam;
        const uint64_t parent = hParent != 0 ? Checked(hParent, &owner) : 0;
        uint64_t found = 0;
        const uint32_t status = lookup(parent, phNode != nullptr ? &found : nullptr);
        if (status != 0)
            return status;
        // A camera forgotten meanwhile may have taken the node with it: look again.
        if (found != 0 && !Keep(epoch, owner, found))
            continue;
        *phNode = found;
        return status;
    }
}

}  // namespace Orvu
