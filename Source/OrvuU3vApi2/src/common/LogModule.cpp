/*
 * Implements LogModule. A start call picks memory or file mode under lock_. Each write passes
 * Admits, gets its time and thread head formatted outside the lock, then Emit appends it to the
 * ring or the file under the lock. The active flag, which may be shared with the library's
 * exports, is set as the last step of a start and cleared by Terminate. OutMemToFile writes a
 * header from LogNames and then the ring bytes, oldest first.
 */
#include "LogModule.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace orvu {

namespace {

// Indexed by level 0–4. Each tag is six characters including the comma, so the heads line up.
const char* const kLevelTags[] = {"DEBUG,", "INFO ,", "WARN ,", "ERROR,", "FATAL,"};

bool WriteAll(FILE* file, const char* data, size_t len)
{
    return len == 0 || std::fwrite(data, 1, len, file) == len;
}

int64_t WallClockMicros()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

uint32_t CurrentThreadId32()
{
    // Gives the kernel thread id rather than a pthread handle, cast to 32 bits for the %08x field.
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

}  // namespace

LogModule::LogModule(const LogNames& names, std::atomic<bool>* activeFlag)
    : names_(&names), active_(activeFlag != nullptr ? activeFlag : &ownActive_)
{
}

LogModule::~LogModule()
{
    active_->store(false);
}

uint32_t LogModule::InitializeMem(uint32_t size, uint32_t level)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (mode_ != kModeNone)
        return kLogStsAlreadyInitialized;
    if (!RingSizeFits(size))
        return names_->statusInvalidParameter;
    // The nothrow new turns a failed allocation into the no-memory status instead of an exception.
    // The ring is zeroed because OutMemToFile treats a zero byte as space that was never written.
    std::unique_ptr<char[]> ring(new (std::nothrow) char[size]);
    if (!ring)
        return names_->statusNoMemory;
    std::memset(ring.get(), 0, size);
    ring_ = std::move(ring);
    ringSize_ = size;
    writePos_ = 0;
    wrapped_ = false;
    mode_ = kModeMemory;
    level_.store(level);
    startMicros_.store(WallClockMicros());
    startWallClock_ = std::time(nullptr);
    active_->store(true, std::memory_order_release);
    return kLogStsSuccess;
}

uint32_t LogModule::InitializeFile(const char* path, bool append, uint32_t level)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (IsActive() || mode_ != kModeNone)
        return kLogStsAlreadyInitialized;
    if (path == nullptr || std::strlen(path) > kMaxPathLength)
        return names_->statusInvalidParameter;
    // Only the last folder level is made. If the parent above it is missing, this returns 0 and
    // the start fails as a bad parameter.
    if (CheckAndMakeDirectory(path) == 0)
        return names_->statusInvalidParameter;
    // Opened once to test it; "w" empties an existing file.
    FILE* file = std::fopen(path, append ? "a" : "w");
    if (file == nullptr)
        return kLogStsUnsuccessful;
    std::fclose(file);
    std::strcpy(fileName_, path);
    append_ = append;
    mode_ = kModeFile;
    level_.store(level);
    startMicros_.store(WallClockMicros());
    active_->store(true, std::memory_order_release);
    return kLogStsSuccess;
}

uint32_t LogModule::Terminate()
{
    if (!IsActive())
        return kLogStsUnsuccessful;
    std::lock_guard<std::mutex> lock(lock_);
    mode_ = kModeNone;
    ring_.reset();
    ringSize_ = 0;
    writePos_ = 0;
    wrapped_ = false;
    fileName_[0] = '\0';
    active_->store(false, std::memory_order_release);
    return kLogStsSuccess;
}

uint32_t LogModule::Write(uint32_t level, const char* text)
{
    return WriteLog(level, false, text);
}

uint32_t LogModule::WriteLogApi(uint32_t level, const char* text)
{
    return WriteLog(level, true, text);
}

