/*
 * Wraps one stdio file opened for writing. After the first failed write, m_bFailed turns later
 * writes into no-ops, and Close flushes, closes and reports whether every step succeeded.
 */
#include "OutputFile.h"

namespace Orvu {

OutputFile::~OutputFile()
{
    if (m_pFile != nullptr) fclose(m_pFile);
}

bool OutputFile::Open(const char* pszPath)
{
    m_pFile = fopen(pszPath, "wb");
    m_bFailed = m_pFile == nullptr;
    return m_pFile != nullptr;
}

void OutputFile::Write(const void* pData, size_t size)
{
    if (m_bFailed || size == 0) return;
    if (fwrite(pData, 1, size, m_pFile) != size) m_bFailed = true;
}

void OutputFile::WriteZeros(size_t size)
{
    // Zeros go out in pieces of at most four bytes, so 3 bytes of row padding take one write. A
    // failure ends the loop early.
    static const unsigned char s_zeros[4] = {0, 0, 0, 0};
    while (size > 0 && !m_bFailed) {
        size_t n = size < sizeof(s_zeros) ? size : sizeof(s_zeros);
        Write(s_zeros, n);
        size -= n;
    }
}

bool OutputFile::Close()
{
    if (m_pFile == nullptr) return false;
    if (fflush(m_pFile) != 0) m_bFailed = true;
    if (fclose(m_pFile) != 0) m_bFailed = true;
    m_pFile = nullptr;
    return !m_bFailed;
}

}  // namespace Orvu
