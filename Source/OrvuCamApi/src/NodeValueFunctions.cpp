// Node values: boolean, command, enumeration and its entries, float, integer and string.
// Each forwards to the camera library's node entry point through the node frame; getters
// hand the caller's pointer straight down, setters the caller's value.
#include "NodeFrame.h"

namespace Orvu {

namespace {

// Nd_SetEnumStrValue and Nd_SetEnumStrValue2: one rule, two names in the trace lines.
CAM_API_STATUS SetEnumStrValue(const char* function, CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf,
                               bool bVerify)
{
    // Builds its own frame because the entry line adds the text; a null text is traced as NULL
    // rather than passed to %s.
    ApiCall call(function);
    if (pszBuf != nullptr)
        call.Enter(", hCam=0x%llX, hNode=0x%llX, pszBuf=%s", Hex(hCam), Hex(hNode), pszBuf);
    else
        call.Enter(", hCam=0x%llX, hNode=0x%llX, pszBuf=NULL", Hex(hCam), Hex(hNode));
    // The node still goes through Checked, and bVerify passes down unchanged.
    return RunNodeCall(call, hCam,
                       [&] { return _Uc_Nd_SetEnumStrValue(NodeHandles::Checked(hNode), pszBuf, bVerify); });
}

// Exit outputs of the text getters; after a size query the text pointer is null.
auto TextOutputs(const char* pszBuf, const uint32_t* puiSize)
{
    // Both pointers are copied into the lambda so it outlives this helper. It runs only after a
    // successful call, so *puiSize holds what the library wrote, such as the needed size after a
    // query.
    return [=](ApiCall& call) {
        call.Outputs(", pszBuf=%s, *puiSize=%d", LogText(pszBuf), static_cast<int>(*puiSize));
    };
}

auto IntOutputs(const int64_t* pllValue)
{
    // Hex prints the 64-bit pattern, so a value of -1 appears as 0xFFFFFFFFFFFFFFFF and 10 as 0xA.
    return [=](ApiCall& call) { call.Outputs(", *pllValue=0x%llX", Hex(*pllValue)); };
}

}  // namespace

CAM_API_STATUS Nd_SetBoolValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool bValue, bool bVerify)
{
    // Built by hand, not through NodeCall, because the entry line carries bValue; the handle is
    // checked all the same.
    ApiCall call("Nd_SetBoolValue");
    // bValue is promoted to int, so the entry line shows 0 or 1.
    call.Enter(", hCam=0x%llX, hNode=0x%llX, bValue=%d", Hex(hCam), Hex(hNode), bValue);
    return RunNodeCall(call, hCam,
                       [&] { return _Uc_Nd_SetBoolValue(NodeHandles::Checked(hNode), bValue, bVerify); });
}

CAM_API_STATUS Nd_GetBoolValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool* pbValue, bool bVerify,
                               bool bIgnoreCache)
{
    // The exit line reads *pbValue only after success, so an unwritten result is never printed.
    return NodeCall(
        "Nd_GetBoolValue", hCam, hNode,
        [&](uint64_t node) { return _Uc_Nd_GetBoolValue(node, pbValue, bVerify, bIgnoreCache); },
        [&](ApiCall& call) { call.Outputs(", *pbValue=%d", *pbValue); });
}

CAM_API_STATUS Nd_CmdExecute(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool bVerify)
{
    // There is no result pointer, so the exit line has no outputs.
    return NodeCall("Nd_CmdExecute", hCam, hNode, [&](uint64_t node) { return _Uc_Nd_CmdExecute(node, bVerify); });
}

CAM_API_STATUS Nd_GetCmdIsDone(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool* pbIsDone, bool bVerify)
{
    // *pbIsDone is not traced at exit.
    return NodeCall("Nd_GetCmdIsDone", hCam, hNode,
                    [&](uint64_t node) { return _Uc_Nd_GetCmdIsDone(node, pbIsDone, bVerify); });
}

CAM_API_STATUS Nd_GetNumOfEnumEntries(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, uint32_t* puiNum)
{
    // The count arrives through an int32_t pointer into the caller's uint32_t.
    return NodeCall("Nd_GetNumOfEnumEntries", hCam, hNode, [&](uint64_t node) {
        return _Uc_Nd_GetNumOfEnumEntries(node, reinterpret_cast<int32_t*>(puiNum));
    });
}

// The entry line leaves the value out.
CAM_API_STATUS Nd_SetEnumIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t llValue, bool bVerify)
{
    // bVerify goes down as given; C++ callers get true by default.
    return NodeCall("Nd_SetEnumIntValue", hCam, hNode,
                    [&](uint64_t node) { return _Uc_Nd_SetEnumIntValue(node, llValue, bVerify); });
}

CAM_API_STATUS Nd_GetEnumIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue, bool bVerify,
                                  bool bIgnoreCache)
{
    // The exit line prints the value in hex through IntOutputs.
    return NodeCall(
        "Nd_GetEnumIntValue", hCam, hNode,
        [&](uint64_t node) { return _Uc_Nd_GetEnumIntValue(node, pllValue, bVerify, bIgnoreCache); },
        IntOutputs(pllValue));
}

