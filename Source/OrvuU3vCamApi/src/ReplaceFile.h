// Replacing a file as a whole: readers of the file see either the old text or the new one,
// never a part of it.
#pragma once

#include <string>

enum class ReplaceFileStatus {
    Replaced,
    NotRegular,   // the name (its links followed) is a folder, a device, a pipe, a socket
    NotWritable,  // a plain write to the file would be refused (access(W_OK) of the caller)
    Failed,       // a loop of links, a folder that takes no new file, a full disk
};

// Whether ReplaceFile may write the file, looked at without touching it: Replaced for a
// file that may be replaced or made.
ReplaceFileStatus CheckReplaceFile(const char* path);

// Writes the text to a new file in the target's folder and renames it over the target only
// once every byte is written and on disk; links are followed, so the link stays and the file
// it names gets the text (made when it does not exist yet), with the permissions that file
// had. Only a regular file is replaced, and only when the caller may write it: the rename
// would otherwise put a plain file in place of a device or a pipe, or over a file that is
// write-protected from the caller. On failure the target is untouched and the new file is
// removed.
ReplaceFileStatus ReplaceFile(const char* path, const std::string& text);
