/*
 * Keeps the node handles this library handed out, one set per camera, shared by every thread under
 * one reader-writer lock, with a counter that each forget raises. Checked answers a thread's
 * repeated handle from its thread-local cache while that counter is unchanged, and otherwise scans
 * the map. Keep refuses a node when the counter has moved since the caller's lookup began.
 */
#include "NodeHandles.h"

#include <mutex>

#include "OrvuCamApi.h"

namespace Orvu {

std::shared_mutex NodeHandles::s_lock;
std::unordered_map<uint64_t, std::unordered_set<uint64_t>> NodeHandles::s_nodesOfCamera;
std::atomic<uint64_t> NodeHandles::s_forgets{0};

namespace {

// The last handle this thread found, and the forget count it was found at: while no camera
// has been forgotten since, it names the same live node. Feature reads hit it on every call.
struct LastFound {
    uint64_t hNode = 0;
    uint64_t hCam = 0;
    uint64_t forgets = 0;
};
thread_local LastFound t_lastFound __attribute__((tls_model("initial-exec")));

}  // namespace

uint64_t NodeHandles::Checked(uint64_t hNode, uint64_t* phCam)
{
    if (hNode == 0)
        return 0;
    LastFound& last = t_lastFound;
    const uint64_t forgets = s_forgets.load(std::memory_order_acquire);
    // A forget since the cache was stamped makes it stale, and the map is scanned again.
    if (hNode == last.hNode && forgets == last.forgets) {
        if (phCam != nullptr)
            *phCam = last.hCam;
        return hNode;
    }
    std::shared_lock<std::shared_mutex> lock(s_lock);
    for (const auto& camera : s_nodesOfCamera) {
        if (camera.second.count(hNode) != 0) {
            // The counter is read under the shared lock, where no forget can run, so the stamp
            // matches the map just scanned.
            last = {hNode, camera.first, s_forgets.load(std::memory_order_relaxed)};
            if (phCam != nullptr)
                *phCam = camera.first;
            return hNode;
        }
    }
    return 0;
}

bool NodeHandles::Keep(uint64_t epoch, uint64_t hCam, uint64_t hNode)
{
    std::unique_lock<std::shared_mutex> lock(s_lock);
    if (s_forgets.load(std::memory_order_relaxed) != epoch)
        return false;
    s_nodesOfCamera[hCam].insert(hNode);
    return true;
}

void NodeHandles::CameraEnded(uint64_t hCam, uint32_t ucStatus)
{
    // On BUSY the camera lives on, so its nodes stay valid.
    if (ucStatus == CAM_API_STS_BUSY)
        return;
    std::unique_lock<std::shared_mutex> lock(s_lock);
    s_nodesOfCamera.erase(hCam);
    s_forgets.fetch_add(1, std::memory_order_release);
}

void NodeHandles::ForgetAll()
{
    std::unique_lock<std::shared_mutex> lock(s_lock);
    s_nodesOfCamera.clear();
    s_forgets.fetch_add(1, std::memory_order_release);
}

}  // namespace Orvu
