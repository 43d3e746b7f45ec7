// Entry point types of the transport library, bound by name at run time.
#pragma once

#include <cstddef>
#include <cstdint>

// The transport's public header defines the handles, status codes and the records that
// cross between the two libraries; the library itself is only bound at run time.
#include "U3vApi.h"

// Entry point types of the transport library (the log functions are declared only here).
typedef U3V_API_STATUS (*PFN_U3vSysInitialize)();
// Takes no arguments and returns the transport's status, like initialize.
typedef U3V_API_STATUS (*PFN_U3vSysTerminate)();
// UC_Cam_GetInformation passes the buffer's size in *pSize and, on success, reads the size back
// from it.
typedef U3V_API_STATUS (*PFN_U3vSysGetInformation)(uint32_t type, uint64_t* pSize, char* pBuf);
typedef U3V_API_STATUS (*PFN_U3vSysGetNumOfDevices)(uint32_t* pNum);
// iIdx picks the device and the removal signal is handed over as given; on success *phDev holds
// the handle that the camera library then uses as its camera handle.
typedef U3V_API_STATUS (*PFN_U3vDevOpen)(uint32_t iIdx, _U3V_SIG_HANDLE* removal, U3V_HANDLE* phDev);
typedef U3V_API_STATUS (*PFN_U3vDevClose)(U3V_HANDLE hDev);
// iNum is a count of 32-bit words; with bAck set, the acknowledge header comes back in *pAck,
// whose scd_length, in bytes, tells how much was read.
typedef U3V_API_STATUS (*PFN_U3vDevReadMem)(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum, bool bAck,
                                            _U3V_CTRL_HDR* pAck, void* pData);
// *pWritten reports bytes written; the register code divides it by 4 to count words.
typedef U3V_API_STATUS (*PFN_U3vDevWriteMem)(U3V_HANDLE hDev, uint64_t iAdrs, uint16_t iNum, const void* pData,
                                             bool bAck, _U3V_CTRL_HDR* pAck, uint16_t* pWritten);
typedef U3V_API_STATUS (*PFN_U3vDevGetInformation)(U3V_HANDLE hDev, uint32_t iIdx, uint32_t type,
                                                   uint64_t* pSize, char* pBuf);
typedef U3V_API_STATUS (*PFN_U3vDevGetTimeout)(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pInfo);
typedef U3V_API_STATUS (*PFN_U3vDevSetTimeout)(U3V_HANDLE hDev, U3V_TIMEOUT_INFO* pInfo);
// The register code calls the reset with flag 0 after a device I/O error.
typedef U3V_API_STATUS (*PFN_U3vDevAbortPipe)(U3V_HANDLE hDev, uint32_t iFlg);
typedef U3V_API_STATUS (*PFN_U3vDevResetPipe)(U3V_HANDLE hDev, uint32_t iFlg);
// The record holds MaxTransferSize, DeviceAddress and BusNumber, which UC_Cam_GetInformation hands
// out one at a time.
typedef U3V_API_STATUS (*PFN_U3vDevGetParentAdpInfo)(U3V_HANDLE hDev, uint32_t iIdx, U3V_PARENT_ADP_INFO* pInfo);
typedef U3V_API_STATUS (*PFN_U3vDevReset)(U3V_HANDLE hDev);
typedef U3V_API_STATUS (*PFN_U3vStrmOpen)(U3V_HANDLE hDev, _U3V_SIG_HANDLE* signal, _U3V_STRM_BUF_INFO* pInfo,
                                          U3V_HANDLE* phStrm);
typedef U3V_API_STATUS (*PFN_U3vStrmClose)(U3V_HANDLE hStrm);
// A request put here comes back through the get call as a pointer to the same record; the stream
// buffer code uses that record's address as its handle.
typedef U3V_API_STATUS (*PFN_U3vStrmPutRequest)(U3V_HANDLE hStrm, _U3V_STRM_REQ* pRequest);
typedef U3V_API_STATUS (*PFN_U3vStrmGetRequest)(U3V_HANDLE hStrm, _U3V_STRM_REQ** ppRequest);
typedef U3V_API_STATUS (*PFN_U3vStrmFlushRequest)(U3V_HANDLE hStrm);
typedef U3V_API_STATUS (*PFN_U3vStrmGetLostCount)(U3V_HANDLE hStrm, uint64_t* pCount);
typedef U3V_API_STATUS (*PFN_U3vEvtOpen)(U3V_HANDLE hDev, _U3V_SIG_HANDLE* signal, uint32_t iMaxPayload,
                                         U3V_HANDLE* phEvt);
