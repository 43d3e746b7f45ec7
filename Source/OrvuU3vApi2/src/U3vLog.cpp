/*
 * Ties the transport library's one log module to its internal writers and exported C functions.
 * The module and its configuration are function-local statics, built on first use, and the
 * configuration wraps that same module. The module receives the address of the exported flag,
 * which U3vLogActive reads with acquire ordering so that callers can skip formatting text while no
 * log runs.
 */
#include "U3vLog.h"

#include <atomic>

#include "LogConfig.h"
#include "LogModule.h"
#include "LogNames.h"

// The exported "transport log runs" flag (one byte).
extern "C" U3V_EXPORT std::atomic<bool> g_bU3vLogInit;
// Starts false, so U3vLogActive answers false until the flag is set.
std::atomic<bool> g_bU3vLogInit{false};

namespace {

orvu::LogModule& TransportLog() {
    static orvu::LogModule log(orvu::kTransportLogNames, &g_bU3vLogInit);
    return log;
}

// Its first call builds the module first, so SetU3vDebugLog and CloseU3vDebugLog act on the same
// log that every writer here uses.
orvu::LogConfig& TransportLogConfig() {
    static orvu::LogConfig config(TransportLog());
    return config;
}

}  // namespace

orvu::LogModule& U3vTransportLog() { return TransportLog(); }

bool U3vLogActive() { return g_bU3vLogInit.load(std::memory_order_acquire); }
uint32_t U3v_GetLogLevel() { return TransportLog().GetLogLevel(); }
U3V_API_STATUS U3v_WriteLogApi(uint32_t level, const char* text) { return TransportLog().WriteLogApi(level, text); }
U3V_API_STATUS _U3v_WriteLog2(uint32_t level, const char* text) { return TransportLog().WriteLog2(level, text); }

void SetU3vDebugLog() { TransportLogConfig().Load(); }
void CloseU3vDebugLog() { TransportLogConfig().Close(); }

extern "C" {

U3V_EXPORT U3V_API_STATUS U3vLogInitializeMem(uint32_t size, uint32_t level) {
    return TransportLog().InitializeMem(size, level);
}
U3V_EXPORT U3V_API_STATUS U3vLogInitializeFile(const char* path, bool bAppend, uint32_t level) {
    return TransportLog().InitializeFile(path, bAppend, level);
}
U3V_EXPORT U3V_API_STATUS U3vLogTerminate() { return TransportLog().Terminate(); }
U3V_EXPORT U3V_API_STATUS U3vLogWrite(uint32_t level, const char* text) { return TransportLog().Write(level, text); }
U3V_EXPORT U3V_API_STATUS U3vLogMemFlush() { return TransportLog().MemFlush(); }
U3V_EXPORT U3V_API_STATUS U3vLogOutMemToFile(const char* path) { return TransportLog().OutMemToFile(path); }

}  // extern "C"
