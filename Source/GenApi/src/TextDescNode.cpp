#include "TextDescNode.h"

#include <cstring>

#include "ConfRomDirectory.h"
#include "GenApi/GCException.h"
#include "IntKeyNode.h"
#include "NodeMapBuilder.h"
#include "RegisterNode.h"

namespace GenApi {

bool TextDescNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "p1212Parser")) { m_rom = ConfRomOf(b, e, *this); AddChild(m_rom); return true; }
    if (!std::strcmp(tag, "Key")) { m_key = static_cast<uint32_t>(NodeMapBuilder::Int(e, *this)); return true; }
    return false;
}

void TextDescNode::Finish(NodeMapBuilder&)
{
    if (!m_rom) throw RUNTIME_EXCEPTION("Node '%s': p1212Parser is missing", m_name.c_str());
}

EAccessMode TextDescNode::OwnAccessMode()
{
    return IsReadable(m_rom->GetAccessMode()) ? RO : NA;
}

std::string TextDescNode::ReadString()
{
    std::vector<uint8_t> rom = m_rom->Contents();
    size_t q;
    uint32_t offset;
    if (!FindConfRomKey(rom, m_key, q, offset))
        throw ACCESS_EXCEPTION("Node '%s': key 0x%x is not in the configuration ROM", m_name.c_str(), m_key);
    // Textual descriptor leaf: header, type and specifier, character set and language, text.
    size_t leaf = q + offset;
    size_t length = ConfRomQuadlet(rom, leaf) >> 16;
    if (length < 2) return std::string();
    size_t start = (leaf + 3) * 4;
    size_t end = (leaf + 1 + length) * 4;
    if (end > rom.size()) throw OUT_OF_RANGE_EXCEPTION("Node '%s': text leaf beyond the ROM", m_name.c_str());
    std::string s(reinterpret_cast<const char*>(rom.data() + start), end - start);
    return s.substr(0, s.find('\0'));
}

} // namespace GenApi