typedef U3V_API_STATUS (*PFN_U3vEvtClose)(U3V_HANDLE hEvt);
typedef U3V_API_STATUS (*PFN_U3vEvtPutRequest)(U3V_HANDLE hEvt, _U3V_EVT_REQ* pRequest);
typedef U3V_API_STATUS (*PFN_U3vEvtGetRequest)(U3V_HANDLE hEvt, _U3V_EVT_REQ** ppRequest);
typedef U3V_API_STATUS (*PFN_U3vEvtFlushRequest)(U3V_HANDLE hEvt);
// The log entries return plain uint32_t rather than the transport status type.
typedef uint32_t (*PFN_U3vLogInitializeMem)(uint32_t size, uint32_t level);
typedef uint32_t (*PFN_U3vLogInitializeFile)(const char* path, bool bAppend, uint32_t level);
typedef uint32_t (*PFN_U3vLogTerminate)();
typedef uint32_t (*PFN_U3vLogWrite)(uint32_t level, const char* text);
typedef uint32_t (*PFN_U3vLogMemFlush)();
typedef uint32_t (*PFN_U3vLogOutMemToFile)(const char* path);

#include <type_traits>

// The bound pointers must match what the transport declares.
#define UC_CHECK_ENTRY_TYPE(name) \
    static_assert(std::is_same<PFN_##name, decltype(&::name)>::value, #name " signature");
// Each check compares a pointer type with the function that U3vApi.h declares, so a signature
// change there stops the build. The log entries cannot be checked, since the header declares no
// function for them.
UC_CHECK_ENTRY_TYPE(U3vSysInitialize)
UC_CHECK_ENTRY_TYPE(U3vSysTerminate)
UC_CHECK_ENTRY_TYPE(U3vSysGetInformation)
UC_CHECK_ENTRY_TYPE(U3vSysGetNumOfDevices)
UC_CHECK_ENTRY_TYPE(U3vDevOpen)
UC_CHECK_ENTRY_TYPE(U3vDevClose)
UC_CHECK_ENTRY_TYPE(U3vDevReadMem)
UC_CHECK_ENTRY_TYPE(U3vDevWriteMem)
UC_CHECK_ENTRY_TYPE(U3vDevGetInformation)
UC_CHECK_ENTRY_TYPE(U3vDevGetTimeout)
UC_CHECK_ENTRY_TYPE(U3vDevSetTimeout)
UC_CHECK_ENTRY_TYPE(U3vDevAbortPipe)
UC_CHECK_ENTRY_TYPE(U3vDevResetPipe)
UC_CHECK_ENTRY_TYPE(U3vDevGetParentAdpInfo)
UC_CHECK_ENTRY_TYPE(U3vDevReset)
UC_CHECK_ENTRY_TYPE(U3vStrmOpen)
UC_CHECK_ENTRY_TYPE(U3vStrmClose)
UC_CHECK_ENTRY_TYPE(U3vStrmPutRequest)
UC_CHECK_ENTRY_TYPE(U3vStrmGetRequest)
UC_CHECK_ENTRY_TYPE(U3vStrmFlushRequest)
UC_CHECK_ENTRY_TYPE(U3vStrmGetLostCount)
UC_CHECK_ENTRY_TYPE(U3vEvtOpen)
UC_CHECK_ENTRY_TYPE(U3vEvtClose)
UC_CHECK_ENTRY_TYPE(U3vEvtPutRequest)
UC_CHECK_ENTRY_TYPE(U3vEvtGetRequest)
UC_CHECK_ENTRY_TYPE(U3vEvtFlushRequest)
#undef UC_CHECK_ENTRY_TYPE
