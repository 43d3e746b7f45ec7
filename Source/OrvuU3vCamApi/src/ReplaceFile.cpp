#include "ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

namespace {

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates a file that did not exist next to the target; -1 when none can be made.
int CreateNewFileBeside(const std::string& target, std::string* pName)
{
    static std::atomic<unsigned> s_count{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *pName = target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(s_count++);
        // Mode as a plainly created file gets: 0666 less the umask.
        int fd = open(pName->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The file that the path names once its links are followed, as opening it would follow
// them: the last link may name a file that does not exist yet. Empty for a loop of links.
std::string FollowLinks(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {  // the kernel's own limit
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char link[PATH_MAX];
        ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof link)
            return std::string();
        std::string next(link, static_cast<size_t>(length));
        // A relative link starts from the folder that holds it.
        size_t slash = path.rfind('/');
        if (next[0] != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = next;
    }
    return std::string();
}

}  // namespace

namespace {

// The file the path names, its links followed, and whether it may be replaced.
ReplaceFileStatus Resolve(const char* path, std::string* pTarget)
{
    *pTarget = FollowLinks(path);
    if (pTarget->empty())
        return ReplaceFileStatus::Failed;
    struct stat st;
    if (stat(pTarget->c_str(), &st) != 0)
        return ReplaceFileStatus::Replaced;  // made new; whether the folder takes it shows then
    if (!S_ISREG(st.st_mode))
        return ReplaceFileStatus::NotRegular;
    // The effective ids, as the open of a plain write checks them: root may write a
    // read-only file, as it could in place.
    if (faccessat(AT_FDCWD, pTarget->c_str(), W_OK, AT_EACCESS) != 0)
        return ReplaceFileStatus::NotWritable;
    return ReplaceFileStatus::Replaced;
}

}  // namespace

ReplaceFileStatus CheckReplaceFile(const char* path)
{
    std::string target;
    return Resolve(path, &target);
}

ReplaceFileStatus ReplaceFile(const char* path, const std::string& text)
{
    std::string target;
    ReplaceFileStatus status = Resolve(path, &target);
    if (status != ReplaceFileStatus::Replaced)
        return status;
    std::string temporary;
    int fd = CreateNewFileBeside(target, &temporary);
    if (fd < 0)
        return ReplaceFileStatus::Failed;
    // An existing file keeps its permissions, as it would if it were written over in place.
    struct stat st;
    bool ok = stat(target.c_str(), &st) != 0 || fchmod(fd, st.st_mode & 0777) == 0;
    ok = ok && WriteAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok ? ReplaceFileStatus::Replaced : ReplaceFileStatus::Failed;
}
