/*
 * Passes a node event on, either by setting a signal record or by calling a C callback with the
 * stored handles and context, whichever registration came last; only every second event is passed
 * on.
 */
#include "CEventCallback.h"

CEventCallback::CEventCallback()
    : m_bToggle(false), m_hSignal(nullptr), m_pCallback(nullptr), m_hCam(0), m_hEvt(0), m_pContext(nullptr)
{
}

void CEventCallback::SetReceiveCompleteEventHandle(_U3V_SIG_HANDLE* hSignal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hSignal = hSignal;
    m_pCallback = nullptr;
    m_hCam = 0;
    m_hEvt = 0;
    m_pContext = nullptr;
    m_bToggle = false;
}

void CEventCallback::SetReceiveCompleteEventCallBack(uint64_t hCam, uint64_t hEvt, void* pContext,
                                                     UC_CALLBACK_EVENT pCallback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hSignal = nullptr;
    m_pCallback = pCallback;
    m_hCam = hCam;
    m_hEvt = hEvt;
    m_pContext = pContext;
    m_bToggle = false;
}

void CEventCallback::OnEvent(GenApi::INode*)
{
    _U3V_SIG_HANDLE* signal;
    UC_CALLBACK_EVENT callback;
    uint64_t hCam, hEvt;
    void* context;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After a registration the first call flips to true and returns, the second flips back and
        // acts, the third is skipped, and so on.
        m_bToggle = !m_bToggle;
        if (m_bToggle)
            return;
        // Copied under the mutex so that the signal or callback runs with the mutex released.
        signal = m_hSignal;
        callback = m_pCallback;
        hCam = m_hCam;
        hEvt = m_hEvt;
        context = m_pContext;
    }
    if (signal != nullptr) {
        UC_SysSetSignal(signal);
    } else if (callback != nullptr) {
        // The caller's function may take this registration off, which deletes this object:
        // nothing of it is used after the call.
        callback(hCam, hEvt, context);
    }
}
