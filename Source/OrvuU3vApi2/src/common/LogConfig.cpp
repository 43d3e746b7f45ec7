#include "LogConfig.h"

#include "ConfigFile.h"

#include <cstdlib>
#include <cstring>

namespace orvu {

namespace {

const char* const kLevelWords[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};

void RemoveChars(std::string& text, const char* chars)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (std::strchr(chars, c) == nullptr)
            kept += c;
    }
    text.swap(kept);
}

// A decimal number made of digits only that fits in 32 bits.
bool ParseSize(const std::string& text, uint32_t* size)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull)
        return false;
    *size = static_cast<uint32_t>(value);
    return true;
}

// Replaces one ${NAME} placeholder by the variable's value; an unset variable leaves the text.
void ExpandVariable(std::string& path)
{
    const size_t open = path.find("${");
    if (open == std::string::npos)
        return;
    const size_t close = path.find('}', open + 2);
    if (close == std::string::npos)
        return;
    const std::string name = path.substr(open + 2, close - open - 2);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return;
    path.replace(open, close - open + 1, value);
    // "${HOME}/x" with HOME ending in "/" would give "//".
    for (size_t at = path.find("//"); at != std::string::npos; at = path.find("//", at))
        path.erase(at, 1);
}

std::string LogFileName(const char* key, std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H%M%S.txt", &local);
    return std::string(key) + stamp;
}

}  // namespace

LogLine ParseLogLine(const std::string& line, const char* key, std::time_t now)
{
    LogLine result;
    if (line.find(key) == std::string::npos)
        return result;
    result.hasKey = true;

    // The key and its separator are expected at the very start of the line.
    const size_t keySkip = std::strlen(key) + 1;
    std::string rest = keySkip < line.size() ? line.substr(keySkip) : std::string();

    if (rest.find("MEMORY") != std::string::npos) {
        result.memory = true;
        rest.erase(0, 7);  // "MEMORY" and its separator
    } else if (rest.find("FILE") != std::string::npos) {
        result.memory = false;
        rest.erase(0, 5);  // "FILE" and its separator
    } else {
        return result;
    }
    result.hasMode = true;

    const size_t pathAt = rest.find("PATH=");
    if (pathAt == std::string::npos)
        return result;
    result.hasPath = true;
    std::string path = rest.substr(pathAt + 5);
    ExpandVariable(path);
    RemoveChars(path, "\n\r");
    // Blanks around the path do not matter (a comment after it leaves some behind).
    const size_t first = path.find_first_not_of(" \t");
    path = first == std::string::npos ? std::string()
                                      : path.substr(first, path.find_last_not_of(" \t") - first + 1);
    RemoveChars(path, "\"");
    if (path.empty())
        return result;
    if (path.back() != '/')
        path += '/';
    result.path = path + LogFileName(key, now);

    // The level word is looked for in the whole rest, path text included, in this order.
    for (uint32_t level = 0; level < 5; ++level) {
        const size_t at = rest.find(kLevelWords[level]);
        if (at != std::string::npos) {
            result.hasLevel = true;
            result.level = level;
            rest.erase(at);
            break;
        }
    }
    if (!result.hasLevel)
        return result;

    if (result.memory) {
        RemoveChars(rest, " \t,");
        if (!ParseSize(rest, &result.size) || result.size < 32)
            return result;
    }
    result.valid = true;
    return result;
}

LogConfig::LogConfig(LogModule& log) : log_(log) {}

void LogConfig::Load(const std::function<bool(const std::string&)>& otherKeys)
{
    ReadConfigLines([&](const std::string& line) {
        if (otherKeys && otherKeys(line))
            return;
        ApplyLine(line);
    });
}

void LogConfig::ApplyLine(const std::string& line)
{
    const LogLine parsed = ParseLogLine(CutConfigComment(line), log_.Names().key, std::time(nullptr));
    // Mode and path are taken before the line is checked further, so a later line that the
    // running log refuses still decides where the final dump goes.
    if (parsed.hasMode)
        memoryType_ = parsed.memory;
    if (parsed.hasPath)
        logPath_ = parsed.path;
    if (!parsed.valid)
        return;
    const uint32_t status = parsed.memory ? log_.InitializeMem(parsed.size, parsed.level)
                                          : log_.InitializeFile(parsed.path.c_str(), false, parsed.level);
    if (status == kLogStsSuccess)
        configured_ = true;
}

void LogConfig::Close()
{
    if (!configured_)
        return;
    if (memoryType_ && !logPath_.empty())
        log_.OutMemToFile(logPath_.c_str());
    log_.Terminate();
    configured_ = false;
}

}  // namespace orvu
