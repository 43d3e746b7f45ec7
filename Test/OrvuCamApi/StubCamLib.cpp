// A stand-in for the camera library, for what the simulator cannot show. Every entry point
// answers the status a test scripted for it (0 unless set) and notes its call in a journal;
// the camera, register and information entry points also give scripted results.
// Built in variants without a required (UC_Evt_RegisterCB) or an optional (UC_Cam_AbortPipe)
// entry point.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "OrvuU3vCamApi.h"

// Exported with C linkage so that dlsym finds each hook under its plain name, and with default
// visibility so that it stays in the dynamic symbol table.
#define STUB_HOOK extern "C" __attribute__((visibility("default")))

namespace {

// Guards the status map, journal, register map and throw name: held by Answer and by the hooks and
// register entry points that touch them.
std::mutex s_lock;
// Scripted status per entry point, keyed by the first word of the call text; an entry point with
// no entry answers 0.
std::map<std::string, uint32_t> s_statuses;
// Every call's full text with its argument, one line each, until stub_take_journal hands it out
// and clears it.
std::string s_journal;
// Register values keyed by byte address; reading an address never set yields 0, because operator[]
// inserts a zero entry.
std::map<uint64_t, uint32_t> s_registers;
int32_t s_cameras = 1;
// Caps the word count that ReadReg and WriteReg report back; all bits set means no request is ever
// cut short.
uint32_t s_wordsDone = 0xFFFFFFFF;
std::string s_userName = "StubName";
std::string s_libraryVersion = "1.1.0";
// 0 means UC_Cam_Open derives the handle from the camera index.
uint64_t s_nextHandle = 0;
// Not advanced after an open, so every stream and event open gets this same handle until a test
// sets another.
uint64_t s_nextChannelHandle = 0x70000;
// Compared with the first word of each call; a name that matches no entry point, such as the empty
// one the tests set last, turns throwing off.
std::string s_throwIn;

// Journals before checking the throw name and status, so a call that fails or throws still shows
// in the journal. The name is the text up to the first space, e.g. "UC_Cam_ReadReg 0x20004" gives
// "UC_Cam_ReadReg", so the scripted status ignores the argument. The lock_guard releases the lock
// when the exception leaves.
uint32_t Answer(const std::string& call)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_journal += call + "\n";
    const std::string name = call.substr(0, call.find(' '));
    if (name == s_throwIn)
        throw std::runtime_error("stub failure");
    auto it = s_statuses.find(name);
    return it != s_statuses.end() ? it->second : 0;
}

// Follows the size-query convention: with no buffer it reports the size including the terminator,
// e.g. 6 for "1.1.0"; otherwise it copies and reports the bytes written.
uint32_t CopyText(const std::string& text, void* pBuf, uint32_t* piSize)
{
    const uint32_t needed = static_cast<uint32_t>(text.size()) + 1;
    if (pBuf == nullptr) {
        *piSize = needed;
        return 0;
    }
    // A buffer one byte short of the text plus terminator fails with 14 and leaves *piSize as the
    // caller gave it.
    if (*piSize < needed)
        return 14;
    memcpy(pBuf, text.c_str(), needed);
    *piSize = needed;
    return 0;
}

}  // namespace

// Test hooks, reached with dlsym.
STUB_HOOK void stub_set_status(const char* name, uint32_t status)
{
    std::lock_guard<std::mutex> lock(s_lock);
    // Overwrites any earlier status for the name; setting 0 restores success.
    s_statuses[name] = status;
}

// The calls so far, one per line ("UC_Cam_ReadReg 0x20004"), and forgets them.
STUB_HOOK void stub_take_journal(char* buffer, size_t size)
{
    std::lock_guard<std::mutex> lock(s_lock);
    // snprintf cuts the text to size - 1 characters and terminates it; the journal is cleared
    // either way, so a cut tail is lost.
    snprintf(buffer, size, "%s", s_journal.c_str());
    s_journal.clear();
}

// The handle the next successful UC_Cam_Open hands out (0: one per camera index).
STUB_HOOK void stub_set_next_handle(uint64_t handle)
{
    // Setting 0 returns to handles derived from the index.
    s_nextHandle = handle;
}

// The handle the next successful stream or event open hands out.
STUB_HOOK void stub_set_next_channel_handle(uint64_t handle)
{
    s_nextChannelHandle = handle;
}

// The named entry point throws instead of answering.
STUB_HOOK void stub_throw_in(const char* name)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_throwIn = name;
}

