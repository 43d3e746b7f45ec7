// Reading a feature file line by line within fixed bounds, from regular files only: a load
// never waits on a pipe or a device, and never holds more than one line of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Bounds of a file that is loaded. A saved camera holds some thousands of features of a
// few tens of bytes each, well under 1 MiB; the bounds keep a stray large file from being
// read, and a line that never ends from being held.
constexpr size_t kFeatureFileMaxBytes = size_t(16) << 20;     // 16 MiB
constexpr size_t kFeatureFileMaxLineBytes = size_t(64) << 10;  // 64 KiB, line feed excluded

enum class FeatureFileReadResult {
    Whole,       // every line was handed on
    Unreadable,  // could not be opened or read to its end: what was handed on is not the file
    NotRegular,  // a pipe, a device, a folder: refused unopened
    TooLarge,    // beyond kFeatureFileMaxBytes, or a line beyond kFeatureFileMaxLineBytes
};

using FeatureFileLine = std::function<void(const std::string& line)>;

// Hands each line of the file (without its line feed; a last line without one too) to
// onLine. A regular file whose size passes the bound is refused before it is read; one
// whose size does not tell (a file in /proc, a file that grows) is read only until a
// bound is passed. On any answer but Whole the lines handed on so far are to be dropped.
FeatureFileReadResult ReadFeatureFile(const char* fileName, const FeatureFileLine& onLine);

// The bounded line reader behind ReadFeatureFile, on an open descriptor of any kind.
FeatureFileReadResult ReadFeatureLines(int fd, const FeatureFileLine& onLine);
