#include "NodeHandles.h"

#include <mutex>

#include "OrvuCamApi.h"

namespace Orvu {

std::shared_mutex NodeHandles::s_lock;
std::unordered_map<uint64_t, std::unordered_set<uint64_t>> NodeHandles::s_nodesOfCamera;
std::atomic<uint64_t> NodeHandles::s_forgets{0};

uint64_t NodeHandles::Checked(uint64_t hNode, uint64_t* phCam)
{
    std::shared_lock<std::shared_mutex> lock(s_lock);
    for (const auto& camera : s_nodesOfCamera) {
        if (camera.second.count(hNode) != 0) {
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
