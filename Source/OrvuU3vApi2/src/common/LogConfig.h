// Starting a library's log from its line in the configuration file, and undoing it.
//
// Log line grammar: key, one separator, MEMORY or FILE, one separator, then (comma separated,
// blanks ignored) for MEMORY the ring size (at least 32), a level word and
// PATH=<folder> to the end of the line (blanks around it and quotes removed; one ${VAR}
// placeholder replaced).
// The log file is <folder>/<key>_YYYYMMDD_hhmmss.txt with the local time of the read.
#pragma once

#include "LogModule.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace orvu {

// How far one line got through the grammar. Mode and path change the reader's state even when
// a later step rejects the line.
struct LogLine {
    bool hasKey = false;
    bool hasMode = false;     // MEMORY or FILE found: `memory` is valid
    bool memory = false;
    bool hasPath = false;     // PATH= found: `path` is valid (may be empty)
    std::string path;         // folder + file name, or empty when the folder text was empty
    bool hasLevel = false;
    uint32_t level = 0;
    uint32_t size = 0;        // MEMORY ring size
    bool valid = false;       // the log should be started from this line
};

// Parses one configuration line (comment already cut) for `key`; `now` gives the file name's
// time stamp.
LogLine ParseLogLine(const std::string& line, const char* key, std::time_t now);

class LogConfig {
public:
    explicit LogConfig(LogModule& log);  // key and file prefix from log.Names().key

    // Reads the configuration file and starts the log from the lines of the key. `otherKeys`,
    // when given, sees every line first (comment cut) and returns true for a line it took for
    // one of the library's own further keys; such a line is not read as a log line.
    void Load(const std::function<bool(const std::string&)>& otherKeys = {});

    // One line of the file: the log line's effect on the state, then the start when valid.
    void ApplyLine(const std::string& line);

    // Forgets the log path (the upper libraries clear it before every read).
    void ClearPath() { logPath_.clear(); }

    // Undoes what the configuration started: a memory log is first dumped to the log path.
    // A log started by the application itself is left running.
    void Close();

    const std::string& LogPath() const { return logPath_; }
    bool MemoryType() const { return memoryType_; }
    bool Configured() const { return configured_; }

private:
    LogModule& log_;
    std::string logPath_;
    bool memoryType_ = false;
    bool configured_ = false;
};

}  // namespace orvu
