// The SDK's optional configuration file "OrvuCamSDK.cfg": where it is and how its lines are
// read. Each library looks at the lines of its own key words; see LogConfig for the log line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvu {

constexpr const char* kConfigFileName = "OrvuCamSDK.cfg";
constexpr size_t kConfigPieceLength = 255;  // longer lines are read as several lines

// Next to the running program, else "$ORVUCAMSDK/lib/"; empty when neither exists.
std::string FindConfigFile();

// Calls `onLine` for every line of `path`, read in pieces of at most 255 characters, with the
// text from the first "//" on cut off (line feeds stay). False when the file cannot be read.
bool ReadConfigLines(const std::string& path, const std::function<void(const std::string&)>& onLine);

// The same for the file FindConfigFile picks; false when there is none.
bool ReadConfigLines(const std::function<void(const std::string&)>& onLine);

// Lines of the found file that hold `key` anywhere (comments already cut), in file order.
std::vector<std::string> ConfigLinesWithKey(const char* key);

// Cuts `line` at its first "//".
std::string CutConfigComment(const std::string& line);

}  // namespace orvu
