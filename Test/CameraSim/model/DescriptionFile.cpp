/*
 * Builds the GenICam XML the camera serves. buildDescriptionXml either returns a configured file
 * verbatim or fills the built-in template's @...@ placeholders. Names go through genicamName, the
 * tooltip through escapeXml, and three enumerations are built by enumeration from the pixel format
 * table. When links are off, unlink strips invalidators and relaxes caching on three registers.
 * The version GUID is hashed from the finished text as the last step, so every other substitution
 * changes it.
 */
#include "DescriptionFile.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "PixelFormats.h"

namespace camsim {

extern const char kCameraDescriptionTemplate[];
extern const std::size_t kCameraDescriptionTemplateSize;

namespace {

// Each search resumes just past the inserted value, so a value that itself contains the token is
// not expanded again.
void replaceAll(std::string& text, const std::string& token, const std::string& value) {
    for (size_t pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + value.size()))
        text.replace(pos, token.size(), value);
}

// Escapes the four characters handled below; every other byte, including non-ASCII ones, passes
// through unchanged.
std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Always eight upper-case hex digits, e.g. 255 gives "0x000000FF".
std::string hex(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

// When standard is set, each entry gets the same Standard namespace attribute as the enumeration.
// Entries appear in the order given, and the value node reads the register named by reg.
std::string enumeration(const char* name, bool standard, const char* toolTip, const char* visibility,
                        const std::vector<std::pair<std::string, std::string>>& entries, const char* reg) {
    const std::string ns = standard ? " NameSpace=\"Standard\"" : "";
    std::string s = "  <Enumeration Name=\"" + std::string(name) + "\"" + ns + ">\n";
    s += "    <ToolTip>" + std::string(toolTip) + "</ToolTip>\n";
    s += "    <Visibility>" + std::string(visibility) + "</Visibility>\n";
    s += "    <pIsLocked>TLParamsLocked</pIsLocked>\n";
    s += "    <Streamable>Yes</Streamable>\n";
    for (const auto& [entry, value] : entries)
        s += "    <EnumEntry Name=\"" + entry + "\"" + ns + ">\n      <Value>" + value + "</Value>\n    </EnumEntry>\n";
    s += "    <pValue>" + std::string(reg) + "</pValue>\n  </Enumeration>\n";
    return s;
}

// GUID whose last groups carry a hash of the text, so that description files that
// differ (other formats, other model) never share a cached node map.
std::string versionGuid(const std::string& text) {
    // Hashes each byte in turn (xor, then multiply) over 64 bits with wrap-around.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char buffer[40];
    // The 4 and 8 digits are fixed. Three hash fields of 16, 12 and 12 bits follow, and the low 48
    // bits of the hash make the last group.
    std::snprintf(buffer, sizeof buffer, "0a7c3e91-%04x-4%03x-8%03x-%012llx", unsigned(h >> 48) & 0xFFFF,
                  unsigned(h >> 36) & 0xFFF, unsigned(h >> 24) & 0xFFF,
                  static_cast<unsigned long long>(h & 0xFFFFFFFFFFFFull));
    return buffer;
}

// The description as one that leaves out which registers change with others: no
// pInvalidator, and the registers that change only with their own writes, a user set and the
// camera's feature blocks cache.
void unlink(std::string& xml) {
    const std::string open = "<pInvalidator>", close = "</pInvalidator>\n";
    // The search restarts at the start of the removed line, since everything after it has moved
    // back.
    for (size_t pos = xml.find(open); pos != std::string::npos; pos = xml.find(open, pos)) {
        // With no newline before pos, rfind yields npos and the +1 wraps to 0, the start of the
        // text.
        const size_t lineStart = xml.rfind('\n', pos) + 1;
        xml.erase(lineStart, xml.find(close, pos) + close.size() - lineStart);
        pos = lineStart;
    }
    for (const char* reg : {"PixelFormatReg", "ExposureModeReg", "TriggerSelectorReg"}) {
        const size_t at = xml.find("<IntReg Name=\"" + std::string(reg) + "\">");
        const std::string noCache = "<Cachable>NoCache</Cachable>";
        // Only the first NoCache after the register's declaration is changed, and only when both
        // finds succeed.
        const size_t cachable = xml.find(noCache, at);
        if (at != std::string::npos && cachable != std::string::npos)
            xml.replace(cachable, noCache.size(), "<Cachable>WriteThrough</Cachable>");
    }
}

}  // namespace

// For example, "Acme Cam-1" gives "Acme_Cam_1", "3D" gives "C3D" and an empty text gives "C". Each
// non-ASCII byte becomes its own underscore.
std::string genicamName(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        out += alnum ? c : '_';
    }
    if (out.empty() || !((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z'))) out.insert(0, "C");
    return out;
}

std::string buildDescriptionXml(const CameraConfig& config, const std::vector<uint32_t>& pixelFormats) {
    // A readable configured file is returned as is: no placeholder, unlink or GUID step touches
    // it.
    if (!config.descriptionFile.empty()) {
        std::ifstream in(config.descriptionFile, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
        // An unreadable file is reported but is not fatal; the built-in description is served
        // instead.
        std::fprintf(stderr, "camsim: cannot read description file %s, serving the camera's own\n",
                     config.descriptionFile.c_str());
    }

    std::vector<std::pair<std::string, std::string>> formats, codings, sizes;
    std::set<uint32_t> seenCodings, seenSizes;
    // Codes without a table entry are skipped. Codings and sizes are deduplicated in first-seen
    // order, while formats keep every listed known code.
    for (uint32_t code : pixelFormats) {
        const PixelFormatInfo* f = findPixelFormat(code);
        if (!f) continue;
        formats.emplace_back(f->name, hex(f->code));
        if (seenCodings.insert(f->coding).second) codings.emplace_back(pixelCodingName(f->coding), hex(f->coding));
        if (seenSizes.insert(f->pixelSize).second)
            sizes.emplace_back("Bpp" + std::to_string(f->pixelSize), std::to_string(f->pixelSize));
    }

    std::string xml(kCameraDescriptionTemplate, kCameraDescriptionTemplateSize);
    replaceAll(xml, "@MODEL_NAME@", genicamName(config.modelName));
    replaceAll(xml, "@VENDOR_NAME@", genicamName(config.vendorName));
    replaceAll(xml, "@TOOLTIP@", escapeXml(config.vendorName + " " + config.modelName));
    replaceAll(xml, "@PIXEL_FORMAT@",
               enumeration("PixelFormat", true, "Format of the pixels in the image.", "Beginner", formats,
                           "PixelFormatReg"));
    replaceAll(xml, "@PIXEL_CODING@",
               enumeration("PixelCoding", false, "Colour coding of the pixels.", "Guru", codings, "PixelCodingReg"));
    replaceAll(xml, "@PIXEL_SIZE@",
               enumeration("PixelSize", false, "Bits of one pixel.", "Guru", sizes, "PixelSizeReg"));
    // Runs before the GUID is computed, so the linked and unlinked descriptions get different
    // GUIDs.
    if (!config.descriptionLinks) unlink(xml);
    replaceAll(xml, "@VERSION_GUID@", versionGuid(xml));
    return xml;
}

}  // namespace camsim