uint32_t LogModule::WriteLogApiF(uint32_t level, const char* format, ...)
{
    if (!IsActive())
        return kLogStsUnsuccessful;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return WriteLog(level, true, text);
}

size_t LogModule::FormatHead(char* out, size_t cap, uint32_t level, bool libraryLine) const
{
    const int64_t since = WallClockMicros() - startMicros_.load();
    // Whole seconds and the fraction are converted separately and then added, e.g. since 2500000
    // gives 2 + 0.5 = 2.500000.
    const double elapsed = static_cast<double>(since / 1000000) + static_cast<double>(since % 1000000) / 1e6;
    const int n = std::snprintf(out, cap, "%.06f,%s %sThreadId:0x%08x,", elapsed,
                                libraryLine ? "API" : "APL", kLevelTags[level], CurrentThreadId32());
    return n < 0 ? 0 : (static_cast<size_t>(n) < cap ? static_cast<size_t>(n) : cap - 1);
}

bool LogModule::Admits(uint32_t level, uint32_t* refusal) const
{
    // Checked in order: stopped, below the minimum, above FATAL. A level below the minimum returns
    // false with status 0, so the caller sees a dropped line as success.
    if (!IsActive())
        *refusal = kLogStsUnsuccessful;
    else if (level < level_.load())
        *refusal = kLogStsSuccess;  // below the minimum: dropped, not an error
    else if (level > LOG_LEVEL_FATAL)
        *refusal = names_->statusInvalidParameter;
    else
        return true;
    return false;
}

uint32_t LogModule::WriteLog(uint32_t level, bool libraryLine, const char* text)
{
    uint32_t refusal = kLogStsSuccess;
    if (!Admits(level, &refusal))
        return refusal;
    if (text == nullptr)
        text = "";

    // Formatting happens outside the lock.
    char head[96];
    const size_t headLen = FormatHead(head, sizeof head, level, libraryLine);
    char body[kMaxTextLength + 2];
    // strnlen caps the body at 254 characters. The 256-byte buffer leaves room for the line feed
    // added next.
    size_t bodyLen = strnlen(text, kMaxTextLength);
    std::memcpy(body, text, bodyLen);
    body[bodyLen++] = '\n';
    return Emit(head, headLen, body, bodyLen);
}

uint32_t LogModule::WriteLog2(uint32_t level, const char* text)
{
    uint32_t refusal = kLogStsSuccess;
    if (!Admits(level, &refusal))
        return refusal;
    if (text == nullptr)
        text = "";
    return Emit(nullptr, 0, text, std::strlen(text));
}

uint32_t LogModule::Emit(const char* head, size_t headLen, const char* body, size_t bodyLen)
{
    std::lock_guard<std::mutex> lock(lock_);
    switch (mode_) {
    case kModeMemory:
        if (head == nullptr && bodyLen > kMaxRawMemoryBytes)
            bodyLen = kMaxRawMemoryBytes;
        RingAppend(head, headLen);
        RingAppend(body, bodyLen);
        return kLogStsSuccess;
    case kModeFile:
        return AppendToFile(head, headLen, body, bodyLen);
    default:
        // Reached when Terminate runs between Admits and taking the lock, so the writer gets the
        // stopped status.
        return kLogStsUnsuccessful;  // stopped after the active test
    }
}

void LogModule::RingAppend(const char* data, size_t len)
{
    // Copies at most up to the ring's end, then wraps. Example: ring 32, writePos_ 30, len 5
    // copies 2 bytes, wraps to 0 and sets wrapped_, then copies the other 3.
    while (len > 0) {
        const size_t room = ringSize_ - writePos_;
        const size_t n = len < room ? len : room;
        std::memcpy(ring_.get() + writePos_, data, n);
        data += n;
        len -= n;
        writePos_ += static_cast<uint32_t>(n);
        if (writePos_ == ringSize_) {
            writePos_ = 0;
            wrapped_ = true;
        }
    }
}

