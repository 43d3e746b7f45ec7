/*
 * Register writes the stream benchmarks make through the U3V API. ProgramStream splits the payload
 * as PlainStreamClient::Start does and stops at the first write that fails.
 */
#include "StreamRegisters.h"

bool WriteWord(U3V_HANDLE hDev, uint64_t address, uint32_t value)
{
    _U3V_CTRL_HDR header{};
    // Success needs both the API call and a zero status in the acknowledgement header.
    return U3vDevWriteMem(hDev, address, 1, &value, true, &header, nullptr) == U3V_API_STS_SUCCESS &&
           header.status == 0;
}

bool ProgramStream(U3V_HANDLE hDev, uint64_t payload, uint32_t k)
{
    const uint32_t rest = static_cast<uint32_t>(payload % k);
    const bool split = (payload & 0xFFFF) != 0 && rest > 32;
    return WriteWord(hDev, kSirm + 0x1C, k) && WriteWord(hDev, kSirm + 0x20, static_cast<uint32_t>(payload / k)) &&
           WriteWord(hDev, kSirm + 0x24, split ? rest - 32 : rest) && WriteWord(hDev, kSirm + 0x28, split ? 32 : 0) &&
           WriteWord(hDev, kSirm + 0x04, 1);
}
