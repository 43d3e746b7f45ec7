// The process-wide text log of one library: a memory ring dumped to a file on request, or a
// file written line by line. Each stack library owns one instance built from its LogNames.
//
// Line format: "%.06f,API " (library lines) or "%.06f,APL " (application lines) with the
// seconds since the start, the level tag ("DEBUG," "INFO ," "WARN ," "ERROR," "FATAL,"),
// "ThreadId:0x%08x," and the text (at most 254 characters) plus "\n". Raw text goes out as is.
#pragma once

#include "LogFileSystem.h"
#include "LogNames.h"

#include <ctime>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orvu {

enum LOG_LEVEL : uint32_t {
    LOG_LEVEL_DEBUG = 0,
    LOG_LEVEL_INFO = 1,
    LOG_LEVEL_WARN = 2,
    LOG_LEVEL_ERROR = 3,
    LOG_LEVEL_FATAL = 4,
};

// Results shared by all instances (the others come from LogNames).
constexpr uint32_t kLogStsSuccess = 0;
constexpr uint32_t kLogStsAlreadyInitialized = 2;
constexpr uint32_t kLogStsUnsuccessful = 0xFFFFFFFF;

// The exported "log runs" flag of a library is a byte; the module keeps it as an atomic of the
// same size so trace writers may test it without the lock.
static_assert(sizeof(std::atomic<bool>) == 1 && std::atomic<bool>::is_always_lock_free,
              "active flag must be one lock-free byte");

class LogModule {
public:
    static constexpr uint32_t kMaxTextLength = 254;   // library and application lines
    static constexpr uint32_t kMaxRawMemoryBytes = 512;  // raw text into the ring
    static constexpr uint32_t kMaxPathLength = 4095;
    // Largest memory ring: some hundred thousand lines, allocated and zeroed at the start
    // within a fraction of a second. Larger sizes are refused as a bad parameter.
    static constexpr uint32_t kMaxRingSize = 64u << 20;  // 64 MiB
    // A ring size InitializeMem takes: 1 to kMaxRingSize bytes.
    static constexpr bool RingSizeFits(uint32_t size) { return size != 0 && size <= kMaxRingSize; }

    // `activeFlag` is the library's exported flag (nullptr: the module keeps its own). Both
    // must outlive the module.
    explicit LogModule(const LogNames& names, std::atomic<bool>* activeFlag = nullptr);
    ~LogModule();

    LogModule(const LogModule&) = delete;
    LogModule& operator=(const LogModule&) = delete;

    // Bodies of the library's exported log functions. Results: 0; 2 when a start finds the log
    // running; the instance's bad-parameter code for size 0 or above kMaxRingSize, a NULL path,
    // a level above FATAL or a folder that cannot be made; its no-memory code when the ring
    // cannot be allocated or the disk holds less than minFreeKiB; 0xFFFFFFFF when stopped, in
    // the wrong mode, or when the file cannot be opened (10 tries) or written.
    uint32_t InitializeMem(uint32_t size, uint32_t level);
    uint32_t InitializeFile(const char* path, bool append, uint32_t level);  // append false empties
    uint32_t Terminate();
    uint32_t Write(uint32_t level, const char* text);  // application line ("APL")
    uint32_t MemFlush();                             // ring emptied, bytes no longer dumped
    uint32_t OutMemToFile(const char* path);         // header, then the ring oldest first

    // Library line ("API"), used for the ENTER/EXIT trace.
    uint32_t WriteLogApi(uint32_t level, const char* text);
    // Same with printf formatting into a 256-byte buffer.
    uint32_t WriteLogApiF(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Raw text without line head or line feed (memory mode keeps its first 512 bytes).
    uint32_t WriteLog2(uint32_t level, const char* text);
    // The line writer behind Write and WriteLogApi.
    uint32_t WriteLog(uint32_t level, bool libraryLine, const char* text);

    uint32_t GetLogLevel() const;  // minimum level given at the last start
    bool IsActive() const { return active_->load(std::memory_order_acquire); }
    const LogNames& Names() const { return *names_; }

private:
    enum Mode : uint32_t { kModeNone = 0, kModeMemory = 1, kModeFile = 2 };

    // Whether a line at `level` is written; when not, `refusal` is the writer's answer.
    bool Admits(uint32_t level, uint32_t* refusal) const;
    uint32_t Emit(const char* head, size_t headLen, const char* body, size_t bodyLen);
    void RingAppend(const char* data, size_t len);
    uint32_t AppendToFile(const char* head, size_t headLen, const char* body, size_t bodyLen);
    size_t FormatHead(char* out, size_t cap, uint32_t level, bool libraryLine) const;

    const LogNames* names_;
    std::atomic<bool> ownActive_{false};
    std::atomic<bool>* active_;

    mutable std::mutex lock_;  // serialises writing, flushing and dumping
    Mode mode_ = kModeNone;
    std::atomic<uint32_t> level_{LOG_LEVEL_DEBUG};
    std::unique_ptr<char[]> ring_;
    uint32_t ringSize_ = 0;
    uint32_t writePos_ = 0;
    bool wrapped_ = false;
    char fileName_[kMaxPathLength + 1] = {};
    bool append_ = false;
    // Wall-clock start in microseconds; atomic so a restart never tears it under a late writer.
    std::atomic<int64_t> startMicros_{0};
    time_t startWallClock_ = 0;
};

}  // namespace orvu
