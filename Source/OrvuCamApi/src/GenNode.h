// GenICam node helpers of the feature functions: a node looked up by name through the API's
// own node functions, its access mode checked, then read or written (getters with both flags
// false, setters with verify true). Integer results are cut to the 32 bits callers see.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "OrvuCamApi.h"

namespace Orvu {

enum class NodeAccess { Read, Write };

// Lookup and access check: mode NI 17, NA 0x808; readers need RO or RW (else 0x806),
// writers WO or RW (else 0x807). Handle 0: 7; null name: 13.
CAM_API_STATUS FindGenNode(CAM_HANDLE hCam, const char* name, NodeAccess access, CAM_NODE_HANDLE& node);

CAM_API_STATUS GetGenIntValue(CAM_HANDLE hCam, const char* name, int32_t& value);
CAM_API_STATUS GetGenInt64Value(CAM_HANDLE hCam, const char* name, int64_t& value);
CAM_API_STATUS GetGenIntMinMax(CAM_HANDLE hCam, const char* name, int32_t& min, int32_t& max);
CAM_API_STATUS GetGenIntMinMaxInc(CAM_HANDLE hCam, const char* name, int32_t& min, int32_t& max, int32_t& inc);
// Refuses with 13 a value (sign-extended) outside the node's minimum and maximum.
CAM_API_STATUS SetGenIntValue(CAM_HANDLE hCam, const char* name, int32_t value);
CAM_API_STATUS GetGenBoolValue(CAM_HANDLE hCam, const char* name, bool& value);
CAM_API_STATUS SetGenBoolValue(CAM_HANDLE hCam, const char* name, bool value);
CAM_API_STATUS GetGenFloatValue(CAM_HANDLE hCam, const char* name, double& value);
CAM_API_STATUS GetGenFloatMinMax(CAM_HANDLE hCam, const char* name, double& min, double& max);
// Refuses with 13 a value that is not finite or lies outside the node's minimum and maximum.
CAM_API_STATUS SetGenFloatValue(CAM_HANDLE hCam, const char* name, double value);

constexpr size_t kGenEntryNameSize = 32;
CAM_API_STATUS GetGenEnumStrValue(CAM_HANDLE hCam, const char* name, char (&entry)[kGenEntryNameSize]);
CAM_API_STATUS SetGenEnumStrValue(CAM_HANDLE hCam, const char* name, const char* entry);

// One entry name of an enumeration node and the interface value it stands for. A value may
// have several names (an older spelling after the current one).
struct GenEntry {
    uint32_t value;
    const char* name;
};
struct GenEntries {
    const GenEntry* entries;
    size_t count;
    template <size_t N>
    constexpr GenEntries(const GenEntry (&table)[N]) : entries(table), count(N)
    {
    }
};
// The value the table gives an entry name; 0xFFFFFFFF for a name it does not list.
CAM_API_STATUS GenEntryValue(GenEntries table, const char* entry, uint32_t& value);
// The value of the node's current entry; 0xFFFFFFFF for a name the table does not list.
CAM_API_STATUS GetGenEnumValue(CAM_HANDLE hCam, const char* name, GenEntries table, uint32_t& value);
// When a name of a value is refused, the next name of it is tried: after any failure, or
// only after 17 (the entry does not exist). 13 for a value without a name; when every name
// is refused, the first refusal's status (or the last one's).
enum class NextName { AfterAnyFailure, AfterNotImplemented };
enum class Refusal { First, Last };
CAM_API_STATUS SetGenEnumValue(CAM_HANDLE hCam, const char* name, GenEntries table, uint32_t value,
                               NextName next = NextName::AfterAnyFailure, Refusal report = Refusal::First);

// Executes a command node (verify true) and waits for it to report done, asking again after
// a short sleep until `deadline` has passed: CAM_API_STS_TIMEOUT when it never does, the
// status of a failed ask when one fails.
CAM_API_STATUS ExecuteGenCommand(CAM_HANDLE hCam, const char* name, std::chrono::milliseconds deadline);

// "Off"/"On" enumeration node, or else a Boolean node of that name: the read or write of
// the enumeration is tried first; when any step of it fails the Boolean node is used, and
// its failure leaves the enumeration's status.
CAM_API_STATUS GetGenOnOffValue(CAM_HANDLE hCam, const char* name, bool& value);
CAM_API_STATUS SetGenOnOffValue(CAM_HANDLE hCam, const char* name, bool value);

}  // namespace Orvu
