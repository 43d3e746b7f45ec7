/*
 * Builds the text GenICam exceptions carry. The short constructor delegates with the type name
 * "GenericException"; the full one treats null strings as empty and composes the what-text once.
 * FormatExceptionText turns a printf-style format and argument list into a string in two passes:
 * measure, then write.
 */
#include "GenApi/GCException.h"

#include <cstdio>
#include <vector>

namespace GenICam {

GenericException::GenericException(const char* description, const char* sourceFileName, unsigned int sourceLine)
    : GenericException(description, sourceFileName, sourceLine, "GenericException")
{
}

GenericException::GenericException(const char* description, const char* sourceFileName, unsigned int sourceLine,
                                   const char* exceptionType)
    : m_description(description ? description : ""),
      m_sourceFileName(sourceFileName ? sourceFileName : ""),
      m_sourceLine(sourceLine)
{
    m_what = m_description + " : " + (exceptionType ? exceptionType : "GenericException") + " thrown (file '" +
             m_sourceFileName + "', line " + std::to_string(m_sourceLine) + ")";
}

std::string FormatExceptionText(const char* format, va_list args)
{
    if (!format) return std::string();
    // Accept the Windows 64-bit length modifier that some callers use.
    std::string fmt;
    for (const char* p = format; *p; ++p) {
        // "%I64d" becomes "%lld": p += 3 plus the loop's ++ step past "I64".
        if (p[0] == '%' && p[1] == 'I' && p[2] == '6' && p[3] == '4') {
            fmt += "%ll";
            p += 3;
        } else {
            fmt += *p;
        }
    }
    // The measuring pass consumes a va_list, so it uses a copy and keeps args for the real write.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt.c_str(), copy);
    va_end(copy);
    // An encoding error (negative) or an empty result both give an empty string.
    if (n <= 0) return std::string();
    // The extra byte holds the terminator vsnprintf writes; the returned string takes only the n
    // characters.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt.c_str(), args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

} // namespace GenICam
