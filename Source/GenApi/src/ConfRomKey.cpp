/*
 * Ties a node to a configuration-ROM register and a key. Configure resolves p1212Parser to a
 * RegisterNode and adds it as a child, Finish requires that register, and Lookup copies the ROM
 * contents and finds the key's root-directory entry through FindConfRomKey.
 */
#include "ConfRomKey.h"

#include <cstring>

#include "ConfRomDirectory.h"
#include "GenApi/GCException.h"
#include "NodeMapBuilder.h"
#include "RegisterNode.h"

namespace GenApi {

bool ConfRomKey::Configure(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "p1212Parser")) {
        Node* n = b.Ref(e, m_owner);
        m_rom = dynamic_cast<RegisterNode*>(n);
        // The referenced node must be a RegisterNode; any other node type is rejected while
        // building.
        if (!m_rom)
            throw RUNTIME_EXCEPTION("Node '%s': p1212Parser '%s' is not a ConfRom", m_owner.Name().c_str(),
                                    n->Name().c_str());
        m_owner.AddChild(m_rom);
        return true;
    }
    if (!std::strcmp(tag, "Key")) {
        m_key = static_cast<uint32_t>(NodeMapBuilder::Int(e, m_owner));
        return true;
    }
    return false;
}

void ConfRomKey::Finish() const
{
    if (!m_rom) throw RUNTIME_EXCEPTION("Node '%s': p1212Parser is missing", m_owner.Name().c_str());
}

EAccessMode ConfRomKey::AccessMode() const
{
    // Read-only when the ROM register is readable, otherwise not available. This relies on Finish
    // having rejected a missing p1212Parser.
    return IsReadable(m_rom->GetAccessMode()) ? RO : NA;
}

uint32_t ConfRomKey::Lookup(std::vector<uint8_t>& rom, size_t& entryQuadlet) const
{
    // The caller's vector receives the whole ROM, so the caller can follow the entry's value
    // further, for example to a leaf.
    rom = m_rom->Contents();
    uint32_t value = 0;
    if (!FindConfRomKey(rom, m_key, entryQuadlet, value))
        throw ACCESS_EXCEPTION("Node '%s': key 0x%x is not in the configuration ROM", m_owner.Name().c_str(), m_key);
    return value;
}

} // namespace GenApi
