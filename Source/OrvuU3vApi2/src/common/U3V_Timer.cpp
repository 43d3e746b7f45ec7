#include "U3V_Timer.h"
#include "U3V_TimerCtrl.h"
U3V_Timer::U3V_Timer(U3V_TimerCtrl* pool) : pool_(pool) {}
U3V_Timer::~U3V_Timer() {}
uint32_t U3V_Timer::CreateTimer() { return 10; }
uint32_t U3V_Timer::SetTimer(void*, U3V_TimerCallback, uint64_t) { return 0; }
uint32_t U3V_Timer::AbortTimer() { return 0; }
void U3V_Timer::Invalidate() {}
void U3V_Timer::TerminateTimer() {}
void U3V_Timer::ThreadMain() {}
