/*
 * Locates the optional SDK configuration file and hands its lines, cut at "//", to callbacks.
 * FindConfigFile looks in the running program's folder first, then in $ORVUCAMSDK/lib. The
 * ReadConfigLines overload without a path runs that search and then reads the file it finds.
 * ConfigLinesWithKey collects the matching lines through that overload. Nothing is cached, so each
 * call searches for and opens the file again.
 */
#include "ConfigFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace orvu {

namespace {

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string FindConfigFile()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink writes no terminating zero, so the returned length n bounds the copy.
        std::string folder(exe, static_cast<size_t>(n));
        const size_t slash = folder.rfind('/');
        if (slash != std::string::npos) {
            const std::string candidate = folder.substr(0, slash) + "/" + kConfigFileName;
            if (FileExists(candidate))
                return candidate;
        }
    }
    if (const char* sdk = std::getenv("ORVUCAMSDK")) {
        const std::string candidate = std::string(sdk) + "/" + "lib/" + kConfigFileName;
        if (FileExists(candidate))
            return candidate;
    }
    return {};
}

std::string CutConfigComment(const std::string& line)
{
    const size_t comment = line.find("//");
    return comment == std::string::npos ? line : line.substr(0, comment);
}

bool ReadConfigLines(const std::string& path, const std::function<void(const std::string&)>& onLine)
{
    if (path.empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    char piece[kConfigPieceLength + 1];
    // fgets keeps the line feed and stops after 255 characters, so a longer line reaches onLine as
    // several pieces, each cut at its own "//".
    while (std::fgets(piece, sizeof piece, file) != nullptr)
        onLine(CutConfigComment(piece));
    std::fclose(file);
    return true;
}

bool ReadConfigLines(const std::function<void(const std::string&)>& onLine)
{
    return ReadConfigLines(FindConfigFile(), onLine);
}

std::vector<std::string> ConfigLinesWithKey(const char* key)
{
    std::vector<std::string> lines;
    ReadConfigLines([&](const std::string& line) {
        if (line.find(key) != std::string::npos)
            lines.push_back(line);
    });
    return lines;
}

}  // namespace orvu
