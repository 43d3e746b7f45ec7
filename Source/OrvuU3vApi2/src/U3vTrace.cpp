/*
 * A table maps each U3V_API_STATUS to its spelled name and a log level. TraceLine formats a prefix
 * and detail into fixed buffers and passes the line to U3v_OutLog, which hands it with the table
 * to orvu::OutStatusLine. The trace entry points test U3vLogActive before formatting anything.
 */
#include "U3vTrace.h"

#include <cstdarg>
#include <cstdio>

#include "LogModule.h"
#include "StatusTrace.h"
#include "U3vLog.h"

namespace {

using orvu::LOG_LEVEL_ERROR;
using orvu::LOG_LEVEL_WARN;

// Stringizing the enumerator keeps each logged name identical to its code's spelling.
#define U3V_STATUS_ENTRY(code, level) {code, #code, level}
// SUCCESS logs at INFO; ALREADY_INITIALIZED, ALREADY_OPENED and EMPTY_COMPLETE_QUEUE log at WARN;
// the rest log at ERROR. A status left out of the table has no name.
const orvu::StatusName kStatusNames[] = {
    U3V_STATUS_ENTRY(U3V_API_STS_SUCCESS, orvu::LOG_LEVEL_INFO),
    U3V_STATUS_ENTRY(U3V_API_STS_NOT_INITIALIZED, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_ALREADY_INITIALIZED, LOG_LEVEL_WARN),
    U3V_STATUS_ENTRY(U3V_API_STS_ALREADY_OPENED, LOG_LEVEL_WARN),
    U3V_STATUS_ENTRY(U3V_API_STS_INVALID_DEVICE_INDEX, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_INVALID_DEVICE_HANDLE, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_INVALID_STREAM_HANDLE, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_INVALID_EVENT_HANDLE, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_INVALID_PARAMETER, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_BUFFER_TOO_SMALL, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_NO_MEMORY, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_MEMORY_NO_ACCESS, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_NOT_IMPLEMENTED, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_TIMEOUT, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_DEVICE_NOT_RESPONDING, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_EMPTY_COMPLETE_QUEUE, LOG_LEVEL_WARN),
    U3V_STATUS_ENTRY(U3V_API_STS_INVALID_REPLY_LENGTH, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_IO_DEVICE_ERROR, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_ACCESS_ERROR, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_USB_OPEN_ERROR, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_REMOVE_EVENT_NOT_SUPPORTED, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_INSUFFICIENT_TIMER_RESOURCE, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_CONTROL_INTERFACE_ERROR, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_STREAM_INTERFACE_ERROR, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_EVENT_INTERFACE_ERROR, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_CONFIG_DESCRIPTOR_ERROR, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_STRING_DESCRIPTOR_ERROR, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_INTERNAL_ERROR, LOG_LEVEL_ERROR),
    U3V_STATUS_ENTRY(U3V_API_STS_UNSUCCESSFUL, LOG_LEVEL_ERROR),
};
#undef U3V_STATUS_ENTRY
// Derived from the array, so adding an entry needs no other change.
constexpr size_t kStatusCount = sizeof kStatusNames / sizeof kStatusNames[0];

constexpr size_t kDetailSize = 256;

void TraceLine(U3V_API_STATUS status, const char* prefix, const char* format, va_list args) {
    char detail[kDetailSize];
    // Detail longer than 255 characters is cut off.
    vsnprintf(detail, sizeof detail, format, args);
    // Eight spare bytes hold either prefix, "ENTER: " or "EXIT: ", plus the terminator; snprintf
    // would cut the tail of a longer prefix.
    char line[kDetailSize + 8];
    snprintf(line, sizeof line, "%s%s", prefix, detail);
    U3v_OutLog(status, line);
}

}  // namespace

const char* U3vStatusName(U3V_API_STATUS status) {
    const orvu::StatusName* entry = orvu::FindStatusName(status, kStatusNames, kStatusCount);
    return entry != nullptr ? entry->name : nullptr;
}

void U3v_OutLog(U3V_API_STATUS status, const char* text) {
    orvu::OutStatusLine(U3vTransportLog(), status, text, kStatusNames, kStatusCount);
}

void U3vTraceEnter(const char* format, ...) {
    // Returning before va_start spares the formatting cost while the log is stopped.
    if (!U3vLogActive()) return;
    va_list args;
    va_start(args, format);
    TraceLine(U3V_API_STS_SUCCESS, "ENTER: ", format, args);
    va_end(args);
}

void U3vTraceEnterBare(const char* format, ...) {
    if (!U3vLogActive()) return;
    va_list args;
    va_start(args, format);
    TraceLine(U3V_API_STS_SUCCESS, "", format, args);
    va_end(args);
}

U3V_API_STATUS U3vTraceExit(U3V_API_STATUS status, const char* format, ...) {
    // The status passes through even when nothing is logged, so callers can return the call's
    // result directly.
    if (!U3vLogActive()) return status;
    va_list args;
    va_start(args, format);
    TraceLine(status, "EXIT: ", format, args);
    va_end(args);
    return status;
}
