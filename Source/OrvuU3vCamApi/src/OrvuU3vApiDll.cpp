/*
 * Binds the transport library at run time and forwards each call into it. The header's X-macro
 * list is expanded twice: once into a null function pointer per entry point, and once into the
 * table that the static orvu::SdkLibrary takes, so the pointers and the table cannot drift apart.
 * Every forwarder checks both the library's loaded state and its own pointer on each call, and
 * answers 0xFFFFFFFF when either is missing. While IsLoaded reports false, no pointer is used at
 * all.
 */
#include "OrvuU3vApiDll.h"

#include "SdkLibrary.h"
#include "UcLog.h"

namespace {

// One pointer per listed entry point, named p plus the entry name (pU3vDevOpen for U3vDevOpen);
// each starts null, and the table below hands its address to s_library to be filled.
#define UC_DECLARE_POINTER(name, required) PFN_##name p##name = nullptr;
UC_TRANSPORT_ENTRY_POINTS(UC_DECLARE_POINTER)
#undef UC_DECLARE_POINTER

const orvu::SdkLibrary::EntryPoint kEntryPoints[] = {
#define UC_ENTRY_POINT(name, required) {#name, &p##name, required},
    UC_TRANSPORT_ENTRY_POINTS(UC_ENTRY_POINT)
#undef UC_ENTRY_POINT
};

// Debug sink handed to s_library; it writes only once g_bU3vCamLogInit is set, so lines that
// arrive before the camera log is initialized are dropped.
void DebugLine(const char* text)
{
    if (g_bU3vCamLogInit)
        _UC_WriteLog2(UC_LOG_DEBUG, text);
}

#if defined(__LP64__)
// Chosen by __LP64__ at compile time, so a 64-bit build looks only for the _64 name.
const char kLibraryName[] = "libOrvuU3vApi2_64.so";
#else
const char kLibraryName[] = "libOrvuU3vApi2.so";  // the 32-bit build's name
#endif

// Built during static initialization from the names and the entry point table; the forwarders
// below reach the library only through it.
orvu::SdkLibrary s_library(kLibraryName, "OrvuU3vApi2.dll", kEntryPoints, DebugLine);

}  // namespace

// Answers 0 whatever Load did, so a caller learns of a failed load only through
// OrvuU3vApiDLL_IsLoaded.
uint32_t OrvuU3vApiDLL_Load()
{
    s_library.Load();
    return 0;
}

void OrvuU3vApiDLL_Free()
{
    s_library.Free();
}

bool OrvuU3vApiDLL_IsLoaded()
{
    return s_library.IsLoaded();
}

