/*
 * Turns a text configuration into the list of simulated cameras. parseSimConfig reads line by
 * line: '#' starts a comment, "[camera]" opens a section with default settings, and each key =
 * value line sets one field of the latest section. Bad lines are reported with their line number
 * and leave the field as it was. Each section is then copied count times, the copies getting
 * serial numbers counted up by nthSerial. loadSimConfig finds the file through the
 * ORVU_CAMSIM_CONFIG environment variable and falls back to one default camera.
 */
#include "SimConfig.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PixelFormats.h"

namespace camsim {
namespace {

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

bool parseUnsigned(const std::string& s, unsigned long long max, unsigned long long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes 0x-prefixed hex and leading-zero octal, so "0x10" is 16 and "010" is 8.
    unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    // strtoull accepts a minus sign and negates, so "-1" would come out as the largest value
    // without the s[0] check; trailing text, overflow and values above max also fail.
    if (errno || *end || v > max || s[0] == '-') return false;
    *out = v;
    return true;
}

bool parseDouble(const std::string& s, double* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // Rejects trailing text and negative numbers; zero passes.
    if (*end || v < 0) return false;
    *out = v;
    return true;
}

// A name is one of the formats the camera model can stream; any other format is given as
// its code (hex), which the camera then leaves out of its list unless it knows it.
bool parsePixelFormat(const std::string& s, uint32_t* out) {
    // Names must match exactly, case included, before the value is tried as a number.
    for (const PixelFormatInfo& f : allPixelFormats()) {
        if (s == f.name) {
            *out = f.code;
            return true;
        }
    }
    unsigned long long v;
    if (!parseUnsigned(s, 0xFFFFFFFFull, &v)) return false;
    *out = uint32_t(v);
    return true;
}

// SIM00009 -> SIM00010; a serial without trailing digits gets "-2", "-3", ... The
// digits are counted up as text, so a run of any length works (SIM99 -> SIM100).
std::string nthSerial(const std::string& serial, unsigned n) {
    // The first copy keeps the serial unchanged.
    if (n == 0) return serial;
    size_t digits = serial.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(serial[digits - 1]))) --digits;
    if (digits == serial.size()) return serial + "-" + std::to_string(n + 1);
    std::string next = serial;
    unsigned carry = n;
    // Adds n at the last digit and carries leftwards. Example: CAM7 with n = 25 gives 7 + 25 = 32,
    // so digit 2 and carry 3; no digits remain, so 3 is inserted before it, giving CAM32.
    for (size_t i = next.size(); i-- > digits && carry;) {
        const unsigned sum = unsigned(next[i] - '0') + carry;
        next[i] = char('0' + sum % 10);
        carry = sum / 10;
    }
    if (carry) next.insert(digits, std::to_string(carry));
    return next;
}

}  // namespace

CameraConfig defaultCameraConfig() {
    CameraConfig c;
    // vendor_id in a file must be at least 1, so 0 comes only from this default.
    c.vendorId = 0;
    return c;
}

