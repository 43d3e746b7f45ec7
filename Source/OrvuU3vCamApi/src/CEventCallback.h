// Target of the node callback of one registered camera event: sets the caller's signal or
// calls the caller's function. The event thread reads what to do under the object's own
// mutex, so a registration can be taken off from any thread without the node map's lock:
// no call begins after that.
#pragma once

#include <cstdint>
#include <mutex>

#include "GenApi/INode.h"
#include "OrvuU3vCamApi.h"

class CEventCallback {
public:
    CEventCallback();

    void SetReceiveCompleteEventHandle(_U3V_SIG_HANDLE* hSignal);
    void SetReceiveCompleteEventCallBack(uint64_t hCam, uint64_t hEvt, void* pContext, UC_CALLBACK_EVENT pCallback);
    // Called by the node map with the event's node. Every event message is delivered
    // twice, so only every second call acts.
    void OnEvent(GenApi::INode* pNode);

private:
    std::mutex m_mutex;
    bool m_bToggle;
    _U3V_SIG_HANDLE* m_hSignal;
    UC_CALLBACK_EVENT m_pCallback;
    uint64_t m_hCam;
    uint64_t m_hEvt;
    void* m_pContext;
};
