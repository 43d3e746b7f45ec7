#include "StatusTrace.h"
namespace orvu {
uint32_t OutStatusLine(LogModule&, uint32_t, const char*, const StatusName*, size_t) { return 0; }
const StatusName* FindStatusName(uint32_t, const StatusName*, size_t) { return nullptr; }
}  // namespace orvu
