/*
 * Wraps the Nd_ node functions in by-name getters and setters for integer, Boolean, float,
 * enumeration and command nodes. Every node lookup goes through FindGenNode except
 * ExecuteGenCommand's; FindGenNode turns the node's access mode into a status. Each helper chains
 * its steps through Fails, so the first failing step's status comes back and getters write their
 * outputs only when every step succeeded. The integer and float setters read the node's minimum
 * and maximum before writing, and enumeration values map through GenEntry tables.
 */
#include "GenNode.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace Orvu {

namespace {

// OC_NODE_ACCESS_MODE values.
constexpr int kAccessNI = 0, kAccessNA = 1, kAccessWO = 2, kAccessRO = 3, kAccessRW = 4;
// Between two asks whether a command is done.
constexpr std::chrono::milliseconds kCommandPollInterval{2};

// Keeps the result in status and reports failure, so a chain of || stops at the first failing call
// with that call's status already stored.
bool Fails(CAM_API_STATUS& status, CAM_API_STATUS result)
{
    status = result;
    return status != CAM_API_STS_SUCCESS;
}

}  // namespace

// The handle and name are checked before any Nd_ call, and node is left untouched on every
// failure.
CAM_API_STATUS FindGenNode(CAM_HANDLE hCam, const char* name, NodeAccess access, CAM_NODE_HANDLE& node)
{
    if (hCam == 0)
        return CAM_API_STS_INVALID_CAMERA_HANDLE;
    if (name == nullptr)
        return CAM_API_STS_INVALID_PARAMETER;
    CAM_NODE_HANDLE found = 0;
    OC_NODE_ACCESS_MODE mode{};
    CAM_API_STATUS status;
    // The access mode is asked for only after the lookup succeeded.
    if (Fails(status, Nd_GetNode(hCam, name, &found)) || Fails(status, Nd_GetAccessMode(hCam, found, &mode)))
        return status;
    // The mode is compared as an int, so a value outside the five known ones falls to default.
    switch (static_cast<int>(mode)) {
    case kAccessNI:
        return CAM_API_STS_NOT_IMPLEMENTED;
    case kAccessNA:
        return CAM_API_STS_NOT_AVAILABLE;
    case kAccessRW:
        break;
    case kAccessRO:
        if (access == NodeAccess::Write)
            return CAM_API_STS_NOT_WRITABLE;
        break;
    case kAccessWO:
        if (access == NodeAccess::Read)
            return CAM_API_STS_NOT_READABLE;
        break;
    default:
        // An unknown mode is refused in the caller's direction: NOT_READABLE for reads,
        // NOT_WRITABLE for writes.
        return access == NodeAccess::Read ? CAM_API_STS_NOT_READABLE : CAM_API_STS_NOT_WRITABLE;
    }
    node = found;
    return CAM_API_STS_SUCCESS;
}

CAM_API_STATUS GetGenInt64Value(CAM_HANDLE hCam, const char* name, int64_t& value)
{
    CAM_NODE_HANDLE node = 0;
    int64_t v = 0;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Read, node)) ||
        Fails(status, Nd_GetIntValue(hCam, node, &v, false, false)))
        return status;
    // Written only after both the lookup and the read succeeded.
    value = v;
    return status;
}

CAM_API_STATUS GetGenIntValue(CAM_HANDLE hCam, const char* name, int32_t& value)
{
    int64_t v = 0;
    const CAM_API_STATUS status = GetGenInt64Value(hCam, name, v);
    if (status == CAM_API_STS_SUCCESS)
        value = static_cast<int32_t>(v);
    return status;
}

CAM_API_STATUS GetGenIntMinMaxInc(CAM_HANDLE hCam, const char* name, int32_t& min, int32_t& max, int32_t& inc)
{
    CAM_NODE_HANDLE node = 0;
    int64_t lo = 0, hi = 0, step = 0;
    CAM_API_STATUS status;
    // All three values are read before any output is set, so a failure at the increment leaves min
    // and max as they were.
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Read, node)) ||
        Fails(status, Nd_GetIntMin(hCam, node, &lo)) || Fails(status, Nd_GetIntMax(hCam, node, &hi)) ||
        Fails(status, Nd_GetIntInc(hCam, node, &step)))
        return status;
    min = static_cast<int32_t>(lo);
    max = static_cast<int32_t>(hi);
    inc = static_cast<int32_t>(step);
    return status;
}

