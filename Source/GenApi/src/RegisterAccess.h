#pragma once
// Address, length, port and cache of a register-backed node (IntReg, MaskedIntReg,
// StructEntry, FloatReg, StringReg, Register). The address is the sum of its parts: constant
// addresses, address nodes, inline address formulas and an index times its offset.
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "GenApi/Types.h"

namespace GenApi {

class Node;
class NodeMapBuilder;
class PortNode;

class RegisterAccess {
public:
    explicit RegisterAccess(Node& owner) : m_owner(owner) {}

    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag);
    void Finish();

    int64_t Address() const;
    int64_t Length() const;
    EEndianess Endianess() const { return m_endianess; }
    void Read(uint8_t* buffer, int64_t length);
    void Write(const uint8_t* buffer, int64_t length);
    void Drop() { m_valid = false; }
    bool CacheValid() const { return m_valid; }
    bool CachedOverlaps(int64_t address, int64_t length) const;
    // Whether address and length are constants of the description; where other nodes give
    // them, the register meets a write only where its cache holds it (RegisterIndex).
    bool IsFixed() const { return m_fixed; }
    EAccessMode AccessMode() const;
    Node& Owner() const { return m_owner; }

private:
    friend class RegisterIndex;
    // Caches its bytes now: a register that may move gets listed by its port.
    void Cached(const uint8_t* buffer, int64_t length, int64_t address);

    struct Part {
        int64_t value = 0;       // constant address or index offset
        Node* node = nullptr;    // address node, inline formula or index node
        Node* offsetNode = nullptr;
        bool isIndex = false;
    };
    Node& m_owner;
    std::vector<Part> m_parts;
    int64_t m_length = 0;
    Node* m_lengthNode = nullptr;
    EAccessMode m_mode = RO;
    PortNode* m_port = nullptr;
    EEndianess m_endianess = LittleEndian;
    std::vector<uint8_t> m_cache;
    int64_t m_cachedAddress = 0;
    bool m_valid = false;
    bool m_fixed = false;
    bool m_listed = false;  // in its port's list of movable registers that cache
};

// Byte order helpers for register contents of 1 to 8 bytes.
uint64_t LoadUnsigned(const uint8_t* p, int64_t length, EEndianess e);
void StoreUnsigned(uint8_t* p, int64_t length, EEndianess e, uint64_t v);

} // namespace GenApi
