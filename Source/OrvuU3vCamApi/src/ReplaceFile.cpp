#include "ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The earlier text of a file written in place is held in memory to be put back; a file
// this large is no feature file and is not taken over.
constexpr off_t kMaxInPlaceBytes = off_t(64) << 20;

ReplaceFileStatus Fail(std::string* pWhy, const std::string& why)
{
    *pWhy = why;
    return ReplaceFileStatus::Failed;
}

// What failed, with the system's reason.
std::string Reason(const char* what, int error)
{
    return std::string(what) + ": " + strerror(error);
}

// Writes the bytes at the offset; *pDone is how many were written, also on failure.
bool WriteAt(int fd, const char* data, size_t size, off_t offset, size_t* pDone)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            *pDone = done;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    *pDone = done;
    return true;
}

bool ReadWhole(int fd, off_t size, std::string* pText)
{
    pText->resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < pText->size()) {
        ssize_t n = pread(fd, &(*pText)[done], pText->size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;  // cut meanwhile by someone else: what is there is the earlier text
        done += static_cast<size_t>(n);
    }
    pText->resize(done);
    return true;
}

bool HasExtendedAttributes(int fd)
{
    return flistxattr(fd, nullptr, 0) > 0;
}

// The temporary name for a new file beside `name`: the name with ".tmp<pid>.<n>" added,
// its own part cut where the whole would pass the folder's limit on the length of a name,
// so that a save can make every file that a plain create can.
std::string TemporaryName(const std::string& name, size_t nameMax, unsigned count)
{
    const std::string suffix = ".tmp" + std::to_string(getpid()) + "." + std::to_string(count);
    size_t keep = name.size();
    if (keep + suffix.size() > nameMax) {
        keep = nameMax > suffix.size() ? nameMax - suffix.size() : 0;
        // Not inside a UTF-8 character: a file system that checks names takes only whole ones.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return name.substr(0, keep) + suffix;
}

// Creates a file that did not exist, in the folder open as dirFd; -1 when none can be made.
int CreateNewFileBeside(int dirFd, const std::string& name, mode_t mode, std::string* pTemporary)
{
    static std::atomic<unsigned> s_count{0};
    const long limit = fpathconf(dirFd, _PC_NAME_MAX);
    const size_t nameMax = limit > 0 ? static_cast<size_t>(limit) : size_t(NAME_MAX);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *pTemporary = TemporaryName(name, nameMax, s_count++);
        int fd = openat(dirFd, pTemporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Splits a path into its folder and the name in it.
void SplitPath(const std::string& path, std::string* pFolder, std::string* pName)
{
    const size_t slash = path.rfind('/');
    *pFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *pName = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives the new file the owner, group and mode of the one it stands for; false when it
// cannot have them all (an owner or a group the caller may not give, a set-group-ID bit
// that the system drops, an access control list inherited from the folder).
bool MakeLike(int fd, const struct stat& like)
{
    struct stat now;
    if (fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != like.st_uid || now.st_gid != like.st_gid) && fchown(fd, like.st_uid, like.st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the set-ID bits.
    if (fchmod(fd, like.st_mode & 07777) != 0 || fstat(fd, &now) != 0)
        return false;
    return now.st_uid == like.st_uid && now.st_gid == like.st_gid && (now.st_mode & 07777) == (like.st_mode & 07777) &&
           !HasExtendedAttributes(fd);
}

enum class Beside { Replaced, Failed, NotLike };

// Writes the text to a new file beside the target and renames it over the target. For an
// existing target (like not null) the new file first takes its owner, group and mode;
// NotLike, with nothing changed, when it cannot or the folder takes no new file.
Beside ReplaceBeside(const std::string& target, const std::string& text, const struct stat* like, std::string* pWhy)
{
    const Beside cannot = like != nullptr ? Beside::NotLike : Beside::Failed;
    // The folder is held open and the names are used within it: a path near the system's
    // limit stays within it, and the new file and the rename land in the same folder.
    std::string folder, name;
    SplitPath(target, &folder, &name);
    if (name.empty()) {
        *pWhy = "the name ends in a slash";
        return Beside::Failed;
    }
    const int dirFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        *pWhy = Reason("opening its folder", errno);
        return cannot;
    }
    std::string temporary;
    // A new target gets the mode a plain create gives (0666 less the umask); a replacement
    // starts private, so its text is never readable by more than the target's.
    int fd = CreateNewFileBeside(dirFd, name, like != nullptr ? 0600 : 0666, &temporary);
    if (fd < 0) {
        *pWhy = Reason("no new file can be made beside it", errno);
        close(dirFd);
        return cannot;
    }
    if (like != nullptr && !MakeLike(fd, *like)) {
        *pWhy = "a new file cannot take its owner, group and mode";
        close(fd);
        unlinkat(dirFd, temporary.c_str(), 0);
        close(dirFd);
        return Beside::NotLike;
    }
    size_t done = 0;
    const char* failed = nullptr;
    if (!WriteAt(fd, text.data(), text.size(), 0, &done))
        failed = "writing the new file beside it";
    else if (fsync(fd) != 0)
        failed = "syncing the new file beside it";
    int error = errno;
    if (close(fd) != 0 && failed == nullptr) {
        failed = "closing the new file beside it";
        error = errno;
    }
    if (failed == nullptr && renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0) {
        close(dirFd);
        return Beside::Replaced;
    }
    if (failed == nullptr) {
        failed = "renaming the new file over it";
        error = errno;
    }
    unlinkat(dirFd, temporary.c_str(), 0);
    close(dirFd);
    *pWhy = Reason(failed, error);
    // A folder that refuses the rename (a sticky folder, a security module) may still let
    // the file itself be written.
    return like != nullptr && (error == EACCES || error == EPERM) ? Beside::NotLike : Beside::Failed;
}

// What the first line of a file written in place says until the whole text is there: a
// reader stopped by it (a feature file load finds no GenApi header) instead of taking a mix
// of the earlier and the new text. As long as that first line and never longer than
// kMaxMarkBytes, padded with blanks; a text without a line feed in reach is marked over
// those first bytes.
constexpr size_t kMaxMarkBytes = 256;

std::string UnfinishedMark(const std::string& text)
{
    const size_t feed = text.find('\n');
    const size_t size = std::min({feed == std::string::npos ? text.size() : feed + 1, text.size(), kMaxMarkBytes});
    const bool line = size > 0 && text[size - 1] == '\n';
    std::string mark(kUnfinishedSaveMark);
    mark.resize(size - (line ? 1 : 0), ' ');
    if (line)
        mark += '\n';
    return mark;
}

// Writes the text over the file's earlier text (see the header for the order of steps);
// the descriptor is open for reading and writing.
ReplaceFileStatus WriteInPlace(int fd, const std::string& text, std::string* pWhy)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return Fail(pWhy, Reason("looking at it", errno));
    if (st.st_size > kMaxInPlaceBytes)
        return Fail(pWhy, "written in place, and larger than any feature file (" + std::to_string(st.st_size) +
                              " bytes): its text would not be kept to be put back");
    std::string earlier;
    if (!ReadWhole(fd, st.st_size, &earlier))
        return Fail(pWhy, Reason("reading its earlier text", errno));
    const std::string mark = UnfinishedMark(text);
    const size_t head = mark.size();                     // the first line, written last
    const size_t tail = std::max(earlier.size(), head);  // the new text from here lies past the earlier end
    const size_t common = std::max(std::min(earlier.size(), text.size()), head);
    size_t changed = 0;  // leading bytes that may no longer hold the earlier text
    size_t done = 0;
    const char* failed = nullptr;
    // The mark is on the disk before any other byte changes, and the first line replaces it
    // only once every other byte is there: whenever the writer stops, the file holds the
    // earlier text, the new one, or starts with the mark.
    if (!WriteAt(fd, mark.data(), head, 0, &changed)) {
        failed = "marking it unfinished";
    } else if (fsync(fd) != 0) {
        failed = "syncing its unfinished mark";
    } else if (text.size() > tail && !WriteAt(fd, text.data() + tail, text.size() - tail, off_t(tail), &done)) {
        failed = "writing past its earlier end";
    } else if (!WriteAt(fd, text.data() + head, common - head, off_t(head), &done)) {
        changed = head + done;
        failed = "writing over its earlier text";
    } else {
        changed = common;
        if (text.size() < earlier.size()) {
            changed = earlier.size();
            if (ftruncate(fd, off_t(text.size())) != 0)
                failed = "cutting it to the new length";
        }
    }
    if (failed == nullptr && fsync(fd) != 0)
        failed = "syncing it";
    if (failed == nullptr && !WriteAt(fd, text.data(), head, 0, &done))
        failed = "writing its first line";
    if (failed == nullptr && fsync(fd) != 0)
        failed = "syncing its first line";
    if (failed == nullptr)
        return ReplaceFileStatus::Replaced;
    const int error = errno;
    // Put back in the same order: the earlier first line last, so that a writer stopped
    // meanwhile leaves the mark.
    const size_t restore = std::min(changed, earlier.size());
    const size_t restoreHead = std::min(head, restore);
    size_t restored = 0;
    bool back = WriteAt(fd, earlier.data() + restoreHead, restore - restoreHead, off_t(restoreHead), &restored) &&
                ftruncate(fd, off_t(earlier.size())) == 0 && fsync(fd) == 0 &&
                WriteAt(fd, earlier.data(), restoreHead, 0, &restored) && fsync(fd) == 0;
    *pWhy = Reason(failed, error) + (back ? "; its earlier text is back"
                                          : std::string("; its earlier text could not be put back: ") + strerror(errno));
    return ReplaceFileStatus::Failed;
}

// Whether opening the path would follow this link. With fs.protected_symlinks on, the kernel
// follows a link in a sticky folder that anyone may write (/tmp) only for the link's owner or
// where the folder's owner owns the link too: another user's link there must not lead a save
// where a plain write would not go.
bool SystemFollows(const std::string& link, const struct stat& linkStat)
{
    int protectedLinks = 0;
    if (FILE* setting = fopen("/proc/sys/fs/protected_symlinks", "r")) {
        if (fscanf(setting, "%d", &protectedLinks) != 1)
            protectedLinks = 0;
        fclose(setting);
    }
    if (protectedLinks == 0 || linkStat.st_uid == geteuid())
        return true;
    const size_t slash = link.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return false;
    return (st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || st.st_uid == linkStat.st_uid;
}

// The file that the path names once its links are followed, as opening it would follow
// them: the last link may name a file that does not exist yet. Empty, with *pWhy, for a loop
// of links or a link that the system would not follow.
std::string FollowLinks(std::string path, std::string* pWhy)
{
    for (int depth = 0; depth < 40; ++depth) {  // the kernel's own limit
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        if (!SystemFollows(path, st)) {
            *pWhy = "it is another user's link in a sticky folder that anyone may write, which the system does not "
                    "follow (fs.protected_symlinks)";
            return std::string();
        }
        char link[PATH_MAX];
        ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof link)
            break;
        std::string next(link, static_cast<size_t>(length));
        // A relative link starts from the folder that holds it.
        size_t slash = path.rfind('/');
        if (next[0] != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = next;
    }
    *pWhy = "its links go round in a loop or are too long";
    return std::string();
}

// The file the path names, its links followed, and whether it may be replaced; *pExists
// tells whether it is there yet.
ReplaceFileStatus Resolve(const char* path, std::string* pTarget, bool* pExists, std::string* pWhy)
{
    *pExists = false;
    *pTarget = FollowLinks(path, pWhy);
    if (pTarget->empty())
        return ReplaceFileStatus::Failed;
    struct stat st;
    if (stat(pTarget->c_str(), &st) != 0) {
        if (errno == ENOENT)
            return ReplaceFileStatus::Replaced;  // made new; whether the folder takes it shows then
        return Fail(pWhy, Reason("looking at it", errno));
    }
    *pExists = true;
    if (!S_ISREG(st.st_mode))
        return ReplaceFileStatus::NotRegular;
    // The effective ids, as the open of a plain write checks them: root may write a
    // read-only file, as it could in place.
    if (faccessat(AT_FDCWD, pTarget->c_str(), W_OK, AT_EACCESS) != 0)
        return ReplaceFileStatus::NotWritable;
    return ReplaceFileStatus::Replaced;
}

}  // namespace

ReplaceFileStatus CheckReplaceFile(const char* path, std::string* pWhy)
{
    std::string target;
    bool exists = false;
    return Resolve(path, &target, &exists, pWhy);
}

ReplaceFileStatus ReplaceFile(const char* path, const std::string& text, std::string* pWhy)
{
    std::string target;
    bool exists = false;
    ReplaceFileStatus status = Resolve(path, &target, &exists, pWhy);
    if (status != ReplaceFileStatus::Replaced)
        return status;
    if (!exists) {
        Beside made = ReplaceBeside(target, text, nullptr, pWhy);
        return made == Beside::Replaced ? ReplaceFileStatus::Replaced : ReplaceFileStatus::Failed;
    }
    // Opened for writing whichever way the file is replaced: the open is the system's own
    // answer to whether the caller may write it. Never waits, should a pipe have taken the
    // file's place since it was looked at.
    bool readable = true;
    int fd = open(target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return ReplaceFileStatus::NotWritable;
        return Fail(pWhy, Reason("opening it", errno));
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        status = Fail(pWhy, Reason("looking at it", errno));
    } else if (!S_ISREG(st.st_mode)) {
        status = ReplaceFileStatus::NotRegular;
    } else {
        // Renaming a new file over one name would part it from the file's other names, and
        // drop the attributes that a new file does not take.
        Beside beside = Beside::NotLike;
        if (st.st_nlink > 1)
            *pWhy = "it has " + std::to_string(st.st_nlink) + " names";
        else if (HasExtendedAttributes(fd))
            *pWhy = "it has extended attributes (an access control list, a security label)";
        else
            beside = ReplaceBeside(target, text, &st, pWhy);
        if (beside == Beside::Replaced)
            status = ReplaceFileStatus::Replaced;
        else if (beside == Beside::Failed)
            status = ReplaceFileStatus::Failed;
        else if (!readable)
            status = Fail(pWhy, *pWhy + ", so it is written in place; it cannot be read, so its earlier text could "
                                        "not be put back should the write fail");
        else
            status = WriteInPlace(fd, text, pWhy);
    }
    close(fd);
    return status;
}
