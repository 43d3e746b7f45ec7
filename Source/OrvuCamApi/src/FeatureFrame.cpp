/*
 * The out-of-line parts of the feature call frame: looking up a camera's type and building the
 * trace text of entry and exit lines. FeatureCamType asks the replaceable g_featureCamTypeSeam
 * first and otherwise the handle lookup. EnterWith and OutputsOf build ", name=value" items with
 * AppendValues and pass them to the base call's Enter and Outputs. Both return early when
 * g_bUniLogInit is false, so no text is built while logging is off.
 */
#include "FeatureFrame.h"

#include <cstdio>
#include <string>

namespace Orvu {

FeatureCamTypeLookup g_featureCamTypeSeam = nullptr;

CAM_TYPE FeatureCamType(CAM_HANDLE hCam)
{
    if (g_featureCamTypeSeam != nullptr)
        return g_featureCamTypeSeam(hCam);
    CAM_TYPE type = CAM_TYPE_NONE;
    // The returned status is dropped. A failed lookup reaches Route as CAM_TYPE_NONE, which most
    // paths answer with CAM_API_STS_INVALID_CAMERA_HANDLE.
    GetCamTypeFromCamHandle(hCam, &type);  // an unknown handle leaves type 0
    return type;
}

namespace {

void AppendValues(std::string& text, const TraceValue* values, size_t count, const char* prefix)
{
    // snprintf truncates an item longer than 127 characters, so a very long name shortens its own
    // item instead of overrunning the buffer.
    char item[128];
    for (size_t k = 0; k < count; ++k) {
        // Doubles are printed with width 15 and nine decimals, so 1.5 appears as "
        // 1.500000000". A prefix of "*" marks outputs, giving ", *name=...".
        if (values[k].isDouble)
            snprintf(item, sizeof item, ", %s%s=%15.9f", prefix, values[k].name, values[k].d);
        else
            snprintf(item, sizeof item, ", %s%s=%d", prefix, values[k].name, values[k].i);
        text += item;
    }
}

}  // namespace

void FeatureCall::EnterWith(CAM_HANDLE hCam, std::initializer_list<TraceValue> inputs)
{
    if (!g_bUniLogInit)
        return;
    char head[64];
    snprintf(head, sizeof head, ", hCam=0x%llX", static_cast<unsigned long long>(hCam));
    std::string text(head);
    AppendValues(text, inputs.begin(), inputs.size(), "");
    // The built text is passed as an argument to "%s", so a '%' inside a traced name is never
    // taken as a format directive.
    Enter("%s", text.c_str());
}

void FeatureCall::OutputsOf(std::initializer_list<TraceValue> outputs)
{
    OutputsOf(outputs.begin(), outputs.size());
}

void FeatureCall::OutputsOf(const TraceValue* outputs, size_t count)
{
    if (!g_bUniLogInit)
        return;
    std::string text;
    AppendValues(text, outputs, count, "*");
    Outputs("%s", text.c_str());
}

}  // namespace Orvu
