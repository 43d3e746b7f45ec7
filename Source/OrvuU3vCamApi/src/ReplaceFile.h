// Replacing a file as a whole: readers of the file see either the old text or the new one,
// never a part of it.
#pragma once

#include <string>

// Writes the text to a new file in the target's folder and renames it over the target only
// once every byte is written and on disk; links are followed, so the link stays and the file
// it names gets the text (made when it does not exist yet), with the permissions that file
// had. On failure the target is untouched, the new file is removed, and the answer is false.
bool ReplaceFile(const char* path, const std::string& text);
