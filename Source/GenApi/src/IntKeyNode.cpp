#include "IntKeyNode.h"

#include <cstring>

#include "ConfRomDirectory.h"
#include "GenApi/GCException.h"
#include "NodeMapBuilder.h"
#include "RegisterNode.h"

namespace GenApi {

RegisterNode* ConfRomOf(NodeMapBuilder& b, pugi::xml_node e, const Node& owner)
{
    Node* n = b.Ref(e, owner);
    RegisterNode* r = dynamic_cast<RegisterNode*>(n);
    if (!r) throw RUNTIME_EXCEPTION("Node '%s': p1212Parser '%s' is not a ConfRom", owner.Name().c_str(), n->Name().c_str());
    return r;
}

bool IntKeyNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "p1212Parser")) { m_rom = ConfRomOf(b, e, *this); AddChild(m_rom); return true; }
    if (!std::strcmp(tag, "Key")) { m_key = static_cast<uint32_t>(NodeMapBuilder::Int(e, *this)); return true; }
    return IntegerBase::ConfigureElement(b, e, tag);
}

void IntKeyNode::Finish(NodeMapBuilder&)
{
    if (!m_rom) throw RUNTIME_EXCEPTION("Node '%s': p1212Parser is missing", m_name.c_str());
}

EAccessMode IntKeyNode::OwnAccessMode()
{
    return IsReadable(m_rom->GetAccessMode()) ? RO : NA;
}

int64_t IntKeyNode::ReadInt()
{
    size_t q;
    uint32_t v;
    if (!FindConfRomKey(m_rom->Contents(), m_key, q, v))
        throw ACCESS_EXCEPTION("Node '%s': key 0x%x is not in the configuration ROM", m_name.c_str(), m_key);
    return v;
}

} // namespace GenApi
