// Run-time binding of the transport library and one forwarder per bound entry point.
// A forwarder answers 0xFFFFFFFF while the library or its entry point is missing.
#pragma once

#include "U3vTransport.h"

// name, required
#define UC_TRANSPORT_ENTRY_POINTS(X)    \
    X(U3vSysInitialize, true)           \
    X(U3vSysTerminate, true)            \
    X(U3vSysGetInformation, true)       \
    X(U3vSysGetNumOfDevices, true)      \
    X(U3vDevOpen, true)                 \
    X(U3vDevClose, true)                \
    X(U3vDevReadMem, true)              \
    X(U3vDevWriteMem, true)             \
    X(U3vDevGetInformation, true)       \
    X(U3vDevGetTimeout, true)           \
    X(U3vDevSetTimeout, true)           \
    X(U3vDevAbortPipe, true)            \
    X(U3vDevResetPipe, true)            \
    X(U3vDevGetParentAdpInfo, true)     \
    X(U3vDevReset, true)                \
    X(U3vStrmOpen, true)                \
    X(U3vStrmClose, true)               \
    X(U3vStrmPutRequest, true)          \
    X(U3vStrmGetRequest, true)          \
    X(U3vStrmFlushRequest, true)        \
    X(U3vStrmGetLostCount, false)       \
    X(U3vEvtOpen, true)                 \
    X(U3vEvtClose, true)                \
    X(U3vEvtPutRequest, true)           \
    X(U3vEvtGetRequest, true)           \
    X(U3vEvtFlushRequest, true)         \
    X(U3vLogInitializeMem, true)        \
    X(U3vLogInitializeFile, true)       \
    X(U3vLogTerminate, true)            \
    X(U3vLogWrite, true)                \
    X(U3vLogMemFlush, true)             \
    X(U3vLogOutMemToFile, true)

// Loads and binds the transport library from $ORVUCAMSDK/lib (or the fixed SDK folder when
// the variable is unset). Leaves nothing loaded when a required entry point is missing.
uint32_t OrvuU3vApiDLL_Load();
// Releases the bound library; once IsLoaded answers false, every forwarder answers 0xFFFFFFFF
// instead of calling through its pointer.
void OrvuU3vApiDLL_Free();
// The only report of whether OrvuU3vApiDLL_Load succeeded, since that function answers 0 either
// way.
bool OrvuU3vApiDLL_IsLoaded();

// Each forwarder bears its entry point's name with a leading underscore and passes its arguments
// through unchanged. It answers the library's own status, or 0xFFFFFFFF when the library is not
// loaded or lacks the entry point.
U3V_API_STATUS _U3vSysInitialize();
U3V_API_STATUS _U3vSysTerminate();
U3V_API_STATUS _U3vSysGetInformation(uint32_t type, uint64_t* pSize, char* pBuf);
U3V_API_STATUS _U3vSysGetNumOfDevices(uint32_t* pNum);
// The removal signal and the handle out-pointer go to the library as given; the forwarders check
// no pointer argument for null.
U3V_API_STATUS _U3vDevOpen(uint32_t iIdx, _U3V_SIG_HANDLE* removal, U3V_HANDLE* phDev);
U3V_API_STATUS _U3vDevClose(U3V_HANDLE hDev);
// Arguments keep the library's order: for reads the acknowledge flag and header come before the
// data buffer, for writes after it.
U3V_API_STATUS _U3vDevReadMem(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum, bool bAck, _U3V_CTRL_HDR* pAck,
                              void* pData);
U3V_API_STATUS _U3vDevWriteMem(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum, const void* pData, bool bAck,
                               _U3V_CTRL_HDR* pAck, uint16_t* pWritten);
U3V_API_STATUS _U3vDevGetInformation(U3V_HANDLE hDev, uint32_t iIdx, uint32_t type, uint64_t* pSize, char* pBuf);
U3V_API_STATUS _U3vDevGetTimeout(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pInfo);
U3V_API_STATUS _U3vDevSetTimeout(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pInfo);
U3V_API_STATUS _U3vDevAbortPipe(U3V_HANDLE hDev, uint32_t iFlg);
U3V_API_STATUS _U3vDevResetPipe(U3V_HANDLE hDev, uint32_t iFlg);
U3V_API_STATUS _U3vDevGetParentAdpInfo(U3V_HANDLE hDev, uint32_t iIdx, U3V_PARENT_ADP_INFO* pInfo);
U3V_API_STATUS _U3vDevReset(U3V_HANDLE hDev);
U3V_API_STATUS _U3vStrmOpen(U3V_HANDLE hDev, _U3V_SIG_HANDLE* signal, _U3V_STRM_BUF_INFO* pInfo, U3V_HANDLE* phStrm);
U3V_API_STATUS _U3vStrmClose(U3V_HANDLE hStrm);
U3V_API_STATUS _U3vStrmPutRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ* pRequest);
U3V_API_STATUS _U3vStrmGetRequest(U3V_HANDLE hStrm, _U3V_STRM_REQ** ppRequest);
U3V_API_STATUS _U3vStrmFlushRequest(U3V_HANDLE hStrm);
// The one optional entry point in the list: a loaded library may lack it, and then this answers
// 0xFFFFFFFF while the others still work.
U3V_API_STATUS _U3vStrmGetLostCount(U3V_HANDLE hStrm, uint64_t* pCount);
U3V_API_STATUS _U3vEvtOpen(U3V_HANDLE hDev, _U3V_SIG_HANDLE* signal, uint32_t iMaxPayload, U3V_HANDLE* phEvt);
U3V_API_STATUS _U3vEvtClose(U3V_HANDLE hEvt);
U3V_API_STATUS _U3vEvtPutRequest(U3V_HANDLE hEvt, _U3V_EVT_REQ* pRequest);
U3V_API_STATUS _U3vEvtGetRequest(U3V_HANDLE hEvt, _U3V_EVT_REQ** ppRequest);
U3V_API_STATUS _U3vEvtFlushRequest(U3V_HANDLE hEvt);
// The log forwarders answer a plain uint32_t rather than U3V_API_STATUS, yet fail with the same
// 0xFFFFFFFF as the status forwarders.
uint32_t _U3vLogInitializeMem(uint32_t size, uint32_t level);
uint32_t _U3vLogInitializeFile(const char* path, bool bAppend, uint32_t level);
uint32_t _U3vLogTerminate();
uint32_t _U3vLogWrite(uint32_t level, const char* text);
uint32_t _U3vLogMemFlush();
uint32_t _U3vLogOutMemToFile(const char* path);
