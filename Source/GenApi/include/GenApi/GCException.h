/*
 * Declares the engine's exception hierarchy and the macros that raise it. Each XXX_EXCEPTION macro
 * builds a temporary ExceptionReporter that carries the __FILE__ and __LINE__ of the place where
 * the macro is written. Its Report formats the printf-style arguments into the description and
 * returns the finished exception for the caller to throw. The derived kinds add nothing but their
 * own name, which they pass to the base as the exception type.
 */
#pragma once
// Exceptions of the node-map engine. Every failure the engine reports (bad description
// text, range and access errors, register port failures) is a GenericException or one of
// its derived kinds, carrying a description and the source location that raised it.
#include <cstdarg>
#include <exception>
#include <string>

namespace GenICam {

class GenericException : public std::exception {
public:
    GenericException() = default;
    GenericException(const char* description, const char* sourceFileName, unsigned int sourceLine);
    // This form also receives the name of the exception kind, which the macro-declared classes
    // below pass in.
    GenericException(const char* description, const char* sourceFileName, unsigned int sourceLine,
                     const char* exceptionType);
    ~GenericException() noexcept override = default;

    const char* GetDescription() const noexcept { return m_description.c_str(); }
    const char* GetSourceFileName() const noexcept { return m_sourceFileName.c_str(); }
    unsigned int GetSourceLine() const noexcept { return m_sourceLine; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_description;
    std::string m_sourceFileName;
    unsigned int m_sourceLine = 0;
    std::string m_what;
};

// Each declared kind only forwards to the base and hands over its own class name as text through
// #Name, so OutOfRangeException passes "OutOfRangeException".
#define GENICAM_DECLARE_EXCEPTION(Name)                                                       \
    class Name : public GenericException {                                                    \
    public:                                                                                   \
        Name(const char* description, const char* sourceFileName, unsigned int sourceLine)  \
            : GenericException(description, sourceFileName, sourceLine, #Name) {}             \
    };

GENICAM_DECLARE_EXCEPTION(BadAllocException)
GENICAM_DECLARE_EXCEPTION(InvalidArgumentException)
GENICAM_DECLARE_EXCEPTION(OutOfRangeException)
GENICAM_DECLARE_EXCEPTION(PropertyException)
GENICAM_DECLARE_EXCEPTION(RuntimeException)
GENICAM_DECLARE_EXCEPTION(LogicalErrorException)
GENICAM_DECLARE_EXCEPTION(AccessException)
GENICAM_DECLARE_EXCEPTION(TimeoutException)
GENICAM_DECLARE_EXCEPTION(DynamicCastException)

#undef GENICAM_DECLARE_EXCEPTION

// Formats a printf-style description ("%I64d"/"%I64x" are accepted as 64-bit conversions)
// and builds the exception of type E with the caller's source location.
std::string FormatExceptionText(const char* format, va_list args);

// Keeps the file and line of the use site so that Report can build E with them; E must be
// constructible from (description, file, line).
template <typename E>
class ExceptionReporter {
public:
    ExceptionReporter(const char* sourceFileName, unsigned int sourceLine)
        : m_file(sourceFileName), m_line(sourceLine) {}
    E Report(const char* format, ...) const {
        va_list args;
        va_start(args, format);
        // The text is formatted before va_end, because args may not be used once it has been
        // ended.
        std::string text = FormatExceptionText(format, args);
        va_end(args);
        return E(text.c_str(), m_file, m_line);
    }
    // Without arguments the exception gets an empty description.
    E Report() const { return E("", m_file, m_line); }

private:
    const char* m_file;
    unsigned int m_line;
};

} // namespace GenICam

// Written as throw GENERIC_EXCEPTION("bad value %d", v): the macro names a temporary reporter
// bound to this __FILE__ and __LINE__, and the parentheses that follow belong to Report.
#define GENERIC_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::GenericException>(__FILE__, __LINE__).Report
#define BAD_ALLOC_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::BadAllocException>(__FILE__, __LINE__).Report
#define INVALID_ARGUMENT_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::InvalidArgumentException>(__FILE__, __LINE__).Report
#define OUT_OF_RANGE_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::OutOfRangeException>(__FILE__, __LINE__).Report
#define PROPERTY_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::PropertyException>(__FILE__, __LINE__).Report
#define RUNTIME_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::RuntimeException>(__FILE__, __LINE__).Report
#define LOGICAL_ERROR_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::LogicalErrorException>(__FILE__, __LINE__).Report
#define ACCESS_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::AccessException>(__FILE__, __LINE__).Report
#define TIMEOUT_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::TimeoutException>(__FILE__, __LINE__).Report
#define DYNAMICCAST_EXCEPTION ::GenICam::ExceptionReporter<::GenICam::DynamicCastException>(__FILE__, __LINE__).Report
