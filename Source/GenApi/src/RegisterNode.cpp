/*
 * Gives a Register node its byte interface over the RegisterAccess member m_reg. Set and Get
 * accept only a buffer of exactly the register length and move the bytes whole, while ToString and
 * FromString turn the contents into hex text and back. Each public entry opens a NodeMap::Access
 * scope before it touches m_reg; Contents opens none and relies on its caller's. FromString ends
 * in Set, so its writes pass the same checks.
 */
#include "RegisterNode.h"

#include <cstdio>
#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"

namespace GenApi {

// A tag that m_reg does not take is still accepted if it is TextDesc or IntKey; any other tag
// returns false.
bool RegisterNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    // A ConfRom's Unit element and its key children need no handling here.
    return m_reg.ConfigureElement(b, e, tag) || !std::strcmp(tag, "TextDesc") || !std::strcmp(tag, "IntKey");
}

void RegisterNode::Set(const uint8_t* pBuffer, int64_t Length, bool Verify)
{
    NodeMap::Access a(m_map);
    if (Verify) CheckWritable();
    // A buffer that is shorter or longer throws before any write, so this path never writes part
    // of a register.
    if (Length != m_reg.Length())
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': buffer of %lld bytes for a register of %lld", m_name.c_str(),
                                     static_cast<long long>(Length), static_cast<long long>(m_reg.Length()));
    m_reg.Write(pBuffer, Length);
}

void RegisterNode::Get(uint8_t* pBuffer, int64_t Length, bool Verify, bool IgnoreCache)
{
    NodeMap::Access a(m_map, IgnoreCache);
    if (Verify) CheckReadable();
    if (Length != m_reg.Length())
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': buffer of %lld bytes for a register of %lld", m_name.c_str(),
                                     static_cast<long long>(Length), static_cast<long long>(m_reg.Length()));
    m_reg.Read(pBuffer, Length);
}

std::vector<uint8_t> RegisterNode::Contents()
{
    int64_t len = m_reg.Length();
    std::vector<uint8_t> buf(static_cast<size_t>(len));
    m_reg.Read(buf.data(), len);
    return buf;
}

int64_t RegisterNode::GetLength()
{
    NodeMap::Access a(m_map);
    return m_reg.Length();
}

int64_t RegisterNode::GetAddress()
{
    NodeMap::Access a(m_map);
    return m_reg.Address();
}

gcstring RegisterNode::ToString(bool Verify, bool IgnoreCache)
{
    NodeMap::Access a(m_map, IgnoreCache);
    if (Verify) CheckReadable();
    std::vector<uint8_t> buf = Contents();
    std::string s = "0x";
    char hex[3];
    for (uint8_t b : buf) {
        // Two lowercase digits per byte, first byte first: {0x1A, 0x05} gives "0x1a05", and an
        // empty register gives "0x".
        std::snprintf(hex, sizeof hex, "%02x", b);
        s += hex;
    }
    return s;
}

void RegisterNode::FromString(const gcstring& ValueStr, bool Verify)
{
    std::string s = ValueStr;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
    if (s.size() % 2) throw INVALID_ARGUMENT_EXCEPTION("Node '%s': odd number of hex digits", m_name.c_str());
    auto digit = [&](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
        throw INVALID_ARGUMENT_EXCEPTION("Node '%s': '%s' is not hexadecimal", m_name.c_str(), ValueStr.c_str());
    };
    std::vector<uint8_t> buf(s.size() / 2);
    // Digits 2i and 2i+1 form byte i, high nibble first, so "0X1A05" gives {0x1a, 0x05}. A digit
    // that is not hex throws before Set runs, so nothing is written.
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(digit(s[2 * i]) << 4 | digit(s[2 * i + 1]));
    Set(buf.data(), static_cast<int64_t>(buf.size()), Verify);
}

} // namespace GenApi
