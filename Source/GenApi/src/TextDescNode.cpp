/*
 * Reads a String node's text from the textual descriptor leaf that m_key finds in the
 * configuration ROM; writing is refused.
 */
#include "TextDescNode.h"

#include "ConfRomDirectory.h"
#include "GenApi/GCException.h"

namespace GenApi {

bool TextDescNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    return m_key.Configure(b, e, tag);
}

std::string TextDescNode::ReadString()
{
    std::vector<uint8_t> rom;
    size_t q;
    uint32_t offset = m_key.Lookup(rom, q);
    // Textual descriptor leaf: header, type and specifier, character set and language, text.
    size_t leaf = q + offset;
    size_t length = ConfRomQuadlet(rom, leaf) >> 16;
    if (length < 2) return std::string();
    size_t start = (leaf + 3) * 4;
    // The leaf length counts the quadlets after the header, two of which come before the text. For
    // example, a length of 4 gives the eight bytes of quadlets leaf+3 and leaf+4.
    size_t end = (leaf + 1 + length) * 4;
    if (end > rom.size()) throw OUT_OF_RANGE_EXCEPTION("Node '%s': text leaf beyond the ROM", m_name.c_str());
    std::string s(reinterpret_cast<const char*>(rom.data() + start), end - start);
    return s.substr(0, s.find('\0'));
}

} // namespace GenApi