STUB_HOOK void stub_set_cameras(int32_t count)
{
    s_cameras = count;
}

STUB_HOOK void stub_set_register(uint64_t address, uint32_t value)
{
    std::lock_guard<std::mutex> lock(s_lock);
    // The same map ReadReg fills from and WriteReg stores into, so scripted values and written
    // values mix.
    s_registers[address] = value;
}

STUB_HOOK void stub_set_words_done(uint32_t words)
{
    s_wordsDone = words;
}

STUB_HOOK void stub_set_user_name(const char* name)
{
    s_userName = name;
}

STUB_HOOK void stub_set_library_version(const char* text)
{
    s_libraryVersion = text;
}

uint32_t UC_Sys_GetNumOfCameras(int32_t* piNum)
{
    // The count is written only on success; a scripted failure reports 0 cameras.
    uint32_t status = Answer("UC_Sys_GetNumOfCameras");
    *piNum = status == 0 ? s_cameras : 0;
    return status;
}

uint32_t UC_Sys_GetInformation(int32_t iCmd, void* pBuf, uint32_t* piSize)
{
    uint32_t status = Answer("UC_Sys_GetInformation " + std::to_string(iCmd));
    if (status != 0)
        return status;
    // Command 1 and 2 answer fixed texts, any other the scripted library version; a 64-character
    // version needs 65 bytes with its terminator.
    return CopyText(iCmd == 1 ? "1.0.26" : iCmd == 2 ? "1.0.1" : s_libraryVersion, pBuf, piSize);
}

uint32_t UC_Cam_Open(uint32_t iIdx, _U3V_SIG_HANDLE*, uint64_t* phCam, bool, const char*)
{
    uint32_t status = Answer("UC_Cam_Open " + std::to_string(iIdx));
    *phCam = status != 0 ? 0 : s_nextHandle != 0 ? s_nextHandle : 0x10000 + iIdx * 0x100;
    return status;
}

uint32_t UC_Cam_ReadReg(uint64_t, uint64_t iAdrs, void* pData, uint32_t* piSize)
{
    char call[64];
    // Lowercase hex without padding, so address 0x20004 journals as "UC_Cam_ReadReg 0x20004".
    snprintf(call, sizeof call, "UC_Cam_ReadReg 0x%llx", static_cast<unsigned long long>(iAdrs));
    uint32_t status = Answer(call);
    // Taken only after Answer returns, since Answer takes the same non-recursive mutex itself.
    std::lock_guard<std::mutex> lock(s_lock);
    if (status == 0 && pData != nullptr) {
        // *piSize counts 32-bit words: word i comes from byte address iAdrs + 4 * i.
        for (uint32_t i = 0; i < *piSize; ++i)
            static_cast<uint32_t*>(pData)[i] = s_registers[iAdrs + 4 * i];
    }
    // Applied even when the status is a failure; a 4-word request with 3 words done reports 3.
    if (*piSize > s_wordsDone)
        *piSize = s_wordsDone;
    return status;
}

uint32_t UC_Cam_WriteReg(uint64_t, uint64_t iAdrs, const void* pData, uint32_t* piSize)
{
    char call[64];
    // Only the first word appears in the journal, or 0 when no data or no words are given.
    snprintf(call, sizeof call, "UC_Cam_WriteReg 0x%llx=%u", static_cast<unsigned long long>(iAdrs),
             pData != nullptr && *piSize > 0 ? *static_cast<const uint32_t*>(pData) : 0u);
    uint32_t status = Answer(call);
    std::lock_guard<std::mutex> lock(s_lock);
    if (status == 0 && pData != nullptr) {
        for (uint32_t i = 0; i < *piSize; ++i)
            s_registers[iAdrs + 4 * i] = static_cast<const uint32_t*>(pData)[i];
    }
    // Same cap as for reads, applied after the words are stored.
    if (*piSize > s_wordsDone)
        *piSize = s_wordsDone;
    return status;
}

