#include "FeatureFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Closes the descriptor when the read ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FeatureFileReadResult ReadFeatureFile(const char* fileName, const FeatureFileLine& onLine)
{
    // Checked before the open, which could wait for a pipe's writer or start a device.
    struct stat st;
    if (stat(fileName, &st) != 0)
        return FeatureFileReadResult::Unreadable;
    if (!S_ISREG(st.st_mode))
        return FeatureFileReadResult::NotRegular;
    // Without waiting, should the name have been replaced by a pipe since.
    FileDescriptor file(open(fileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return FeatureFileReadResult::Unreadable;
    if (fstat(file.get(), &st) != 0)
        return FeatureFileReadResult::Unreadable;
    if (!S_ISREG(st.st_mode))
        return FeatureFileReadResult::NotRegular;
    if (static_cast<unsigned long long>(st.st_size) > kFeatureFileMaxBytes)
        return FeatureFileReadResult::TooLarge;
    return ReadFeatureLines(file.get(), onLine);
}

FeatureFileReadResult ReadFeatureLines(int fd, const FeatureFileLine& onLine)
{
    std::string line;  // the current line so far; its bound keeps it small
    size_t total = 0;
    char chunk[16384];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FeatureFileReadResult::Unreadable;  // a failing disk: not the whole file
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
        if (total > kFeatureFileMaxBytes)
            return FeatureFileReadResult::TooLarge;
        const char* end = chunk + n;
        for (const char* at = chunk; at < end;) {
            const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const char* stop = feed != nullptr ? feed : end;
            if (line.size() + static_cast<size_t>(stop - at) > kFeatureFileMaxLineBytes)
                return FeatureFileReadResult::TooLarge;
            line.append(at, stop);
            if (feed == nullptr)
                break;
            onLine(line);
            line.clear();
            at = feed + 1;
        }
    }
    if (!line.empty())
        onLine(line);
    return FeatureFileReadResult::Whole;
}