std::vector<CameraConfig> parseSimConfig(const std::string& text, std::vector<std::string>* errors) {
    struct Section {
        CameraConfig config;
        unsigned count = 1;
    };
    std::vector<Section> sections;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        if (errors) errors->push_back("line " + std::to_string(number) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        // Everything after the first '#' is dropped, so no value can contain '#'.
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        if (line == "[camera]") {
            sections.push_back({defaultCameraConfig(), 1});
            continue;
        }
        // Only the first '=' splits, so a value may itself contain '='.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            fail("expected key = value or [camera]");
            continue;
        }
        std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        // Settings before the first [camera] are reported and ignored.
        if (sections.empty()) {
            fail("\"" + key + "\" outside a [camera] section");
            continue;
        }
        Section& s = sections.back();
        CameraConfig& c = s.config;
        unsigned long long u = 0;
        double d = 0;
        // A failed parse leaves the field as before, so the earlier or default value stays; a
        // repeated key overrides earlier ones.
        bool ok = true;
        if (key == "count") {
            // Between 1 and 64 copies of the section.
            ok = parseUnsigned(value, 64, &u) && u > 0;
            if (ok) s.count = unsigned(u);
        } else if (key == "vendor_id") {
            ok = parseUnsigned(value, 0xFFFF, &u) && u > 0;
            if (ok) c.vendorId = uint16_t(u);
        } else if (key == "vendor") {
            c.vendorName = value;
        } else if (key == "model") {
            c.modelName = value;
        } else if (key == "family") {
            c.familyName = value;
        } else if (key == "version") {
            c.deviceVersion = value;
        } else if (key == "info") {
            c.manufacturerInfo = value;
        } else if (key == "serial") {
            ok = !value.empty();
            if (ok) c.serialNumber = value;
        } else if (key == "user_name") {
            c.userDefinedName = value;
        } else if (key == "width") {
            ok = parseUnsigned(value, 65535, &u) && u > 0;
            if (ok) c.sensorWidth = uint32_t(u);
        } else if (key == "height") {
            ok = parseUnsigned(value, 65535, &u) && u > 0;
            if (ok) c.sensorHeight = uint32_t(u);
        } else if (key == "pixel_formats") {
            std::vector<uint32_t> formats;
            std::istringstream list(value);
            std::string item;
            // Stops at the first item that is neither a known name nor a number; the list is
            // replaced only if every item parsed and there was at least one.
            while (ok && std::getline(list, item, ',')) {
                uint32_t code;
                ok = parsePixelFormat(trim(item), &code);
                if (ok) formats.push_back(code);
            }
            ok = ok && !formats.empty();
            if (ok) c.pixelFormats = formats;
        } else if (key == "description") {
            ok = value == "plain" || value == "zip";
            if (ok) c.zipDescription = value == "zip";
        } else if (key == "description_file") {
            c.descriptionFile = value;
        } else if (key == "description_links") {
            ok = value == "yes" || value == "no";
            if (ok) c.descriptionLinks = value == "yes";
        } else if (key == "plain_memory") {
            ok = value == "yes" || value == "no";
            if (ok) c.plainMemory = value == "yes";
        } else if (key == "link_rate") {
            ok = parseDouble(value, &d);
            if (ok) c.linkBytesPerSecond = d;
        } else if (key == "device_info") {
            ok = value == "control" || value == "vendor_interface";
            if (ok) c.deviceInfoOnVendorInterface = value == "vendor_interface";
        } else if (key == "max_frame_rate") {
            ok = parseDouble(value, &d);
            if (ok) c.maxFrameRate = d;
        } else {
            fail("unknown key \"" + key + "\"");
            continue;
        }
        if (!ok) fail("bad value for \"" + key + "\": " + value);
    }
    std::vector<CameraConfig> cameras;
    // With no section at all the result is empty, not the default camera.
    for (const Section& s : sections) {
        for (unsigned i = 0; i < s.count; ++i) {
            CameraConfig c = s.config;
            c.serialNumber = nthSerial(c.serialNumber, i);
            cameras.push_back(c);
        }
    }
    return cameras;
}

std::vector<CameraConfig> loadSimConfig() {
    const char* path = std::getenv("ORVU_CAMSIM_CONFIG");
    // An unset or empty variable gives one default camera.
    if (!path || !*path) return {defaultCameraConfig()};
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "camsim: cannot read %s; using the default camera\n", path);
        return {defaultCameraConfig()};
    }
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> errors;
    std::vector<CameraConfig> cameras = parseSimConfig(text.str(), &errors);
    // Errors are printed, but whatever parsed is still used.
    for (const std::string& e : errors) std::fprintf(stderr, "camsim: %s: %s\n", path, e.c_str());
    // A relative description file is found next to the configuration file.
    std::string dir(path);
    size_t slash = dir.rfind('/');
    // dir keeps its trailing slash; with no slash in the path, relative description files stay
    // relative to the working directory.
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    for (CameraConfig& c : cameras) {
        if (!c.descriptionFile.empty() && c.descriptionFile[0] != '/') c.descriptionFile = dir + c.descriptionFile;
    }
    return cameras;
}

}  // namespace camsim