CAM_API_STATUS GetGenIntMinMax(CAM_HANDLE hCam, const char* name, int32_t& min, int32_t& max)
{
    CAM_NODE_HANDLE node = 0;
    int64_t lo = 0, hi = 0;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Read, node)) ||
        Fails(status, Nd_GetIntMin(hCam, node, &lo)) || Fails(status, Nd_GetIntMax(hCam, node, &hi)))
        return status;
    min = static_cast<int32_t>(lo);
    max = static_cast<int32_t>(hi);
    return status;
}

CAM_API_STATUS SetGenIntValue(CAM_HANDLE hCam, const char* name, int32_t value)
{
    CAM_NODE_HANDLE node = 0;
    int64_t lo = 0, hi = 0;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Write, node)) ||
        Fails(status, Nd_GetIntMin(hCam, node, &lo)) || Fails(status, Nd_GetIntMax(hCam, node, &hi)))
        return status;
    // value is widened to int64_t for the test: with a node range of 0 to 4095, 5000 gets 13 and
    // nothing is written.
    if (value < lo || value > hi)
        return CAM_API_STS_INVALID_PARAMETER;
    return Nd_SetIntValue(hCam, node, value, true);
}

CAM_API_STATUS GetGenBoolValue(CAM_HANDLE hCam, const char* name, bool& value)
{
    CAM_NODE_HANDLE node = 0;
    bool v = false;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Read, node)) ||
        Fails(status, Nd_GetBoolValue(hCam, node, &v, false, false)))
        return status;
    value = v;
    return status;
}

CAM_API_STATUS SetGenBoolValue(CAM_HANDLE hCam, const char* name, bool value)
{
    CAM_NODE_HANDLE node = 0;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Write, node)))
        return status;
    // Unlike the integer and float setters, there is no range to check.
    return Nd_SetBoolValue(hCam, node, value, true);
}

CAM_API_STATUS GetGenFloatValue(CAM_HANDLE hCam, const char* name, double& value)
{
    CAM_NODE_HANDLE node = 0;
    double v = 0;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Read, node)) ||
        Fails(status, Nd_GetFloatValue(hCam, node, &v, false, false)))
        return status;
    value = v;
    return status;
}

CAM_API_STATUS GetGenFloatMinMax(CAM_HANDLE hCam, const char* name, double& min, double& max)
{
    CAM_NODE_HANDLE node = 0;
    double lo = 0, hi = 0;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Read, node)) ||
        Fails(status, Nd_GetFloatMin(hCam, node, &lo)) || Fails(status, Nd_GetFloatMax(hCam, node, &hi)))
        return status;
    min = lo;
    max = hi;
    return status;
}

CAM_API_STATUS SetGenFloatValue(CAM_HANDLE hCam, const char* name, double value)
{
    CAM_NODE_HANDLE node = 0;
    double lo = 0, hi = 0;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Write, node)) ||
        Fails(status, Nd_GetFloatMin(hCam, node, &lo)) || Fails(status, Nd_GetFloatMax(hCam, node, &hi)))
        return status;
    // isfinite comes first because NaN fails both comparisons and would otherwise pass; infinities
    // are refused even when a bound is infinite.
    if (!std::isfinite(value) || value < lo || value > hi)
        return CAM_API_STS_INVALID_PARAMETER;
    return Nd_SetFloatValue(hCam, node, value, true);
}

CAM_API_STATUS GetGenEnumStrValue(CAM_HANDLE hCam, const char* name, char (&entry)[kGenEntryNameSize])
{
    CAM_NODE_HANDLE node = 0;
    char text[kGenEntryNameSize] = {};
    // The buffer size goes in as size, which the node function may change.
    uint32_t size = sizeof text;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Read, node)) ||
        Fails(status, Nd_GetEnumStrValue(hCam, node, text, &size, false, false)))
        return status;
    std::memcpy(entry, text, sizeof text);
    // The forced terminator cuts an unterminated 32-byte name to 31 characters.
    entry[kGenEntryNameSize - 1] = '\0';
    return status;
}

CAM_API_STATUS SetGenEnumStrValue(CAM_HANDLE hCam, const char* name, const char* entry)
{
    CAM_NODE_HANDLE node = 0;
    CAM_API_STATUS status;
    if (Fails(status, FindGenNode(hCam, name, NodeAccess::Write, node)))
        return status;
    return Nd_SetEnumStrValue2(hCam, node, entry, true);
}

// A linear search where the first matching name wins; on a miss, value is left as it was.
CAM_API_STATUS GenEntryValue(GenEntries table, const char* entry, uint32_t& value)
{
    for (size_t k = 0; k < table.count; ++k) {
        if (std::strcmp(entry, table.entries[k].name) == 0) {
            value = table.entries[k].value;
            return CAM_API_STS_SUCCESS;
        }
    }
    return CAM_API_STS_UNSUCCESSFUL;
}

