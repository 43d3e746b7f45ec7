#include "FeatureFileFilter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool Holds(const std::string& line, const char* text)
{
    return line.find(text) != std::string::npos;
}

// The feature name of a value line, cut as the feature bag reader cuts it: up to the tab,
// else up to the first blank.
std::string FeatureName(const std::string& line)
{
    size_t end = line.find('\t');
    if (end == std::string::npos)
        end = line.find(' ');
    std::string name = line.substr(0, end);
    if (!name.empty() && name.back() == '\r')
        name.pop_back();
    return name;
}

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

bool ReadFeatureFile(const char* fileName, std::string* pText)
{
    pText->clear();
    FileDescriptor file(open(fileName, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return true;
    struct stat st;
    if (fstat(file.get(), &st) != 0)
        return true;
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kFeatureFileMaxBytes)
        return false;
    if (S_ISREG(st.st_mode))
        pText->reserve(static_cast<size_t>(st.st_size));
    size_t lineLength = 0;  // bytes of the current line so far
    char chunk[16384];
    for (;;) {
        ssize_t n = read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0) {
            pText->clear();  // a folder, a failing disk: read as nothing rather than a part
            return true;
        }
        const char* end = chunk + n;
        for (const char* at = chunk; at < end;) {
            const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            lineLength += static_cast<size_t>((feed != nullptr ? feed : end) - at);
            if (lineLength > kFeatureFileMaxLineBytes) {
                pText->clear();
                return false;
            }
            if (feed == nullptr)
                break;
            lineLength = 0;
            at = feed + 1;
        }
        if (pText->size() + static_cast<size_t>(n) > kFeatureFileMaxBytes) {
            pText->clear();
            return false;
        }
        pText->append(chunk, static_cast<size_t>(n));
    }
    return true;
}

std::string FilterFeatureFile(std::istream& in, const char* model, const char* serial, bool bEnableDPC,
                              const std::function<bool(const std::string& name)>& isCommand, FeatureFileSkips* pSkips)
{
    FeatureFileSkips skips;
    std::string text;
    std::string line;
    int matches = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        // The header lines sit in the first four lines. A line that could not be written
        // (a model name too long, say) moves the others up, so each header line is known by
        // its key rather than by its position.
        bool header = false;
        if (number <= 4) {
            if (Holds(line, "OrvuCamSDK")) {
                header = true;
                ++matches;
            } else if (Holds(line, "ModelName")) {
                header = true;
                if (model != nullptr && Holds(line, model))
                    ++matches;
            } else if (Holds(line, "DeviceVersion")) {
                header = true;
                ++matches;
            } else if (Holds(line, "SerialNumber")) {
                header = true;
                if (serial != nullptr && Holds(line, serial))
                    ++matches;
            }
        }
        if (header)
            continue;
        if (Holds(line, "DPC") && !(matches == 4 && bEnableDPC))
            continue;
        const std::string name = FeatureName(line);
        if (name == kFeatureFileLockName) {
            skips.lock = true;
            continue;
        }
        if (isCommand && isCommand(name)) {
            if (std::find(skips.commands.begin(), skips.commands.end(), name) == skips.commands.end())
                skips.commands.push_back(name);
            continue;
        }
        text += line;
        text += '\n';
    }
    if (pSkips != nullptr)
        *pSkips = std::move(skips);
    return text;
}
