#pragma once
// The configuration-ROM entry an IntKey or TextDesc node shows: the ConfRom node its
// p1212Parser names and the Key looked up in that ROM's root directory.
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "GenApi/Types.h"

namespace GenApi {

class Node;
class NodeMapBuilder;
class RegisterNode;

class ConfRomKey {
public:
    explicit ConfRomKey(Node& owner) : m_owner(owner) {}

    // True for p1212Parser and Key.
    bool Configure(NodeMapBuilder& b, pugi::xml_node e, const char* tag);
    // Needs p1212Parser.
    void Finish() const;
    // Read-only while the ROM can be read, else not available.
    EAccessMode AccessMode() const;
    // Reads the ROM into `rom` and answers the entry's 24-bit value; `entryQuadlet` is the
    // entry's quadlet index. Throws when the key is not in the ROM.
    uint32_t Lookup(std::vector<uint8_t>& rom, size_t& entryQuadlet) const;

private:
    Node& m_owner;
    RegisterNode* m_rom = nullptr;
    uint32_t m_key = 0;
};

} // namespace GenApi
