#include "LogModule.h"
namespace orvu {
LogModule::LogModule(const LogNames& names, std::atomic<bool>* activeFlag)
    : names_(&names), active_(activeFlag ? activeFlag : &ownActive_) {}
LogModule::~LogModule() {}
uint32_t LogModule::InitializeMem(uint32_t, uint32_t) { return kLogStsUnsuccessful; }
uint32_t LogModule::InitializeFile(const char*, bool, uint32_t) { return kLogStsUnsuccessful; }
uint32_t LogModule::Terminate() { return kLogStsUnsuccessful; }
uint32_t LogModule::Write(uint32_t, const char*) { return kLogStsUnsuccessful; }
uint32_t LogModule::MemFlush() { return kLogStsUnsuccessful; }
uint32_t LogModule::OutMemToFile(const char*) { return kLogStsUnsuccessful; }
uint32_t LogModule::WriteLogApi(uint32_t, const char*) { return kLogStsUnsuccessful; }
uint32_t LogModule::WriteLogApiF(uint32_t, const char*, ...) { return kLogStsUnsuccessful; }
uint32_t LogModule::WriteLog2(uint32_t, const char*) { return kLogStsUnsuccessful; }
uint32_t LogModule::WriteLog(uint32_t, bool, const char*) { return kLogStsUnsuccessful; }
uint32_t LogModule::GetLogLevel() const { return level_.load(); }
int CheckAndMakeDirectory(const char*) { return 0; }
bool FreeSpaceKiB(const char*, uint64_t*) { return false; }
}  // namespace orvu
