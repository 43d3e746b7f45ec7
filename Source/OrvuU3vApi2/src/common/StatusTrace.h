// ENTER/EXIT trace lines: a library line whose level follows the returned status and which
// carries the status name in parentheses. Each library passes its own table of names.
#pragma once

#include "LogModule.h"

#include <cstddef>
#include <cstdint>

namespace orvu {

struct StatusName {
    uint32_t status;
    const char* name;
    uint32_t level;  // LOG_LEVEL of the exit line
};

// Does nothing unless `log` runs. Status 0: the text at INFO. A status of the table: the text
// (cut to 255 characters) followed directly by "(" name ")" at the table's level. Any other
// status writes nothing. Returns the line writer's result, or 0 when nothing was written.
uint32_t OutStatusLine(LogModule& log, uint32_t status, const char* text,
                       const StatusName* table, size_t count);

// The table entry of `status`, nullptr when absent.
const StatusName* FindStatusName(uint32_t status, const StatusName* table, size_t count);

}  // namespace orvu
