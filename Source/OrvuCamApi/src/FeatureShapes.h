// The shapes that the feature functions repeat, each written once: the path by camera type,
// integer and float features (IIDC2 block or node), control modes, enumerations, commands,
// I/O line blocks, selector-then-value pairs under the camera's lock, and node-only values.
// A feature function names its block address and node and picks a shape.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "FeatureFrame.h"
#include "GenNode.h"
#include "IidcBlock.h"

namespace Orvu {

// How a feature reaches the camera, by camera type (type 2 is the second camera kind):
enum class FeaturePath {
    BlockOrNode,          // 1: type 1 the block, type 2 the node, others 7
    BlockElseNode,        // 2: type 1 the block, any other type the node
    RegisterThenNode,     // 3: type 1 the register and on any failure the node, type 2 the node, others 7
    BlockOnly,            // 4: type 1 the block, others 7
    NodeOnly,             // 5: the node whatever the type
};

template <class Register, class Node>
CAM_API_STATUS Route(FeaturePath path, const FeatureCam& cam, Register reg, Node node)
{
    const bool u3v = cam.type == CAM_TYPE_U3V, gev = cam.type == CAM_TYPE_GEV;
    switch (path) {
    case FeaturePath::BlockOrNode:
        return u3v ? reg() : gev ? node() : CAM_API_STS_INVALID_CAMERA_HANDLE;
    case FeaturePath::BlockElseNode:
        return u3v ? reg() : node();
    case FeaturePath::RegisterThenNode:
        if (u3v && reg() == CAM_API_STS_SUCCESS)
            return CAM_API_STS_SUCCESS;
        return u3v || gev ? node() : CAM_API_STS_INVALID_CAMERA_HANDLE;
    case FeaturePath::BlockOnly:
        return u3v ? reg() : CAM_API_STS_INVALID_CAMERA_HANDLE;
    case FeaturePath::NodeOnly:
        return node();
    }
    return CAM_API_STS_UNSUCCESSFUL;
}

// Whether the camera streams images now; a failed query counts as not streaming.
bool CameraStreams(const FeatureCam& cam);

// An integer feature: an IIDC2 integer block and an integer node (path 2 unless given).
struct IntFeature {
    uint32_t block;
    const char* node;
    bool stepCheck = false;    // setter refuses raw values off the block's step
    bool streamGuard = false;  // setter refuses to change the value while images flow
    FeaturePath path = FeaturePath::BlockElseNode;
};
CAM_API_STATUS IntMinMax(const FeatureCam& cam, const IntFeature& f, std::array<uint32_t, 2>& minMax);
CAM_API_STATUS IntGet(const FeatureCam& cam, const IntFeature& f, uint32_t& value);
CAM_API_STATUS IntSet(const FeatureCam& cam, const IntFeature& f, uint32_t value);

// A float feature: an IIDC2 float block and a float node (path 2).
struct FloatFeature {
    uint32_t block;
    const char* node;
    bool microseconds = false;  // raw unit the second, interface unit the microsecond
};
CAM_API_STATUS FloatMinMax(const FeatureCam& cam, const FloatFeature& f, std::array<double, 2>& minMax);
CAM_API_STATUS FloatGet(const FeatureCam& cam, const FloatFeature& f, double& value);
CAM_API_STATUS FloatSet(const FeatureCam& cam, const FloatFeature& f, double value);

// An enumeration feature: an IIDC2 enumeration block (register value = interface value) and
// an enumeration node whose entry names the table gives.
struct EnumFeature {
    uint32_t block;
    const char* node;
    GenEntries entries;
    FeaturePath path = FeaturePath::BlockOrNode;
};
CAM_API_STATUS EnumGet(const FeatureCam& cam, const EnumFeature& f, uint32_t& value);
CAM_API_STATUS EnumSet(const FeatureCam& cam, const EnumFeature& f, uint32_t value);

// A command: value written to an enumeration block on type 1, a command node on type 2.
CAM_API_STATUS Command(const FeatureCam& cam, uint32_t block, uint32_t value, const char* node);
constexpr std::chrono::milliseconds kCommandDeadline{1000};

// A node-only integer (path 5).
CAM_API_STATUS NodeIntGet(const FeatureCam& cam, const char* node, uint32_t& value);
CAM_API_STATUS NodeIntMinMax(const FeatureCam& cam, const char* node, std::array<uint32_t, 2>& minMax);
CAM_API_STATUS NodeIntSet(const FeatureCam& cam, const char* node, int32_t value);

// The lock a selector-then-value pair holds, so that another thread cannot put its selector
// between this pair's selector and value: the camera's node map lock, which every node call
// takes and which a node callback of the default kind already holds, so that such a
// callback may make a pair too. A camera without a node map has no node callbacks and
// takes a plain lock of its own instead.
class SelectorLock {
public:
    explicit SelectorLock(CAM_HANDLE hCam);
    SelectorLock(const SelectorLock&) = delete;
    SelectorLock& operator=(const SelectorLock&) = delete;

private:
    NodeMapHold m_nodeMap;
    std::unique_lock<std::mutex> m_plain;
};

// The three exported functions of an integer or float feature: GetCam<Name>MinMax,
// GetCam<Name> and SetCam<Name>, with the names their trace lines show.
#define ORVU_NUMERIC_FEATURE_FUNCTIONS(T, Shape, Name, feature, outMin, outMax, outValue, inValue)                    \
    CAM_API_STATUS GetCam##Name##MinMax(CAM_HANDLE hCam, T* outMin, T* outMax)                                         \
    {                                                                                                                  \
        return FeatureGetN<T, 2>("GetCam" #Name "MinMax", hCam, {}, {{{#outMin, outMin}, {#outMax, outMax}}},          \
                                 [](const FeatureCam& cam, std::array<T, 2>& v) { return Shape##MinMax(cam, feature, v); }); \
    }                                                                                                                  \
    CAM_API_STATUS GetCam##Name(CAM_HANDLE hCam, T* outValue)                                                          \
    {                                                                                                                  \
        return FeatureGet("GetCam" #Name, hCam, {}, Out(#outValue, outValue),                                          \
                          [](const FeatureCam& cam, T& v) { return Shape##Get(cam, feature, v); });                   \
    }                                                                                                                  \
    CAM_API_STATUS SetCam##Name(CAM_HANDLE hCam, T inValue)                                                            \
    {                                                                                                                  \
        return FeatureSet("SetCam" #Name, hCam, {{#inValue, inValue}},                                                 \
                          [&](const FeatureCam& cam) { return Shape##Set(cam, feature, inValue); });                  \
    }
#define ORVU_INT_FEATURE_FUNCTIONS(...) ORVU_NUMERIC_FEATURE_FUNCTIONS(uint32_t, Int, __VA_ARGS__)
#define ORVU_FLOAT_FEATURE_FUNCTIONS(...) ORVU_NUMERIC_FEATURE_FUNCTIONS(double, Float, __VA_ARGS__)

// Index-then-value: the index node written (range-checked), then `value` run, both under the
// camera's selector lock.
template <class Value>
CAM_API_STATUS SelectIndexThen(const FeatureCam& cam, const char* indexNode, int32_t index, Value value)
{
    SelectorLock lock(cam.h);
    const CAM_API_STATUS status = SetGenIntValue(cam.h, indexNode, index);
    return status != CAM_API_STS_SUCCESS ? status : value();
}

}  // namespace Orvu
