#include "U3V_TimerCtrl.h"
U3V_TimerCtrl::U3V_TimerCtrl() {}
U3V_TimerCtrl::~U3V_TimerCtrl() {}
uint32_t U3V_TimerCtrl::PoolCreate() { return kStsNoMemory; }
void U3V_TimerCtrl::PoolDestroy() {}
U3V_Timer* U3V_TimerCtrl::GetTimer() { return nullptr; }
void U3V_TimerCtrl::PutTimer(U3V_Timer*) {}
uint32_t U3V_TimerCtrl::GetInternalTimerId() { return 1; }
void U3V_TimerCtrl::WaitForCallbacks(void*) {}
size_t U3V_TimerCtrl::TimerCount() const { return 0; }
size_t U3V_TimerCtrl::FreeCount() const { return 0; }
void U3V_TimerCtrl::SetNextTimerId(uint64_t) {}
uint32_t U3V_TimerCtrl::StartRecycleThread() { return 0; }
uint32_t U3V_TimerCtrl::PoolCreateNewTimer(U3V_Timer**) { return kStsNoMemory; }
void U3V_TimerCtrl::RecycleThreadMain() {}
bool U3V_TimerCtrl::BeginCallback(U3V_Timer*, void*) { return false; }
void U3V_TimerCtrl::EndCallback(U3V_Timer*) {}