CAM_API_STATUS GetGenEnumValue(CAM_HANDLE hCam, const char* name, GenEntries table, uint32_t& value)
{
    char entry[kGenEntryNameSize];
    const CAM_API_STATUS status = GetGenEnumStrValue(hCam, name, entry);
    // A name the table lacks fails here even though the node read succeeded.
    return status != CAM_API_STS_SUCCESS ? status : GenEntryValue(table, entry, value);
}

CAM_API_STATUS SetGenEnumValue(CAM_HANDLE hCam, const char* name, GenEntries table, uint32_t value, NextName next,
                               Refusal report)
{
    // Both start at 13, so a value with no row returns 13 whichever Refusal is asked for.
    CAM_API_STATUS first = CAM_API_STS_INVALID_PARAMETER, last = first;
    bool tried = false;
    for (size_t k = 0; k < table.count; ++k) {
        if (table.entries[k].value != value)
            continue;
        // With AfterNotImplemented and value 2 of kGainAutoEntries, "Auto" is tried only if
        // "Continuous" returned NOT_IMPLEMENTED; any other refusal ends the loop.
        if (tried && next == NextName::AfterNotImplemented && last != CAM_API_STS_NOT_IMPLEMENTED)
            break;
        last = SetGenEnumStrValue(hCam, name, table.entries[k].name);
        if (last == CAM_API_STS_SUCCESS)
            return last;
        // first keeps the status of the first name tried.
        if (!tried)
            first = last;
        tried = true;
    }
    return report == Refusal::First ? first : last;
}

CAM_API_STATUS ExecuteGenCommand(CAM_HANDLE hCam, const char* name, std::chrono::milliseconds deadline)
{
    if (hCam == 0)
        return CAM_API_STS_INVALID_CAMERA_HANDLE;
    CAM_NODE_HANDLE node = 0;
    CAM_API_STATUS status;
    // The node is looked up directly, without FindGenNode's access-mode check.
    if (Fails(status, Nd_GetNode(hCam, name, &node)) || Fails(status, Nd_CmdExecute(hCam, node, true)))
        return status;
    // The deadline is timed from after the execute call.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        bool done = false;
        if (Fails(status, Nd_GetCmdIsDone(hCam, node, &done, false)))
            return status;
        if (done)
            return CAM_API_STS_SUCCESS;
        // Checked after the ask, so even a zero deadline gets one ask before CAM_API_STS_TIMEOUT.
        if (std::chrono::steady_clock::now() >= end)
            return CAM_API_STS_TIMEOUT;
        std::this_thread::sleep_for(kCommandPollInterval);
    }
}

CAM_API_STATUS GetGenOnOffValue(CAM_HANDLE hCam, const char* name, bool& value)
{
    static const GenEntry kOnOff[] = {{0, "Off"}, {1, "On"}};
    CAM_NODE_HANDLE node = 0;
    char entry[kGenEntryNameSize] = {};
    uint32_t size = sizeof entry;
    CAM_API_STATUS status;
    // The Boolean try runs only when the lookup or the enumeration read failed.
    if (!Fails(status, FindGenNode(hCam, name, NodeAccess::Read, node)) &&
        !Fails(status, Nd_GetEnumStrValue(hCam, node, entry, &size, false, false))) {
        // An entry the table does not know is a failure of its own, without the Boolean try.
        for (const GenEntry& e : kOnOff) {
            if (std::strcmp(entry, e.name) == 0) {
                value = e.value != 0;
                return CAM_API_STS_SUCCESS;
            }
        }
        return CAM_API_STS_UNSUCCESSFUL;
    }
    bool v = false;
    // When the Boolean read fails too, the enumeration's status is returned, not the Boolean's.
    if (GetGenBoolValue(hCam, name, v) != CAM_API_STS_SUCCESS)
        return status;
    value = v;
    return CAM_API_STS_SUCCESS;
}

CAM_API_STATUS SetGenOnOffValue(CAM_HANDLE hCam, const char* name, bool value)
{
    const CAM_API_STATUS status = SetGenEnumStrValue(hCam, name, value ? "On" : "Off");
    // The Boolean write follows any failure of the enumeration write, including a node that has no
    // "On" or "Off" entry.
    if (status == CAM_API_STS_SUCCESS || SetGenBoolValue(hCam, name, value) == CAM_API_STS_SUCCESS)
        return CAM_API_STS_SUCCESS;
    return status;
}

}  // namespace Orvu