CAM_API_STATUS Nd_SetEnumStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf, bool bVerify)
{
    // Delegates with its own name, which labels its trace lines.
    return SetEnumStrValue("Nd_SetEnumStrValue", hCam, hNode, pszBuf, bVerify);
}

CAM_API_STATUS Nd_SetEnumStrValue2(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf, bool bVerify)
{
    return SetEnumStrValue("Nd_SetEnumStrValue2", hCam, hNode, pszBuf, bVerify);
}

CAM_API_STATUS Nd_GetEnumStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf, uint32_t* puiSize,
                                  bool bVerify, bool bIgnoreCache)
{
    // The exit line shows the text and the size the library left in *puiSize.
    return NodeCall(
        "Nd_GetEnumStrValue", hCam, hNode,
        [&](uint64_t node) { return _Uc_Nd_GetEnumStrValue(node, pszBuf, puiSize, bVerify, bIgnoreCache); },
        TextOutputs(pszBuf, puiSize));
}

// The camera library counts entries from 1; an entry belongs to its enumeration's camera.
CAM_API_STATUS Nd_GetEnumEntryByIndex(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, uint32_t uiIndex,
                                      CAM_NODE_HANDLE* phEntry)
{
    // Built by hand because HandOutChild, not NodeCall's plain check, must run so that the entry
    // is registered.
    ApiCall call("Nd_GetEnumEntryByIndex");
    EnterNode(call, hCam, hNode);
    return RunNodeCall(call, hCam, [&] {
        // The entry is kept with the camera that owns hNode, so it stays valid until that camera
        // ends, whatever hCam says.
        return NodeHandles::HandOutChild(hNode, phEntry, [&](uint64_t node, uint64_t* out) {
            // A uiIndex of 0 asks the library for entry 1, and a uiIndex of 2 for entry 3.
            return _Uc_Nd_GetEnumEntryByIndex(node, uiIndex + 1, out);
        });
    });
}

CAM_API_STATUS Nd_GetEnumEntryIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue)
{
    // The entry's value is printed in hex at exit.
    return NodeCall(
        "Nd_GetEnumEntryIntValue", hCam, hNode,
        [&](uint64_t node) { return _Uc_Nd_GetEnumEntryIntValue(node, pllValue); }, IntOutputs(pllValue));
}

CAM_API_STATUS Nd_GetEnumEntryStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf, uint32_t* puiSize)
{
    ApiCall call("Nd_GetEnumEntryStrValue");
    // The caller's buffer size is traced only when puiSize is given; a null puiSize falls back to
    // the plain both-handle line, so it is never dereferenced here.
    if (puiSize != nullptr)
        call.Enter(", hCam=0x%llX, hNode=0x%llX, *puiSize=%d", Hex(hCam), Hex(hNode), static_cast<int>(*puiSize));
    else
        EnterNode(call, hCam, hNode);
    // On success the exit line adds the text and the size the library wrote.
    return RunNodeCall(
        call, hCam, [&] { return _Uc_Nd_GetEnumEntryStrValue(NodeHandles::Checked(hNode), pszBuf, puiSize); },
        TextOutputs(pszBuf, puiSize));
}

CAM_API_STATUS Nd_GetFloatMin(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double* pdValue)
{
    // Minimum, maximum, increment and its presence are forwarded with no exit outputs.
    return NodeCall("Nd_GetFloatMin", hCam, hNode, [&](uint64_t node) { return _Uc_Nd_GetFloatMin(node, pdValue); });
}

CAM_API_STATUS Nd_GetFloatMax(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double* pdValue)
{
    return NodeCall("Nd_GetFloatMax", hCam, hNode, [&](uint64_t node) { return _Uc_Nd_GetFloatMax(node, pdValue); });
}

CAM_API_STATUS Nd_GetFloatHasInc(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, bool* pbHasInc)
{
    return NodeCall("Nd_GetFloatHasInc", hCam, hNode,
                    [&](uint64_t node) { return _Uc_Nd_GetFloatHasInc(node, pbHasInc); });
}

CAM_API_STATUS Nd_GetFloatInc(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double* pdValue)
{
    return NodeCall("Nd_GetFloatInc", hCam, hNode, [&](uint64_t node) { return _Uc_Nd_GetFloatInc(node, pdValue); });
}

CAM_API_STATUS Nd_GetFloatDisplayNotation(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode,
                                          OC_NODE_DISPLAY_NOTATION* peNotation)
{
    return NodeCall("Nd_GetFloatDisplayNotation", hCam, hNode, [&](uint64_t node) {
        // The notation arrives through an int32_t pointer into the caller's 32-bit enum.
        return _Uc_Nd_GetFloatDisplayNotation(node, reinterpret_cast<int32_t*>(peNotation));
    });
}

