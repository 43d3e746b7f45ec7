/*
 * Implements the IntKey and TextDesc nodes over a ConfRom register. Both resolve p1212Parser to a
 * RegisterNode child, require it in Finish, and are read-only while that register is readable,
 * otherwise not available. IntKey reads the register contents and answers the 24-bit value of the
 * root-directory entry that has its Key. TextDesc treats that value as a quadlet offset from the
 * entry to a textual descriptor leaf and returns the leaf's text up to the first NUL.
 */
#include "ConfRomKeys.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"
#include "RegisterNode.h"

namespace GenApi {

namespace {

uint32_t quadlet(const std::vector<uint8_t>& rom, size_t q)
{
    size_t o = q * 4;
    // Any quadlet that does not fit in the image throws, so a truncated ROM never reads past the
    // vector.
    if (o + 4 > rom.size()) throw OUT_OF_RANGE_EXCEPTION("Configuration ROM is shorter than its directory says");
    return (uint32_t(rom[o]) << 24) | (uint32_t(rom[o + 1]) << 16) | (uint32_t(rom[o + 2]) << 8) | rom[o + 3];
}

RegisterNode* romOf(NodeMapBuilder& b, pugi::xml_node e, const Node& owner)
{
    Node* n = b.Ref(e, owner);
    RegisterNode* r = dynamic_cast<RegisterNode*>(n);
    if (!r) throw RUNTIME_EXCEPTION("Node '%s': p1212Parser '%s' is not a ConfRom", owner.Name().c_str(), n->Name().c_str());
    return r;
}

} // namespace

bool FindConfRomKey(const std::vector<uint8_t>& rom, uint32_t key, size_t& entryQuadlet, uint32_t& value)
{
    // Quadlet 0's top byte is the bus info length, so the root directory header sits right after
    // it; that header's upper 16 bits count the entries that follow.
    size_t infoLength = quadlet(rom, 0) >> 24;
    size_t root = 1 + infoLength;
    size_t length = quadlet(rom, root) >> 16;
    for (size_t i = 1; i <= length; ++i) {
        uint32_t entry = quadlet(rom, root + i);
        if ((entry >> 24) == key) {
            entryQuadlet = root + i;
            value = entry & 0xFFFFFF;
            return true;
        }
    }
    return false;
}

bool IntKeyNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "p1212Parser")) { m_rom = romOf(b, e, *this); AddChild(m_rom); return true; }
    if (!std::strcmp(tag, "Key")) { m_key = static_cast<uint32_t>(NodeMapBuilder::Int(e, *this)); return true; }
    // Other elements go on to IntegerBase, whereas TextDesc declines them.
    return IntegerBase::ConfigureElement(b, e, tag);
}

void IntKeyNode::Finish(NodeMapBuilder&)
{
    if (!m_rom) throw RUNTIME_EXCEPTION("Node '%s': p1212Parser is missing", m_name.c_str());
}

EAccessMode IntKeyNode::OwnAccessMode()
{
    // This relies on Finish having required m_rom.
    return IsReadable(m_rom->GetAccessMode()) ? RO : NA;
}

int64_t IntKeyNode::ReadInt()
{
    size_t q;
    uint32_t v;
    if (!FindConfRomKey(m_rom->Contents(), m_key, q, v))
        throw ACCESS_EXCEPTION("Node '%s': key 0x%x is not in the configuration ROM", m_name.c_str(), m_key);
    // The value has at most 24 bits, so it is never negative.
    return v;
}

bool TextDescNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "p1212Parser")) { m_rom = romOf(b, e, *this); AddChild(m_rom); return true; }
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
    size_t length = quadlet(rom, leaf) >> 16;
    // A length of 2 gives start equal to end, which is empty text. Anything shorter would place
    // end before start, so it returns empty at once.
    if (length < 2) return std::string();
    size_t start = (leaf + 3) * 4;
    size_t end = (leaf + 1 + length) * 4;
    // Only end needs a check, because start is never beyond end when the length is at least 2.
    if (end > rom.size()) throw OUT_OF_RANGE_EXCEPTION("Node '%s': text leaf beyond the ROM", m_name.c_str());
    std::string s(reinterpret_cast<const char*>(rom.data() + start), end - start);
    // Cutting at the first NUL drops the padding to whole quadlets; with no NUL, find gives npos
    // and the whole range is kept.
    return s.substr(0, s.find('\0'));
}

} // namespace GenApi
