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

// What the first line of a file written in place reads (padded with blanks to that line's
// length) while the new text is not yet whole. It holds none of the feature file's header
// keys nor the GenApi header, so a load of such a file fails rather than set a mix of the
// earlier and the new values.
constexpr char kUnfinishedSaveMark[] = "// Unfinished save: not a whole file.";

// Links are followed, so a link stays and the file it names gets the text. Only a regular
// file that the caller may write is written. The file is written in one of two ways:
// - Beside it: the text goes to a new file in the same folder, which is given the file's
//   owner, group and mode, synced and renamed over it, so that a reader (or a crash) sees
//   either the earlier text or the new one; a crash before the rename may leave the new
//   file behind. Its name is the file's own with ".tmp<pid>.<n>" added, the file's part cut
//   short where the whole would pass the folder's limit on a name's length. A file not made
//   yet is made this way, with the mode a plain create gives it.
// - In place, where a new file could not stand for it: a file of several names, one with
//   extended attributes (an access control list, a security label), one whose owner, group
//   or mode a new file of the caller cannot take, one in a folder the caller may not write.
//   The earlier text is read first. The first line (at most 256 bytes) is overwritten with
//   kUnfinishedSaveMark and synced; then the part of the new text beyond the earlier end is
//   written, then the rest over the earlier text, the file is cut to length and synced, and
//   only then is the new first line written and synced. A writer stopped at any point (a
//   crash, a kill, a power cut) leaves the earlier text, the new one, or a file of neither
//   whose first line is the mark. When a step fails, the bytes written over the earlier
//   text are written back (its first line last) and its length restored. A file that cannot
//   be read is not written in place, since its text could not be put back.
// On any answer but Replaced the file holds its earlier text and *pWhy says why.
ReplaceFileStatus ReplaceFile(const char* path, const std::string& text, std::string* pWhy);
