// Node entry points: lookup, attributes, category and enumeration walks, and values.
// Every GenICam exception is kept as the last GenICam error and answered with 258.
#include <cstring>
#include <string>

#include "CU3vXml.h"
#include "CamList.h"
#include "CategoryFeatures.h"
#include "LastGenICamError.h"
#include "OrvuU3vCamApi.h"
#include "U3vCamApiStatus.h"
#include "UcLog.h"

using namespace GenApi;

namespace {

// Inverse of HandleOf. In the 32-bit build, narrowing to uintptr_t drops the copied high half, so
// 0xFFFFFFFF80001000 gives back address 0x80001000. In the 64-bit build the value passes
// unchanged.
INode* NodeOf(uint64_t hNode)
{
    return reinterpret_cast<INode*>(static_cast<uintptr_t>(hNode));
}

// The address sign-extended: in the 32-bit build a handle's high half copies bit 31.
uint64_t HandleOf(INode* node)
{
    // Every handle this file gives out (node, category feature and enumeration entry) goes through
    // here, so NodeOf sees only this form.
    return static_cast<uint64_t>(static_cast<int64_t>(reinterpret_cast<intptr_t>(node)));
}

// Runs op on the node seen through interface I: 8 for a null handle or a node of another
// kind, 258 for a GenICam exception, 8 for any other exception.
template <class I, class Op>
uint32_t WithNode(uint64_t hNode, Op op)
{
    // A zero handle is answered before the exception wrapper; any other value is taken as a node
    // address.
    if (hNode == 0)
        return U3V_CAM_API_STS_INVALID_NODE_HANDLE;
    return CatchGenICam(
        [&]() -> uint32_t {
            // The dynamic_cast checks the node's kind, so an integer node handed to a string call
            // gets 8 rather than a call through the wrong interface. It runs inside the wrapper,
            // so exceptions thrown by op are caught too.
            auto* iface = dynamic_cast<I*>(NodeOf(hNode));
            if (iface == nullptr)
                return U3V_CAM_API_STS_INVALID_NODE_HANDLE;
            return op(iface);
        },
        U3V_CAM_API_STS_INVALID_NODE_HANDLE);
}

// A null buffer asks for the size (text length and terminator); a short one is refused.
uint32_t PutText(const std::string& text, char* pszBuf, uint32_t* piSize)
{
    // Counted in 64 bits so that a size near the 32-bit limit cannot wrap. For example, "Width"
    // needs 6: a null buffer sets *piSize to 6; a *piSize of 5 is refused and left at 5; a *piSize
    // of 6 or more copies six bytes, terminator included, and sets *piSize to 6.
    const uint64_t needed = uint64_t(text.size()) + 1;
    if (pszBuf == nullptr) {
        *piSize = static_cast<uint32_t>(needed);
        return U3V_CAM_API_STS_SUCCESS;
    }
    if (*piSize < needed)
        return U3V_CAM_API_STS_BUFFER_TOO_SMALL;
    memcpy(pszBuf, text.c_str(), needed);
    *piSize = static_cast<uint32_t>(needed);
    return U3V_CAM_API_STS_SUCCESS;
}

template <class I, class Fetch>
uint32_t GetText(uint64_t hNode, char* pszBuf, uint32_t* piSize, Fetch fetch)
{
    // The size pointer is checked before the node, so a null piSize gives invalid parameter even
    // with a bad handle.
    if (piSize == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    std::string text;
    // Only the fetch runs inside WithNode, so its GenICam exceptions become 258. The copy to the
    // caller happens afterwards, outside the wrapper, from the local string.
    uint32_t status = WithNode<I>(hNode, [&](I* node) {
        text = fetch(node);
        return U3V_CAM_API_STS_SUCCESS;
    });
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    return PutText(text, pszBuf, piSize);
}

// Keeps a GenApi enum value that lies in 0..last and reports anything else as outside, which gives
// callers a closed range. For node types, last is intfIPort (11), so any other value becomes 12.
int32_t MapRange(int value, int last, int outside)
{
    return value >= 0 && value <= last ? value : outside;
}

}  // namespace

uint32_t UC_Nd_GetNode(uint64_t hCam, const char* pszName, uint64_t* phNode)
{
    // Both pointers are checked before the camera lookup; *phNode is written only when GetXmlNode
    // succeeds.
    if (pszName == nullptr || phNode == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    _CAM_LIST* cam = CamList_SearchByCamHandle(hCam);
    if (cam == nullptr)
        return U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    // Without the camera's GenICam object there is no node to find, so the call is refused as not
    // available.
    if (cam->pXml == nullptr)
        return U3V_CAM_API_STS_FUNCTION_NOT_AVAILABLE;
    INode* node = nullptr;
    // GetXmlNode's own status is returned as it is; this call is not wrapped in CatchGenICam.
    uint32_t status = cam->pXml->GetXmlNode(pszName, &node);
    if (status == U3V_CAM_API_STS_SUCCESS)
        *phNode = HandleOf(node);
    return status;
}

namespace {

// The GenICam side of a camera with a node map: 7 for an unknown camera, 0xB000 for one
// opened without GenICam use.
uint32_t NodeMapOf(uint64_t hCam, CU3vXml** ppXml)
{
    _CAM_LIST* cam = CamList_SearchByCamHandle(hCam);
    if (cam == nullptr)
        return U3V_CAM_API_STS_INVALID_CAMERA_HANDLE;
    // A GenICam object without a loaded node map is refused the same way as having none at all.
    if (cam->pXml == nullptr || cam->pXml->GetNodeMap() == nullptr)
        return U3V_CAM_API_STS_FUNCTION_NOT_AVAILABLE;
    *ppXml = cam->pXml;
    return U3V_CAM_API_STS_SUCCESS;
}

}  // namespace

uint32_t UC_Nd_NodeChanged(uint64_t hCam, const char* pszName)
{
    if (pszName == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    CU3vXml* xml = nullptr;
    const uint32_t status = NodeMapOf(hCam, &xml);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    INodeMap* map = xml->GetNodeMap();
    // Found in the map itself, not through the lookup that drops the node's caches: the
    // change drops them, with those of everything it reaches, in one place.
    return CatchGenICam(
        [&]() -> uint32_t {
            INode* node = map->GetNode(pszName);
            // A name missing from the map gives not implemented rather than an invalid handle.
            if (node == nullptr)
                return U3V_CAM_API_STS_NOT_IMPLEMENTED;
            map->NodeChanged(node);
            return U3V_CAM_API_STS_SUCCESS;
        },
        U3V_CAM_API_STS_INVALID_NODE_HANDLE);
}

// The lock is taken for the calling thread, and UC_Nd_UnlockNodeMap must release it on that same
// thread.
uint32_t UC_Nd_LockNodeMap(uint64_t hCam)
{
    CU3vXml* xml = nullptr;
    uint32_t status = NodeMapOf(hCam, &xml);
    if (status == U3V_CAM_API_STS_SUCCESS)
        xml->LockNodeMap();
    return status;
}

uint32_t UC_Nd_UnlockNodeMap(uint64_t hCam)
{
    CU3vXml* xml = nullptr;
    uint32_t status = NodeMapOf(hCam, &xml);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    // UnlockNodeMap reports false when this thread holds no lock taken through UC_Nd_LockNodeMap.
    // The mismatch is logged and refused as access denied, and no lock is released.
    if (!xml->UnlockNodeMap()) {
        UC_WriteLogApiF(UC_LOG_ERROR,
                        "  UC_Nd_UnlockNodeMap: this thread does not hold the node map lock of camera 0x%llX "
                        "through UC_Nd_LockNodeMap; nothing unlocked",
                        static_cast<unsigned long long>(hCam));
        return U3V_CAM_API_STS_ACCESS_DENIED;
    }
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t UC_Nd_GetType(uint64_t hNode, int32_t* piType)
{
    if (piType == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // Interface types 0 through intfIPort (11) pass unchanged; any other value is given as 12.
    return WithNode<INode>(hNode, [&](INode* node) {
        *piType = MapRange(node->GetPrincipalInterfaceType(), intfIPort, 12);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetAccessMode(uint64_t hNode, int32_t* piMode)
{
    if (piMode == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // Access modes NI (0) through _UndefinedAccesMode (5) pass unchanged; anything else, such as
    // the cycle-detect mode, is given as 6.
    return WithNode<INode>(hNode, [&](INode* node) {
        *piMode = MapRange(node->GetAccessMode(), _UndefinedAccesMode, 6);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetVisibility(uint64_t hNode, int32_t* piVisibility)
{
    if (piVisibility == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<INode>(hNode, [&](INode* node) {
        // Undefined visibility gets its own code, 4, because its GenApi value lies outside
        // 0..Invisible (3); any other out-of-range value becomes 5.
        EVisibility visibility = node->GetVisibility();
        *piVisibility = visibility == _UndefinedVisibility ? 4 : MapRange(visibility, Invisible, 5);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetCachingMode(uint64_t hNode, int32_t* piMode)
{
    if (piMode == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // NoCache (0) through _UndefinedCachingMode (3) pass unchanged; anything else becomes 4.
    return WithNode<INode>(hNode, [&](INode* node) {
        *piMode = MapRange(node->GetCachingMode(), _UndefinedCachingMode, 4);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetRepresentation(uint64_t hNode, int32_t* piRepresentation)
{
    if (piRepresentation == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    int32_t type = 0;
    // The type query validates the handle and decides which interface carries a representation.
    // Only integer and float nodes have one, so every other kind is refused with 8.
    uint32_t status = UC_Nd_GetType(hNode, &type);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    // Both branches pass Linear (0) through _UndefinedRepresentation (7) unchanged and give any
    // other value as 8.
    if (type == intfIInteger)
        return WithNode<IInteger>(hNode, [&](IInteger* node) {
            *piRepresentation = MapRange(node->GetRepresentation(), _UndefinedRepresentation, 8);
            return U3V_CAM_API_STS_SUCCESS;
        });
    if (type == intfIFloat)
        return WithNode<IFloat>(hNode, [&](IFloat* node) {
            *piRepresentation = MapRange(node->GetRepresentation(), _UndefinedRepresentation, 8);
            return U3V_CAM_API_STS_SUCCESS;
        });
    return U3V_CAM_API_STS_INVALID_NODE_HANDLE;
}

uint32_t UC_Nd_GetNumOfFeatures(uint64_t hNode, int32_t* piNum)
{
    if (piNum == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // Only category nodes pass; the count is whatever CategoryFeatures_Count reports.
    return WithNode<ICategory>(hNode, [&](ICategory* node) {
        *piNum = static_cast<int32_t>(CategoryFeatures_Count(node));
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetFeatureByIndex(uint64_t hNode, int32_t iIndex, uint64_t* phNode)
{
    if (phNode == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<ICategory>(hNode, [&](ICategory* node) {
        // The index is 1-based: iIndex 1 reads element 0, and 0 or a negative index is refused
        // without a lookup. A null result from CategoryFeatures_At is refused as well.
        IValue* feature = iIndex >= 1 ? CategoryFeatures_At(node, static_cast<size_t>(iIndex - 1)) : nullptr;
        if (feature == nullptr)
            return U3V_CAM_API_STS_INVALID_PARAMETER;
        *phNode = HandleOf(feature->GetNode());
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetName(uint64_t hNode, char* pszBuf, uint32_t* piSize)
{
    // GetName(false) gives the name without its namespace prefix.
    return GetText<INode>(hNode, pszBuf, piSize, [](INode* node) { return std::string(node->GetName(false)); });
}

uint32_t UC_Nd_GetDescription(uint64_t hNode, char* pszBuf, uint32_t* piSize)
{
    return GetText<INode>(hNode, pszBuf, piSize, [](INode* node) { return std::string(node->GetDescription()); });
}

uint32_t UC_Nd_GetToolTip(uint64_t hNode, char* pszBuf, uint32_t* piSize)
{
    return GetText<INode>(hNode, pszBuf, piSize, [](INode* node) { return std::string(node->GetToolTip()); });
}

uint32_t UC_Nd_GetUnit(uint64_t hNode, char* pszBuf, uint32_t* piSize)
{
    // The size pointer is checked before the type query, so a null piSize gives invalid parameter
    // whatever the handle.
    if (piSize == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    int32_t type = 0;
    uint32_t status = UC_Nd_GetType(hNode, &type);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    // Only integer and float nodes have a unit; other kinds are refused with 8 before GetText
    // runs.
    if (type == intfIInteger)
        return GetText<IInteger>(hNode, pszBuf, piSize, [](IInteger* node) { return std::string(node->GetUnit()); });
    if (type == intfIFloat)
        return GetText<IFloat>(hNode, pszBuf, piSize, [](IFloat* node) { return std::string(node->GetUnit()); });
    return U3V_CAM_API_STS_INVALID_NODE_HANDLE;
}

uint32_t UC_Nd_SetBoolValue(uint64_t hNode, bool bValue, bool bVerify)
{
    return WithNode<IBoolean>(hNode, [&](IBoolean* node) {
        // An exception from the write becomes 258 through WithNode; this includes a failed verify
        // when bVerify is set.
        node->SetValue(bValue, bVerify);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetBoolValue(uint64_t hNode, bool* pbValue, bool bVerify, bool bIgnoreCache)
{
    if (pbValue == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<IBoolean>(hNode, [&](IBoolean* node) {
        *pbValue = node->GetValue(bVerify, bIgnoreCache);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_CmdExecute(uint64_t hNode, bool bVerify)
{
    return WithNode<ICommand>(hNode, [&](ICommand* node) {
        // Execute only starts the command; UC_Nd_GetCmdIsDone reports when it has finished.
        node->Execute(bVerify);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetCmdIsDone(uint64_t hNode, bool* pbDone, bool bVerify)
{
    if (pbDone == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<ICommand>(hNode, [&](ICommand* node) {
        *pbDone = node->IsDone(bVerify);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_SetEnumIntValue(uint64_t hNode, int64_t iValue, bool bVerify)
{
    return WithNode<IEnumeration>(hNode, [&](IEnumeration* node) {
        // Sets the value by the entry's integer value; UC_Nd_SetEnumStrValue sets it by the
        // entry's symbolic name.
        node->SetIntValue(iValue, bVerify);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetEnumIntValue(uint64_t hNode, int64_t* piValue, bool bVerify, bool bIgnoreCache)
{
    if (piValue == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<IEnumeration>(hNode, [&](IEnumeration* node) {
        *piValue = node->GetIntValue(bVerify, bIgnoreCache);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetEnumEntryIntValue(uint64_t hNode, int64_t* piValue)
{
    if (piValue == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // The handle must be an entry, as UC_Nd_GetEnumEntryByIndex gives it, and not the enumeration
    // itself.
    return WithNode<IEnumEntry>(hNode, [&](IEnumEntry* node) {
        *piValue = node->GetValue();
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_SetEnumStrValue(uint64_t hNode, const char* pszValue, bool bVerify)
{
    if (pszValue == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<IEnumeration>(hNode, [&](IEnumeration* node) {
        // FromString takes an entry's symbolic name, in the form UC_Nd_GetEnumEntryStrValue
        // returns it.
        node->FromString(pszValue, bVerify);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetNumOfEnumEntries(uint64_t hNode, int32_t* piNum)
{
    if (piNum == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<IEnumeration>(hNode, [&](IEnumeration* node) {
        NodeList_t entries;
        // Counts every entry that GetEntries returns, which is also the upper bound
        // UC_Nd_GetEnumEntryByIndex accepts.
        node->GetEntries(entries);
        *piNum = static_cast<int32_t>(entries.size());
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetEnumEntryByIndex(uint64_t hNode, uint32_t uiIndex, uint64_t* phNode)
{
    // The index is 1-based, so 0 is refused before the node is looked up.
    if (uiIndex == 0 || phNode == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<IEnumeration>(hNode, [&](IEnumeration* node) {
        NodeList_t entries;
        node->GetEntries(entries);
        // uiIndex 1 reads element 0. An index past the count, or an element that is not an entry
        // node, is refused as invalid parameter.
        if (uiIndex > entries.size() || dynamic_cast<IEnumEntry*>(entries[uiIndex - 1]) == nullptr)
            return U3V_CAM_API_STS_INVALID_PARAMETER;
        *phNode = HandleOf(entries[uiIndex - 1]);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetEnumStrValue(uint64_t hNode, char* pszBuf, uint32_t* piSize, bool bVerify, bool bIgnoreCache)
{
    return GetText<IEnumeration>(hNode, pszBuf, piSize, [&](IEnumeration* node) {
        // Gives the current value as its symbolic name, with the same size protocol as every text
        // getter.
        return std::string(node->ToString(bVerify, bIgnoreCache));
    });
}

uint32_t UC_Nd_GetEnumEntryStrValue(uint64_t hNode, char* pszBuf, uint32_t* piSize)
{
    return GetText<IEnumEntry>(hNode, pszBuf, piSize,
                               [](IEnumEntry* node) { return std::string(node->GetSymbolic()); });
}

// Each expansion defines one exported getter: a null output check, then the read through IFloat in
// WithNode. A non-float node therefore gives 8, and a GenICam exception gives 258.
#define UC_FLOAT_GETTER(function, type, expression)                                     \
    uint32_t function(uint64_t hNode, type* pValue)                                   \
    {                                                                                   \
        if (pValue == nullptr)                                                          \
            return U3V_CAM_API_STS_INVALID_PARAMETER;                                   \
        return WithNode<IFloat>(hNode, [&](IFloat* node) {                              \
            *pValue = expression;                                                       \
            return U3V_CAM_API_STS_SUCCESS;                                             \
        });                                                                             \
    }

// Display notation passes fnAutomatic (0) through _UndefinedEDisplayNotation (3) unchanged and
// gives anything else as 4; precision is passed through as a 64-bit value.
UC_FLOAT_GETTER(UC_Nd_GetFloatMin, double, node->GetMin())
UC_FLOAT_GETTER(UC_Nd_GetFloatMax, double, node->GetMax())
UC_FLOAT_GETTER(UC_Nd_GetFloatInc, double, node->GetInc())
UC_FLOAT_GETTER(UC_Nd_GetFloatHasInc, bool, node->HasInc())
UC_FLOAT_GETTER(UC_Nd_GetFloatDisplayNotation, int32_t,
                MapRange(node->GetDisplayNotation(), _UndefinedEDisplayNotation, 4))
UC_FLOAT_GETTER(UC_Nd_GetFloatDisplayPrecision, int64_t, node->GetDisplayPrecision())
#undef UC_FLOAT_GETTER

uint32_t UC_Nd_SetFloatValue(uint64_t hNode, double dValue, bool bVerify)
{
    return WithNode<IFloat>(hNode, [&](IFloat* node) {
        // A value that GenApi refuses, such as one outside the node's range, throws and is
        // answered with 258.
        node->SetValue(dValue, bVerify);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetFloatValue(uint64_t hNode, double* pdValue, bool bVerify, bool bIgnoreCache)
{
    if (pdValue == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<IFloat>(hNode, [&](IFloat* node) {
        *pdValue = node->GetValue(bVerify, bIgnoreCache);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

// Same shape as the float getters, but reads through IInteger into an int64_t.
#define UC_INT_GETTER(function, expression)                                             \
    uint32_t function(uint64_t hNode, int64_t* pValue)                                \
    {                                                                                   \
        if (pValue == nullptr)                                                          \
            return U3V_CAM_API_STS_INVALID_PARAMETER;                                   \
        return WithNode<IInteger>(hNode, [&](IInteger* node) {                          \
            *pValue = expression;                                                       \
            return U3V_CAM_API_STS_SUCCESS;                                             \
        });                                                                             \
    }

UC_INT_GETTER(UC_Nd_GetIntMin, node->GetMin())
UC_INT_GETTER(UC_Nd_GetIntMax, node->GetMax())
UC_INT_GETTER(UC_Nd_GetIntInc, node->GetInc())
#undef UC_INT_GETTER

uint32_t UC_Nd_SetIntValue(uint64_t hNode, int64_t iValue, bool bVerify)
{
    return WithNode<IInteger>(hNode, [&](IInteger* node) {
        // As with floats, a value outside the node's range or off its increment throws and is
        // answered with 258.
        node->SetValue(iValue, bVerify);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetIntValue(uint64_t hNode, int64_t* piValue, bool bVerify, bool bIgnoreCache)
{
    if (piValue == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    return WithNode<IInteger>(hNode, [&](IInteger* node) {
        *piValue = node->GetValue(bVerify, bIgnoreCache);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_SetStrValue(uint64_t hNode, const char* pszValue, bool bVerify)
{
    if (pszValue == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // Only string nodes pass; the text is handed over as given.
    return WithNode<IString>(hNode, [&](IString* node) {
        node->SetValue(pszValue, bVerify);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t UC_Nd_GetStrValue(uint64_t hNode, char* pszBuf, uint32_t* piSize, bool bVerify, bool bIgnoreCache)
{
    // Uses PutText's size protocol: ask with a null buffer, then fetch. Each call reads the node
    // again, so the value can change between the two calls.
    return GetText<IString>(hNode, pszBuf, piSize,
                            [&](IString* node) { return std::string(node->GetValue(bVerify, bIgnoreCache)); });
}
