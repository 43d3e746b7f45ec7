/*
 * Holds the file-system helpers the log writer calls before it touches a log file: making the
 * file's folder, measuring free space, and opening the file with short retries. Each function
 * works only on the path it is given and keeps no state.
 */
#include "LogFileSystem.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace orvu {

FILE* OpenWithRetries(const char* path, const char* mode)
{
    for (int attempt = 1; attempt <= 10; ++attempt) {
        FILE* file = std::fopen(path, mode);
        if (file != nullptr)
            return file;
        usleep(1000);
        if (attempt >= 8)
            sched_yield();
    }
    return nullptr;
}

int CheckAndMakeDirectory(const char* path)
{
    if (path == nullptr)
        return 0;
    const size_t len = std::strlen(path);
    // Example: "logs/a.txt" gives sep 4 and makes the folder "logs". "/a.txt" keeps sep at 0 and
    // returns 0. "a.txt" returns 1 for the current folder.
    size_t sep = 0;  // index of the last separator after the first character, 0 = none
    for (size_t i = 1; i < len; ++i) {
        if (path[i] == '/' || path[i] == '\\')
            sep = i;
    }
    if (sep == 0)
        return (path[0] == '/' || path[0] == '\\') ? 0 : 1;
    const std::string dir(path, sep);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0)
        return 1;
    return mkdir(dir.c_str(), 0777) == 0 ? 1 : 0;
}

bool FreeSpaceKiB(const char* path, uint64_t* kib)
{
    if (path == nullptr || kib == nullptr)
        return false;
    struct statvfs fs;
    if (statvfs(path, &fs) != 0) {
        // A file that does not exist yet lives on its folder's file system.
        const char* slash = std::strrchr(path, '/');
        const std::string dir = slash == nullptr ? std::string(".")
                                : slash == path  ? std::string("/")
                                                 : std::string(path, static_cast<size_t>(slash - path));
        if (statvfs(dir.c_str(), &fs) != 0)
            return false;
    }
    *kib = static_cast<uint64_t>(fs.f_frsize) * static_cast<uint64_t>(fs.f_bavail) / 1024u;
    return true;
}

}  // namespace orvu
