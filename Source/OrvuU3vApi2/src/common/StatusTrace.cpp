/*
 * Ends a traced call with one log line: status 0 writes the text at INFO, any other status is
 * looked up by linear scan in the caller's table, and only a found entry yields the text plus
 * "(name)" at that entry's level.
 */
#include "StatusTrace.h"

#include <cstring>

namespace orvu {

const StatusName* FindStatusName(uint32_t status, const StatusName* table, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (table[i].status == status)
            return &table[i];
    }
    return nullptr;
}

uint32_t OutStatusLine(LogModule& log, uint32_t status, const char* text,
                       const StatusName* table, size_t count)
{
    if (!log.IsActive())
        return 0;
    if (text == nullptr)
        text = "";
    if (status == 0)
        return log.WriteLogApi(LOG_LEVEL_INFO, text);
    const StatusName* entry = FindStatusName(status, table, count);
    if (entry == nullptr)
        return 0;  // not one of the library's codes: no line
    // Worst case: 255 text characters, "(", 70 name characters, ")" and the terminator fill all
    // 328 bytes.
    char line[256 + 72];
    size_t len = strnlen(text, 255);
    std::memcpy(line, text, len);
    const size_t nameLen = strnlen(entry->name, sizeof line - len - 3);
    line[len++] = '(';
    std::memcpy(line + len, entry->name, nameLen);
    len += nameLen;
    line[len++] = ')';
    line[len] = '\0';
    return log.WriteLogApi(entry->level, line);
}

}  // namespace orvu