CAM_API_STATUS Nd_GetFloatDisplayPrecision(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllPrecision)
{
    // The precision is written straight into the caller's int64_t and is not traced at exit.
    return NodeCall("Nd_GetFloatDisplayPrecision", hCam, hNode,
                    [&](uint64_t node) { return _Uc_Nd_GetFloatDisplayPrecision(node, pllPrecision); });
}

CAM_API_STATUS Nd_SetFloatValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double dValue, bool bVerify)
{
    // Built by hand because the entry line carries dValue; the handle is still checked.
    ApiCall call("Nd_SetFloatValue");
    // %15.9f pads to a width of 15 with nine decimals: 0.5 prints as four spaces followed by
    // 0.500000000.
    call.Enter(", hCam=0x%llX, hNode=0x%llX, dValue=%15.9f", Hex(hCam), Hex(hNode), dValue);
    return RunNodeCall(call, hCam,
                       [&] { return _Uc_Nd_SetFloatValue(NodeHandles::Checked(hNode), dValue, bVerify); });
}

CAM_API_STATUS Nd_GetFloatValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, double* pdValue, bool bVerify,
                                bool bIgnoreCache)
{
    // The exit line prints the read value in the same %15.9f form as the setter's entry line.
    return NodeCall(
        "Nd_GetFloatValue", hCam, hNode,
        [&](uint64_t node) { return _Uc_Nd_GetFloatValue(node, pdValue, bVerify, bIgnoreCache); },
        [&](ApiCall& call) { call.Outputs(", *pdValue=%15.9f", *pdValue); });
}

CAM_API_STATUS Nd_GetIntMin(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue)
{
    // Integer minimum, maximum and increment go straight into the caller's int64_t and are not
    // traced at exit.
    return NodeCall("Nd_GetIntMin", hCam, hNode, [&](uint64_t node) { return _Uc_Nd_GetIntMin(node, pllValue); });
}

CAM_API_STATUS Nd_GetIntMax(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue)
{
    return NodeCall("Nd_GetIntMax", hCam, hNode, [&](uint64_t node) { return _Uc_Nd_GetIntMax(node, pllValue); });
}

CAM_API_STATUS Nd_GetIntInc(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue)
{
    return NodeCall("Nd_GetIntInc", hCam, hNode, [&](uint64_t node) { return _Uc_Nd_GetIntInc(node, pllValue); });
}

CAM_API_STATUS Nd_SetIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t llValue, bool bVerify)
{
    // Built by hand because the entry line carries llValue.
    ApiCall call("Nd_SetIntValue");
    // The value prints as its 64-bit hex pattern: -2 appears as 0xFFFFFFFFFFFFFFFE.
    call.Enter(", hCam=0x%llX, hNode=0x%llX, llValue=0x%llX", Hex(hCam), Hex(hNode), Hex(llValue));
    return RunNodeCall(call, hCam,
                       [&] { return _Uc_Nd_SetIntValue(NodeHandles::Checked(hNode), llValue, bVerify); });
}

CAM_API_STATUS Nd_GetIntValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int64_t* pllValue, bool bVerify,
                              bool bIgnoreCache)
{
    // The read value is printed in hex at exit.
    return NodeCall(
        "Nd_GetIntValue", hCam, hNode,
        [&](uint64_t node) { return _Uc_Nd_GetIntValue(node, pllValue, bVerify, bIgnoreCache); },
        IntOutputs(pllValue));
}

// The string functions' trace lines leave the node handle out.
CAM_API_STATUS Nd_SetStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, const char* pszBuf, bool bVerify)
{
    ApiCall call("Nd_SetStrValue");
    // A null text is traced as NULL rather than given to %s.
    if (pszBuf != nullptr)
        call.Enter(", hCam=0x%llX, pszBuf=%s", Hex(hCam), pszBuf);
    else
        call.Enter(", hCam=0x%llX, pszBuf=NULL", Hex(hCam));
    // The node handle is absent from the trace but is still checked before it goes down.
    return RunNodeCall(call, hCam,
                       [&] { return _Uc_Nd_SetStrValue(NodeHandles::Checked(hNode), pszBuf, bVerify); });
}

CAM_API_STATUS Nd_GetStrValue(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, char* pszBuf, uint32_t* puiSize, bool bVerify,
                              bool bIgnoreCache)
{
    ApiCall call("Nd_GetStrValue");
    // The entry line records the size the caller offered and, on success, the exit line the size
    // the library left, so a trace shows both.
    if (puiSize != nullptr)
        call.Enter(", hCam=0x%llX, *puiSize=%d", Hex(hCam), static_cast<int>(*puiSize));
    else
        call.Enter(", hCam=0x%llX, *puiSize=NULL", Hex(hCam));
    // bVerify and bIgnoreCache pass down unchanged; C++ defaults make both false.
    return RunNodeCall(
        call, hCam,
        [&] { return _Uc_Nd_GetStrValue(NodeHandles::Checked(hNode), pszBuf, puiSize, bVerify, bIgnoreCache); },
        TextOutputs(pszBuf, puiSize));
}

}  // namespace Orvu
