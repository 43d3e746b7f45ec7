#include "LogConfig.h"
namespace orvu {
LogLine ParseLogLine(const std::string&, const char*, std::time_t) { return {}; }
LogConfig::LogConfig(LogModule& log) : log_(log) {}
void LogConfig::Load(const std::function<bool(const std::string&)>&) {}
void LogConfig::ApplyLine(const std::string&) {}
void LogConfig::Close() {}
}  // namespace orvu