uint32_t UC_Cam_GetInformation(uint64_t hCam, uint32_t uiDevIdx, uint32_t iIdx, void* pBuf, uint32_t* piSize)
{
    uint32_t status = Answer("UC_Cam_GetInformation " + std::to_string(iIdx));
    if (status != 0)
        return status;
    // A camera of lower index n, or of handle 0x10000 + n * 0x100.
    const uint32_t camera = hCam != 0 ? static_cast<uint32_t>((hCam - 0x10000) / 0x100) : uiDevIdx;
    // Indexes 0x1012 to 0x1014 answer these numbers as 4 raw bytes, no size checked; the second
    // depends on the camera, e.g. camera 1 gives 8.
    const uint32_t numbers[] = {0x400000, 7 + camera, 3};
    if (iIdx >= 0x1012 && iIdx <= 0x1014) {
        memcpy(pBuf, &numbers[iIdx - 0x1012], 4);
        return 0;
    }
    const char* texts[] = {"", "StubMaker", "StubModel", "StubFamily", "1.0.0", "StubInfo"};
    // 6 gives the serial "STUB" plus the camera number, 7 the scripted user name, 1 to 5 the fixed
    // texts, 0 and anything above 7 an empty text.
    std::string text = iIdx == 6 ? "STUB" + std::to_string(camera) : iIdx == 7 ? s_userName
                                                                   : iIdx <= 5 ? texts[iIdx] : "";
    return CopyText(text, pBuf, piSize);
}

// Stream and event opens hand out the scripted channel handle.
static uint32_t OpenChannel(const char* call, uint64_t* phHandle)
{
    // The handle is written only on success and only where a pointer is given.
    uint32_t status = Answer(call);
    if (status == 0 && phHandle != nullptr)
        *phHandle = s_nextChannelHandle;
    return status;
}

uint32_t UC_Strm_Open(uint64_t, _U3V_SIG_HANDLE*, int32_t, uint32_t, uint64_t* phStrm)
{
    return OpenChannel("UC_Strm_Open", phStrm);
}

uint32_t UC_Strm_OpenSimple(uint64_t, _U3V_SIG_HANDLE*, int32_t, uint32_t, uint32_t, int32_t, uint64_t* phStrm)
{
    return OpenChannel("UC_Strm_OpenSimple", phStrm);
}

uint32_t UC_Evt_OpenUsingGenICam(uint64_t, int32_t, uint32_t, uint64_t* phEvt)
{
    return OpenChannel("UC_Evt_OpenUsingGenICam", phEvt);
}

uint32_t UC_Evt_Open(uint64_t, _U3V_SIG_HANDLE*, int32_t, uint64_t* phEvt)
{
    return OpenChannel("UC_Evt_Open", phEvt);
}

uint32_t UC_Misc_GetLastGenICamError(_UC_GENICAM_ERROR_INFO* pInfo)
{
    uint32_t status = Answer("UC_Misc_GetLastGenICamError");
    if (status == 0) {
        // String literals have static storage, so the pointers stay valid after return.
        pInfo->pszDescription = "Stub error description";
        pInfo->pszFileName = "StubFile.cpp";
        pInfo->uiSourceLine = 42;
    }
    return status;
}

// Entry points that only answer their scripted status.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STUB_ENTRY(name, params) \
    uint32_t UC_##name params { return Answer("UC_" #name); }
