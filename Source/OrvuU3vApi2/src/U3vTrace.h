// ENTER/EXIT trace of the exported entry points, written into the transport log.
#pragma once

#include "U3vApi.h"

// Name of a status of the U3V_API_STATUS table, or NULL for a status outside it.
const char* U3vStatusName(U3V_API_STATUS status);

// Writes one library line: the text (at most 255 characters) followed by "(" + the status
// name + ")" unless the status is 0; INFO for 0, WARN for 2, 3 and 15, ERROR otherwise.
// Nothing when the log is stopped or the status is unknown.
void U3v_OutLog(U3V_API_STATUS status, const char* text);

// "ENTER: " + formatted detail, at status 0; nothing is formatted while the log is stopped.
void U3vTraceEnter(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same line without the "ENTER: " prefix.
void U3vTraceEnterBare(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "EXIT: " + formatted detail with the status; returns the status for tail calls.
U3V_API_STATUS U3vTraceExit(U3V_API_STATUS status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
