#include "CEventCallback.h"

CEventCallback::CEventCallback()
    : m_bToggle(false), m_hSignal(nullptr), m_pCallback(nullptr), m_hCam(0), m_hEvt(0), m_pContext(nullptr)
{
}

void CEventCallback::SetReceiveCompleteEventHandle(_U3V_SIG_HANDLE* hSignal)
{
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
    m_hSignal = nullptr;
    m_pCallback = pCallback;
    m_hCam = hCam;
    m_hEvt = hEvt;
    m_pContext = pContext;
    m_bToggle = false;
}

void CEventCallback::OnEvent(GenApi::INode*)
{
    m_bToggle = !m_bToggle;
    if (m_bToggle)
        return;
    if (m_hSignal != nullptr) {
        UC_SysSetSignal(m_hSignal);
    } else if (m_pCallback != nullptr) {
        // The caller's function may take this registration off, which deletes this object:
        // nothing of it is used after the call.
        m_pCallback(m_hCam, m_hEvt, m_pContext);
    }
}
