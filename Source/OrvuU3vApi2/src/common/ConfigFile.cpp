#include "ConfigFile.h"
namespace orvu {
std::string FindConfigFile() { return {}; }
bool ReadConfigLines(const std::string&, const std::function<void(const std::string&)>&) { return false; }
bool ReadConfigLines(const std::function<void(const std::string&)>&) { return false; }
std::vector<std::string> ConfigLinesWithKey(const char*) { return {}; }
std::string CutConfigComment(const std::string& line) { return line; }
}  // namespace orvu