// Each line defines UC_ plus the name with the given parameters, e.g. UC_Cam_Close(uint64_t hCam),
// answering Answer("UC_Cam_Close"): parameters are ignored and journal lines carry no argument.
// The two #ifndef blocks leave a symbol out entirely when the variant's macro is defined at build
// time.
STUB_ENTRY(Sys_Initialize, ())
STUB_ENTRY(Sys_Terminate, ())
STUB_ENTRY(Cam_Close, (uint64_t hCam))
STUB_ENTRY(Cam_GetXmlData, (uint64_t hCam, void* pBuf, uint32_t* piSize))
STUB_ENTRY(Cam_GetParentAdpInfo, (uint64_t hCam, uint32_t iIdx, uint32_t* puiValues))
STUB_ENTRY(Cam_Reset, (uint64_t hCam))
#ifndef STUB_WITHOUT_CAM_ABORT_PIPE
STUB_ENTRY(Cam_AbortPipe, (uint64_t hCam, uint32_t iFlg))
#endif
STUB_ENTRY(Cam_ResetPipe, (uint64_t hCam, uint32_t iFlg))
STUB_ENTRY(Nd_GetNode, (uint64_t hCam, const char* pszName, uint64_t* phNode))
STUB_ENTRY(Nd_GetType, (uint64_t hNode, int32_t* piType))
STUB_ENTRY(Nd_GetNumOfFeatures, (uint64_t hNode, int32_t* piNum))
STUB_ENTRY(Nd_GetFeatureByIndex, (uint64_t hNode, int32_t iIndex, uint64_t* phNode))
STUB_ENTRY(Nd_GetName, (uint64_t hNode, char* pszBuf, uint32_t* piSize))
STUB_ENTRY(Nd_GetAccessMode, (uint64_t hNode, int32_t* piMode))
STUB_ENTRY(Nd_GetVisibility, (uint64_t hNode, int32_t* piVisibility))
STUB_ENTRY(Nd_GetCachingMode, (uint64_t hNode, int32_t* piMode))
STUB_ENTRY(Nd_GetDescription, (uint64_t hNode, char* pszBuf, uint32_t* piSize))
STUB_ENTRY(Nd_GetToolTip, (uint64_t hNode, char* pszBuf, uint32_t* piSize))
STUB_ENTRY(Nd_GetRepresentation, (uint64_t hNode, int32_t* piRepresentation))
STUB_ENTRY(Nd_GetUnit, (uint64_t hNode, char* pszBuf, uint32_t* piSize))
STUB_ENTRY(Nd_GetIntMin, (uint64_t hNode, int64_t* piValue))
STUB_ENTRY(Nd_GetIntMax, (uint64_t hNode, int64_t* piValue))
STUB_ENTRY(Nd_GetIntInc, (uint64_t hNode, int64_t* piValue))
STUB_ENTRY(Nd_SetIntValue, (uint64_t hNode, int64_t iValue, bool bVerify))
STUB_ENTRY(Nd_GetIntValue, (uint64_t hNode, int64_t* piValue, bool bVerify, bool bIgnoreCache))
STUB_ENTRY(Nd_GetFloatMin, (uint64_t hNode, double* pdValue))
STUB_ENTRY(Nd_GetFloatMax, (uint64_t hNode, double* pdValue))
STUB_ENTRY(Nd_GetFloatHasInc, (uint64_t hNode, bool* pbValue))
STUB_ENTRY(Nd_GetFloatInc, (uint64_t hNode, double* pdValue))
STUB_ENTRY(Nd_GetFloatDisplayNotation, (uint64_t hNode, int32_t* piNotation))
STUB_ENTRY(Nd_GetFloatDisplayPrecision, (uint64_t hNode, int64_t* piPrecision))
STUB_ENTRY(Nd_SetFloatValue, (uint64_t hNode, double dValue, bool bVerify))
STUB_ENTRY(Nd_GetFloatValue, (uint64_t hNode, double* pdValue, bool bVerify, bool bIgnoreCache))
STUB_ENTRY(Nd_SetBoolValue, (uint64_t hNode, bool bValue, bool bVerify))
STUB_ENTRY(Nd_GetBoolValue, (uint64_t hNode, bool* pbValue, bool bVerify, bool bIgnoreCache))
STUB_ENTRY(Nd_CmdExecute, (uint64_t hNode, bool bVerify))
STUB_ENTRY(Nd_GetCmdIsDone, (uint64_t hNode, bool* pbDone, bool bVerify))
STUB_ENTRY(Nd_SetStrValue, (uint64_t hNode, const char* pszValue, bool bVerify))
STUB_ENTRY(Nd_GetStrValue, (uint64_t hNode, char* pszBuf, uint32_t* piSize, bool bVerify, bool bIgnoreCache))
STUB_ENTRY(Nd_GetNumOfEnumEntries, (uint64_t hNode, int32_t* piNum))
STUB_ENTRY(Nd_SetEnumIntValue, (uint64_t hNode, int64_t iValue, bool bVerify))
STUB_ENTRY(Nd_GetEnumIntValue, (uint64_t hNode, int64_t* piValue, bool bVerify, bool bIgnoreCache))
STUB_ENTRY(Nd_SetEnumStrValue, (uint64_t hNode, const char* pszValue, bool bVerify))
STUB_ENTRY(Nd_GetEnumStrValue, (uint64_t hNode, char* pszBuf, uint32_t* piSize, bool bVerify, bool bIgnoreCache))
STUB_ENTRY(Nd_GetEnumEntryByIndex, (uint64_t hNode, uint32_t uiIndex, uint64_t* phNode))
STUB_ENTRY(Nd_GetEnumEntryIntValue, (uint64_t hNode, int64_t* piValue))
STUB_ENTRY(Nd_GetEnumEntryStrValue, (uint64_t hNode, char* pszBuf, uint32_t* piSize))
STUB_ENTRY(Strm_Close, (uint64_t hStrm))
STUB_ENTRY(Strm_StartAcquisition, (uint64_t hStrm, UC_ACQ_MODE_TYPE eAcquisitionModeType))
STUB_ENTRY(Strm_StopAcquisition, (uint64_t hStrm))
STUB_ENTRY(Strm_RegisterBuffer, (uint64_t hStrm, void* pBuf, int32_t iSize, uint64_t* phBuf))
STUB_ENTRY(Strm_DeregisterBuffer, (uint64_t hStrm, uint64_t hBuf))
STUB_ENTRY(Strm_QueueBuffer, (uint64_t hStrm, uint64_t hBuf))
STUB_ENTRY(Strm_GetBuffer, (uint64_t hStrm, uint64_t* phBuf, void** ppPayload, uint32_t* piSize, void** ppLeader, void** ppTrailer))
STUB_ENTRY(Strm_FlushQueue, (uint64_t hStrm))
STUB_ENTRY(Strm_GetBufferInformation, (uint64_t hStrm, uint64_t hBuf, _UC_BUF_INFO* pInfo))
STUB_ENTRY(Strm_GetImage, (uint64_t hStrm, void* pBuf, uint32_t* piSize, _UC_IMAGE_INFO* pInfo))
STUB_ENTRY(Strm_GetApiCurrentBufferIndex, (uint64_t hStrm, uint32_t* puiIndex))
STUB_ENTRY(Strm_LockApiImageBufferPointer, (uint64_t hStrm, uint32_t uiIndex, _UC_IMAGE_INFO* pInfo))
STUB_ENTRY(Strm_UnlockApiImageBufferPointer, (uint64_t hStrm, uint32_t uiIndex))
STUB_ENTRY(Strm_SetCallbackImageAcquired, (uint64_t hStrm, void* pContext, UC_CALLBACK_IMAGE_ACQUIRED pCallback))
STUB_ENTRY(Strm_SetCallbackImageError, (uint64_t hStrm, void* pContext, UC_CALLBACK_IMAGE_ERROR pCallback))
STUB_ENTRY(Strm_SetCallbackLostImage, (uint64_t hStrm, void* pContext, UC_CALLBACK_LOST_IMAGE pCallback))
STUB_ENTRY(Strm_GetLostCount, (uint64_t hStrm, uint64_t* piLostCount))
STUB_ENTRY(Evt_Register, (uint64_t hEvt, const char* pEvtNotificationName, const char* pEvtName, _U3V_SIG_HANDLE* hSignal))
#ifndef STUB_WITHOUT_EVT_REGISTER_CB
STUB_ENTRY(Evt_RegisterCB, (uint64_t hEvt, const char* pEvtNotificationName, const char* pEvtName, void* pContext, UC_CALLBACK_EVENT pCallback))
#endif
STUB_ENTRY(Evt_Deregister, (uint64_t hEvt, const char* pEvtName))
STUB_ENTRY(Evt_RegisterBuffer, (uint64_t hEvt, void* pBuf, int32_t iSize, uint64_t* phBuf))
STUB_ENTRY(Evt_DeregisterBuffer, (uint64_t hEvt, uint64_t hBuf))
STUB_ENTRY(Evt_QueueBuffer, (uint64_t hEvt, uint64_t hBuf))
STUB_ENTRY(Evt_GetBuffer, (uint64_t hEvt, uint64_t* phBuf, _U3V_EVT_REQ** ppRequest))
STUB_ENTRY(Evt_FlushQueue, (uint64_t hEvt))
STUB_ENTRY(Evt_Close, (uint64_t hEvt))
STUB_ENTRY(LogCamInitializeMem, (uint32_t size, uint32_t level))
STUB_ENTRY(LogCamInitializeFile, (const char* path, bool bAppend, uint32_t level))
STUB_ENTRY(LogCamTerminate, ())
STUB_ENTRY(LogCamWrite, (uint32_t level, const char* text))
STUB_ENTRY(LogCamMemFlush, ())
STUB_ENTRY(LogCamOutMemToFile, (const char* path))
STUB_ENTRY(LogInitializeMem, (uint32_t size, uint32_t level))
STUB_ENTRY(LogInitializeFile, (const char* path, bool bAppend, uint32_t level))
STUB_ENTRY(LogTerminate, ())
STUB_ENTRY(LogWrite, (uint32_t level, const char* text))
STUB_ENTRY(LogMemFlush, ())
STUB_ENTRY(LogOutMemToFile, (const char* path))
STUB_ENTRY(Cam_SaveParameter, (uint64_t hCam, const char* pszFileName))
STUB_ENTRY(Cam_LoadParameter, (uint64_t hCam, const char* pszFileName, bool bEnableDPC))