// Both checks are needed, because an optional entry point (required false, as U3vStrmGetLostCount)
// may stay null in a loaded library. Example: with the library loaded but lacking
// U3vStrmGetLostCount, _U3vStrmGetLostCount answers 0xFFFFFFFF without calling anything.
#define UC_CALL(name, ...) \
    return (s_library.IsLoaded() && p##name != nullptr) ? p##name(__VA_ARGS__) : 0xFFFFFFFFu

U3V_API_STATUS _U3vSysInitialize() { UC_CALL(U3vSysInitialize); }
U3V_API_STATUS _U3vSysTerminate() { UC_CALL(U3vSysTerminate); }
U3V_API_STATUS _U3vSysGetInformation(uint32_t type, uint64_t* pSize, char* pBuf)
{
    UC_CALL(U3vSysGetInformation, type, pSize, pBuf);
}
U3V_API_STATUS _U3vSysGetNumOfDevices(uint32_t* pNum) { UC_CALL(U3vSysGetNumOfDevices, pNum); }
U3V_API_STATUS _U3vDevOpen(uint32_t iIdx, _U3V_SIG_HANDLE* removal, U3V_HANDLE* phDev)
{
    UC_CALL(U3vDevOpen, iIdx, removal, phDev);
}
U3V_API_STATUS _U3vDevClose(U3V_HANDLE hDev) { UC_CALL(U3vDevClose, hDev); }
U3V_API_STATUS _U3vDevReadMem(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum, bool bAck, _U3V_CTRL_HDR* pAck,
                              void* pData)
{
    UC_CALL(U3vDevReadMem, hDev, iAdrs, iNum, bAck, pAck, pData);
}
U3V_API_STATUS _U3vDevWriteMem(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum, const void* pData, bool bAck,
                               _U3V_CTRL_HDR* pAck, uint16_t* pWritten)
{
    UC_CALL(U3vDevWriteMem, hDev, iAdrs, iNum, pData, bAck, pAck, pWritten);
}
U3V_API_STATUS _U3vDevGetInformation(U3V_HANDLE hDev, uint32_t iIdx, uint32_t type, uint64_t* pSize, char* pBuf)
{
    UC_CALL(U3vDevGetInformation, hDev, iIdx, type, pSize, pBuf);
}
U3V_API_STATUS _U3vDevGetTimeout(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pInfo) { UC_CALL(U3vDevGetTimeout, hDev, pInfo); }
U3V_API_STATUS _U3vDevSetTimeout(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pInfo) { UC_CALL(U3vDevSetTimeout, hDev, pInfo); }
U3V_API_STATUS _U3vDevAbortPipe(U3V_HANDLE hDev, uint32_t iFlg) { UC_CALL(U3vDevAbortPipe, hDev, iFlg); }
U3V_API_STATUS _U3vDevResetPipe(U3V_HANDLE hDev, uint32_t iFlg) { UC_CALL(U3vDevResetPipe, hDev, iFlg); }
U3V_API_STATUS _U3vDevGetParentAdpInfo(U3V_HANDLE hDev, uint32_t iIdx, U3V_PARENT_ADP_INFO* pInfo)
{
    UC_CALL(U3vDevGetParentAdpInfo, hDev, iIdx, pInfo);
}
U3V_API_STATUS _U3vDevReset(U3V_HANDLE hDev) { UC_CALL(U3vDevReset, hDev); }
U3V_API_STATUS _U3vStrmOpen(U3V_HANDLE hDev, _U3V_SIG_HANDLE* signal, _U3V_STRM_BUF_INFO* pInfo, U3V_HANDLE* phStrm)
{
    UC_CALL(U3vStrmOpen, hDev, signal, pInfo, phStrm);
}
U3V_API_STATUS _U3vStrmClose(U3V_HANDLE hStrm) { UC_CALL(U3vStrmClose, hStrm); }
U3V_API_STATUS _U3vStrmPutRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ* pRequest)
{
    UC_CALL(U3vStrmPutRequest, hStrm, pRequest);
}
U3V_API_STATUS _U3vStrmGetRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ** ppRequest)
{
    UC_CALL(U3vStrmGetRequest, hStrm, ppRequest);
}
U3V_API_STATUS _U3vStrmFlushRequest(U3V_HANDLE hStrm) { UC_CALL(U3vStrmFlushRequest, hStrm); }
U3V_API_STATUS _U3vStrmGetLostCount(U3V_HANDLE hStrm, uint64_t* pCount) { UC_CALL(U3vStrmGetLostCount, hStrm, pCount); }
U3V_API_STATUS _U3vEvtOpen(U3V_HANDLE hDev, _U3V_SIG_HANDLE* signal, uint32_t iMaxPayload, U3V_HANDLE* phEvt)
{
    UC_CALL(U3vEvtOpen, hDev, signal, iMaxPayload, phEvt);
}
U3V_API_STATUS _U3vEvtClose(U3V_HANDLE hEvt) { UC_CALL(U3vEvtClose, hEvt); }
U3V_API_STATUS _U3vEvtPutRequest(U3V_HANDLE hEvt, _U3V_EVT_REQ* pRequest) { UC_CALL(U3vEvtPutRequest, hEvt, pRequest); }
U3V_API_STATUS _U3vEvtGetRequest(U3V_HANDLE hEvt, _U3V_EVT_REQ** ppRequest)
{
    UC_CALL(U3vEvtGetRequest, hEvt, ppRequest);
}
U3V_API_STATUS _U3vEvtFlushRequest(U3V_HANDLE hEvt) { UC_CALL(U3vEvtFlushRequest, hEvt); }
uint32_t _U3vLogInitializeMem(uint32_t size, uint32_t level) { UC_CALL(U3vLogInitializeMem, size, level); }
uint32_t _U3vLogInitializeFile(const char* path, bool bAppend, uint32_t level)
{
    UC_CALL(U3vLogInitializeFile, path, bAppend, level);
}
uint32_t _U3vLogTerminate() { UC_CALL(U3vLogTerminate); }
uint32_t _U3vLogWrite(uint32_t level, const char* text) { UC_CALL(U3vLogWrite, level, text); }
uint32_t _U3vLogMemFlush() { UC_CALL(U3vLogMemFlush); }
uint32_t _U3vLogOutMemToFile(const char* path) { UC_CALL(U3vLogOutMemToFile, path); }

#undef UC_CALL
