/*
 * Each integer, float, enumeration and command shape sends one feature access through Route, to an
 * IIDC2 block call or a GenICam node call chosen by camera type. Integer shapes read into int32_t
 * and hand back its bits as uint32_t. The float shapes always take BlockElseNode, whatever the
 * feature. The node-only helpers skip Route. SelectorLock picks between the node map lock and a
 * hashed per-handle mutex.
 */
#include "FeatureShapes.h"

#include <array>

#include "CamLibLoader.h"

namespace Orvu {

CAM_API_STATUS IntMinMax(const FeatureCam& cam, const IntFeature& f, std::array<uint32_t, 2>& minMax)
{
    int32_t lo = 0, hi = 0;
    const CAM_API_STATUS status = Route(
        f.path, cam, [&] { return ReadIntMinMaxUseIIDCReg(cam.h, f.block, lo, hi); },
        [&] { return GetGenIntMinMax(cam.h, f.node, lo, hi); });
    // The result is stored whatever the status. When Route calls neither path, lo and hi are still
    // 0. FeatureGetN copies to the caller only on success.
    minMax = {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)};
    return status;
}

CAM_API_STATUS IntGet(const FeatureCam& cam, const IntFeature& f, uint32_t& value)
{
    int32_t v = 0;
    const CAM_API_STATUS status = Route(
        f.path, cam, [&] { return ReadIntValueUseIIDCReg(cam.h, f.block, v); },
        [&] { return GetGenIntValue(cam.h, f.node, v); });
    // A negative node value turns into a large unsigned one, for example -1 into 0xFFFFFFFF.
    value = static_cast<uint32_t>(v);
    return status;
}

CAM_API_STATUS IntSet(const FeatureCam& cam, const IntFeature& f, uint32_t value)
{
    return Route(
        f.path, cam,
        [&]() -> CAM_API_STATUS {
            // The streaming check and stepCheck apply only on the block path. The node write below
            // runs without either.
            if (f.streamGuard && CameraStreams(cam))
                return CAM_API_STS_NOT_WRITABLE;
            return WriteIntValueUseIIDCReg(cam.h, f.block, value, f.stepCheck);
        },
        [&] { return SetGenIntValue(cam.h, f.node, static_cast<int32_t>(value)); });
}

CAM_API_STATUS FloatMinMax(const FeatureCam& cam, const FloatFeature& f, std::array<double, 2>& minMax)
{
    // The bounds are written straight into the caller's array. microseconds decides the unit
    // conversion on the block path only.
    return Route(
        FeaturePath::BlockElseNode, cam,
        [&] { return GetCamCtrlFloatValueMinMax(cam.h, f.block, minMax[0], minMax[1], f.microseconds); },
        [&] { return GetGenFloatMinMax(cam.h, f.node, minMax[0], minMax[1]); });
}

CAM_API_STATUS FloatGet(const FeatureCam& cam, const FloatFeature& f, double& value)
{
    return Route(
        FeaturePath::BlockElseNode, cam,
        [&] { return ReadFloatValueUseIIDCReg(cam.h, f.block, value, f.microseconds); },
        [&] { return GetGenFloatValue(cam.h, f.node, value); });
}

CAM_API_STATUS FloatSet(const FeatureCam& cam, const FloatFeature& f, double value)
{
    return Route(
        FeaturePath::BlockElseNode, cam,
        [&] { return WriteFloatValueUseIIDCReg(cam.h, f.block, value, f.microseconds); },
        [&] { return SetGenFloatValue(cam.h, f.node, value); });
}

CAM_API_STATUS EnumGet(const FeatureCam& cam, const EnumFeature& f, uint32_t& value)
{
    return Route(
        f.path, cam, [&] { return ReadEnumValueUseIIDCReg(cam.h, f.block, value); },
        [&] { return GetGenEnumValue(cam.h, f.node, f.entries, value); });
}

CAM_API_STATUS EnumSet(const FeatureCam& cam, const EnumFeature& f, uint32_t value)
{
    return Route(
        f.path, cam, [&] { return WriteEnumValueUseIIDCReg(cam.h, f.block, value); },
        [&] { return SetGenEnumValue(cam.h, f.node, f.entries, value); });
}

CAM_API_STATUS Command(const FeatureCam& cam, uint32_t block, uint32_t value, const char* node)
{
    // On U3V the command is a value written into an enumeration block. On GEV the node is executed
    // and may wait up to kCommandDeadline, 1000 ms.
    return Route(
        FeaturePath::BlockOrNode, cam, [&] { return WriteEnumValueUseIIDCReg(cam.h, block, value); },
        [&] { return ExecuteGenCommand(cam.h, node, kCommandDeadline); });
}

CAM_API_STATUS NodeIntGet(const FeatureCam& cam, const char* node, uint32_t& value)
{
    int32_t v = 0;
    const CAM_API_STATUS status = GetGenIntValue(cam.h, node, v);
    value = static_cast<uint32_t>(v);
    return status;
}

CAM_API_STATUS NodeIntMinMax(const FeatureCam& cam, const char* node, std::array<uint32_t, 2>& minMax)
{
    int32_t lo = 0, hi = 0;
    const CAM_API_STATUS status = GetGenIntMinMax(cam.h, node, lo, hi);
    minMax = {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)};
    return status;
}

CAM_API_STATUS NodeIntSet(const FeatureCam& cam, const char* node, int32_t value)
{
    return SetGenIntValue(cam.h, node, value);
}

SelectorLock::SelectorLock(CAM_HANDLE hCam) : m_nodeMap(hCam)
{
    // If this thread's node map hold already covers the camera, that lock serves. m_plain then
    // stays empty and unlocks nothing when destroyed.
    if (m_nodeMap.Held())
        return;
    // One plain lock per camera handle, hashed into a fixed set: two cameras may share one
    // (and then merely wait for each other), a camera never has two.
    static std::array<std::mutex, 64> locks;
    // The product wraps modulo 2^64, and shifting right by 58 keeps 6 bits. The same handle
    // therefore always lands in the same one of the 64 mutexes.
    const uint64_t bucket = (hCam * 0x9E3779B97F4A7C15ull) >> 58;  // top 6 bits: 0..63
    m_plain = std::unique_lock<std::mutex>(locks[bucket]);
}

}  // namespace Orvu
