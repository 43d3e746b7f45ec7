// Replacing a saved file as a whole: the file keeps its owner, group, mode, extended
// attributes and every name it has, and a write that fails leaves the earlier text whole.
#pragma once

#include <string>

enum class ReplaceFileStatus {
    Replaced,
    NotRegular,   // the name (its links followed) is a folder, a device, a pipe, a socket
    NotWritable,  // a plain write to the file would be refused
    Failed,       // a loop of links, a folder that takes no new file, a full disk, ...: see the reason
};

// Whether ReplaceFile may write the file, looked at without touching it: Replaced for a
// file that may be replaced or made. On Failed, *pWhy says why.
ReplaceFileStatus CheckReplaceFile(const char* path, std::string* pWhy);

// Links are followed, so a link stays and the file it names gets the text. Only a regular
// file that the caller may write is written. The file is written in one of two ways:
// - Beside it: the text goes to a new file in the same folder, which is given the file's
//   owner, group and mode, synced and renamed over it, so that a reader (or a crash) sees
//   either the earlier text or the new one. A file not made yet is made this way, with the
//   mode a plain create gives it.
// - In place, where a new file could not stand for it: a file of several names, one with
//   extended attributes (an access control list), one whose owner, group or mode a new
//   file of the caller cannot take, one in a folder the caller may not write. The earlier
//   text is read first; the part of the new text beyond its end is written first, so that
//   a full disk or a size limit stops the write before any earlier byte changes; then the
//   rest over it, and only then is the file cut to length and synced. When a step fails,
//   the bytes written over the earlier text are written back and its length restored. A
//   file that cannot be read is not written in place, since its text could not be put back.
// On any answer but Replaced the file holds its earlier text and *pWhy says why.
ReplaceFileStatus ReplaceFile(const char* path, const std::string& text, std::string* pWhy);