uint32_t LogModule::AppendToFile(const char* head, size_t headLen, const char* body, size_t bodyLen)
{
    uint64_t kib = 0;
    // A failed free-space query does not block the write; only a known value below minFreeKiB
    // refuses it.
    if (FreeSpaceKiB(fileName_, &kib) && kib < names_->minFreeKiB)
        return names_->statusNoMemory;
    // The file is opened and closed for every line, so no handle is kept between writes.
    FILE* file = OpenWithRetries(fileName_, "a");
    if (file == nullptr)
        return kLogStsUnsuccessful;
    bool ok = WriteAll(file, head, headLen) && WriteAll(file, body, bodyLen);
    ok = (std::fclose(file) == 0) && ok;
    return ok ? kLogStsSuccess : kLogStsUnsuccessful;
}

uint32_t LogModule::MemFlush()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (mode_ != kModeMemory || !ring_)
        return kLogStsUnsuccessful;
    // Only the positions are reset. The old bytes remain, but with wrapped_ false the dump reads
    // only up to writePos_, so they are not written.
    writePos_ = 0;
    wrapped_ = false;
    return kLogStsSuccess;
}

uint32_t LogModule::OutMemToFile(const char* path)
{
    {
        // This first check fails fast without holding the lock during the disk-space query and the
        // folder creation; the state is checked again after relocking.
        std::lock_guard<std::mutex> lock(lock_);
        if (mode_ != kModeMemory || !ring_)
            return kLogStsUnsuccessful;
    }
    if (path == nullptr)
        return names_->statusInvalidParameter;
    uint64_t kib = 0;
    if (FreeSpaceKiB(path, &kib) && kib < names_->minFreeKiB)
        return names_->statusNoMemory;
    if (CheckAndMakeDirectory(path) == 0)
        return names_->statusInvalidParameter;

    std::lock_guard<std::mutex> lock(lock_);
    if (mode_ != kModeMemory || !ring_)
        return kLogStsUnsuccessful;  // stopped meanwhile
    FILE* file = OpenWithRetries(path, "w");
    if (file == nullptr)
        return kLogStsUnsuccessful;

    char startText[64];
    char nowText[64];
    const time_t now = std::time(nullptr);
    // ctime_r writes at most 26 bytes, ending with its own line feed. The start format adds none,
    // while the now format's extra \n leaves a blank line before the ring bytes.
    ctime_r(&startWallClock_, startText);
    ctime_r(&now, nowText);
    bool ok = std::fprintf(file, names_->versionLine, names_->version) >= 0 &&
              std::fprintf(file, names_->startTimeLine, startText) >= 0 &&
              std::fprintf(file, names_->nowTimeLine, nowText) >= 0;

    // Oldest bytes first; a zero byte marks ring space that was never written.
    const char* ring = ring_.get();
    auto dump = [&](uint32_t from, uint32_t to) {
        // A zero byte ends the range there, which stops the dump at the unwritten tail. The lambda
        // returns true when the range held no zero.
        const void* zero = std::memchr(ring + from, 0, to - from);
        const uint32_t end = zero ? static_cast<uint32_t>(static_cast<const char*>(zero) - ring) : to;
        ok = WriteAll(file, ring + from, end - from) && ok;
        return zero == nullptr;
    };
    if (wrapped_) {
        // When wrapped, writePos_ to the end holds the oldest bytes and 0 to writePos_ the newest.
        // The second part is skipped if the first one hit a zero.
        if (dump(writePos_, ringSize_))
            dump(0, writePos_);
    } else {
        dump(0, writePos_);
    }
    ok = (std::fclose(file) == 0) && ok;
    return ok ? kLogStsSuccess : kLogStsUnsuccessful;
}

uint32_t LogModule::GetLogLevel() const
{
    return level_.load();
}

}  // namespace orvu
