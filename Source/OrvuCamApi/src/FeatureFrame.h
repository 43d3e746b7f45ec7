// The frame every feature function (GetCam*, SetCam*, ExecuteCam*) shares, on top of the call
// frame of the other families: entry line with the camera handle and the inputs, handle 0 ->
// CAM_API_STS_INVALID_CAMERA_HANDLE, null out-pointer -> CAM_API_STS_INVALID_PARAMETER, the
// camera type that picks the path, outputs stored only on success, exit line with them.
// There is no initialised test: before Sys_Initialize no handle is known.
//
//   CAM_API_STATUS GetCamGamma(CAM_HANDLE hCam, double* pdGamma)
//   {
//       return FeatureGet("GetCamGamma", hCam, {}, Out("pdGamma", pdGamma),
//                         [&](const FeatureCam& cam, double& v) { return FloatGet(cam, kGamma, v); });
//   }
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "CamApiFrame.h"
#include "NodeMapHold.h"

namespace Orvu {

// One open camera as a feature function sees it: its handle and its type.
struct FeatureCam {
    CAM_HANDLE h;
    CAM_TYPE type;
};

// The camera type that picks a feature function's path. No camera of this system has the
// second kind (CAM_TYPE_GEV); tests reach those branches by setting this lookup.
using FeatureCamTypeLookup = CAM_TYPE (*)(CAM_HANDLE hCam);
extern FeatureCamTypeLookup g_featureCamTypeSeam;  // null: GetCamTypeFromCamHandle
CAM_TYPE FeatureCamType(CAM_HANDLE hCam);

// One traced value: "%d" for integers, Booleans and enumerations, "%15.9f" for doubles.
struct TraceValue {
    const char* name;
    bool isDouble;
    int i;
    double d;
    TraceValue() : name(""), isDouble(false), i(0), d(0) {}
    TraceValue(const char* n, uint32_t v) : name(n), isDouble(false), i(static_cast<int>(v)), d(0) {}
    TraceValue(const char* n, int32_t v) : name(n), isDouble(false), i(v), d(0) {}
    TraceValue(const char* n, bool v) : name(n), isDouble(false), i(v ? 1 : 0), d(0) {}
    TraceValue(const char* n, double v) : name(n), isDouble(true), i(0), d(v) {}
};

// An out-parameter: its traced name and the caller's pointer.
template <class T>
struct OutArg {
    const char* name;
    T* ptr;
};
template <class T>
OutArg<T> Out(const char* name, T* ptr)
{
    return {name, ptr};
}

// Which tests a getter makes before its body: the usual handle-then-pointers, the pointers
// first (a few getters), or the pointers alone (getters that call other getters).
enum class PointerTest { AfterHandle, BeforeHandle, Only };

class FeatureCall : public ApiCall {
public:
    using ApiCall::ApiCall;
    // "ENTER: <function>, hCam=0x%llX" and ", <name>=<value>" per input.
    void EnterWith(CAM_HANDLE hCam, std::initializer_list<TraceValue> inputs);
    // ", *<name>=<value>" per output on the exit line.
    void OutputsOf(std::initializer_list<TraceValue> outputs);
    void OutputsOf(const TraceValue* outputs, size_t count);
    bool Handle(CAM_HANDLE hCam) { return hCam != 0 || Fail(CAM_API_STS_INVALID_CAMERA_HANDLE); }
    FeatureCam Cam(CAM_HANDLE hCam) const { return {hCam, FeatureCamType(hCam)}; }
};

// A getter of N values of one type; body(cam, std::array<T, N>&) answers a status.
template <class T, size_t N, class Body>
CAM_API_STATUS FeatureGetN(const char* function, CAM_HANDLE hCam, std::initializer_list<TraceValue> inputs,
                           const std::array<OutArg<T>, N>& outs, Body body,
                           PointerTest order = PointerTest::AfterHandle)
{
    FeatureCall call(function);
    call.EnterWith(hCam, inputs);
    return call.Run([&] {
        bool pointers = true;
        for (const OutArg<T>& o : outs)
            pointers = pointers && o.ptr != nullptr;
        if (order == PointerTest::BeforeHandle && !pointers)
            return static_cast<void>(call.Fail(CAM_API_STS_INVALID_PARAMETER));
        if (order != PointerTest::Only && !call.Handle(hCam))
            return;
        if (!pointers)
            return static_cast<void>(call.Fail(CAM_API_STS_INVALID_PARAMETER));
        std::array<T, N> values{};
        if (!call.Fail(body(call.Cam(hCam), values)))
            return;
        for (size_t k = 0; k < N; ++k)
            *outs[k].ptr = values[k];
        if (g_bUniLogInit) {
            std::array<TraceValue, N> traced;
            for (size_t k = 0; k < N; ++k)
                traced[k] = TraceValue(outs[k].name, values[k]);
            call.OutputsOf(traced.data(), N);
        }
    });
}

// A getter of one value; body(cam, T&).
template <class T, class Body>
CAM_API_STATUS FeatureGet(const char* function, CAM_HANDLE hCam, std::initializer_list<TraceValue> inputs,
                          OutArg<T> out, Body body, PointerTest order = PointerTest::AfterHandle)
{
    return FeatureGetN<T, 1>(function, hCam, inputs, {out},
                             [&](const FeatureCam& cam, std::array<T, 1>& v) { return body(cam, v[0]); }, order);
}

// A setter or command; body(cam). Its writes are one step of the camera's node map: a node
// that several of them change (a region's size and offset, a pixel format's coding and size,
// the nodes a block write tells by name) hears the call once, after its last write.
template <class Body>
CAM_API_STATUS FeatureSet(const char* function, CAM_HANDLE hCam, std::initializer_list<TraceValue> inputs, Body body)
{
    FeatureCall call(function);
    call.EnterWith(hCam, inputs);
    return call.Run([&] {
        if (!call.Handle(hCam))
            return;
        const NodeMapHold step(hCam);
        call.Fail(body(call.Cam(hCam)));
    });
}

}  // namespace Orvu
