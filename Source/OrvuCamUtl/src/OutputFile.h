// A file written in one call: opened (truncated) in binary mode, written piece by piece, and
// closed. Any short write, flush or close failure makes Close() report failure, so a full disk
// is never reported as a written file.
#ifndef ORVU_OUTPUT_FILE_H
#define ORVU_OUTPUT_FILE_H

#include <stddef.h>
#include <stdio.h>

namespace Orvu {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const char* pszPath);
    void Write(const void* pData, size_t size);
    void WriteZeros(size_t size);
    // True when every write reached the file and it closed cleanly.
    bool Close();

private:
    FILE* m_pFile = nullptr;
    bool m_bFailed = false;
};

}  // namespace Orvu

#endif
