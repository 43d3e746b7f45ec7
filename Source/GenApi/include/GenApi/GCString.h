#pragma once
// Text type of the node-map interfaces: a std::string that also converts to a C string,
// so callers can hand node names straight to printf-style functions.
#include <functional>
#include <string>
#include <vector>

namespace GenICam {

class gcstring : public std::string {
public:
    gcstring() = default;
    gcstring(const char* s) : std::string(s ? s : "") {}
    gcstring(const char* s, size_t n) : std::string(s, n) {}
    gcstring(const std::string& s) : std::string(s) {}
    gcstring(std::string&& s) : std::string(std::move(s)) {}
    gcstring(size_t n, char c) : std::string(n, c) {}

    operator const char*() const { return c_str(); }
    bool empty() const { return std::string::empty(); }
};

typedef std::vector<gcstring> gcstring_vector;

} // namespace GenICam

template <>
struct std::hash<GenICam::gcstring> {
    size_t operator()(const GenICam::gcstring& s) const noexcept { return std::hash<std::string>()(s); }
};
