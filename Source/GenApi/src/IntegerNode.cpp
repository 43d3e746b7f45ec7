/*
 * Provides an integer whose value, limits, increment and access mode all come from m_value. The
 * node's own elements are offered to IntegerBase first and then to m_value. Representation and
 * unit default to those of a linked integer node.
 */
#include "IntegerNode.h"

#include "NodeMap.h"

namespace GenApi {

bool IntegerNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    return IntegerBase::ConfigureElement(b, e, tag) || m_value.Configure(b, e, tag);
}

int64_t IntegerNode::ReadInt()
{
    // Reads and writes go through m_value while the map's guard for this node is held.
    NodeMap::EvalGuard g(m_map, this);
    return m_value.ReadInt();
}

void IntegerNode::WriteInt(int64_t v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    m_value.WriteInt(v, verify);
}

ERepresentation IntegerNode::DefaultRepresentation()
{
    // If the linked node is an integer, its representation is used, which may in turn come from
    // its own link.
    if (IntegerBase* b = dynamic_cast<IntegerBase*>(m_value.Linked())) return b->GetRepresentation();
    return PureNumber;
}

gcstring IntegerNode::DefaultUnit() const
{
    if (IntegerBase* b = dynamic_cast<IntegerBase*>(m_value.Linked())) return b->GetUnit();
    return gcstring();
}

} // namespace GenApi
