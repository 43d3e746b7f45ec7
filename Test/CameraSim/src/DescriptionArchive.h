// Packs a description file into a ZIP archive in memory, the form a camera serves
// when its manifest says "ZIP". The only place that knows which ZIP library we use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

// The archive holding one file `name` with `text` (deflated). Empty on failure.
std::vector<uint8_t> zipDescription(const std::string& name, const std::string& text);

}  // namespace camsim
