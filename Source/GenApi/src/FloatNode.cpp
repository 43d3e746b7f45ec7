/*
 * A float node whose value, limits, increment and access mode come from its NumericValue member.
 * Its own XML elements are tried before the value's, and each read or write holds an EvalGuard on
 * the map for this node.
 */
#include "FloatNode.h"

#include "NodeMap.h"

namespace GenApi {

bool FloatNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    return FloatBase::ConfigureElement(b, e, tag) || m_value.Configure(b, e, tag);
}

double FloatNode::ReadFloat()
{
    NodeMap::EvalGuard g(m_map, this);
    return m_value.ReadFloat();
}

void FloatNode::WriteFloat(double v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    m_value.WriteFloat(v, verify);
}

ERepresentation FloatNode::DefaultRepresentation()
{
    // When the value is linked to another float node, that node's representation and unit are
    // inherited unless configured here.
    if (FloatBase* f = dynamic_cast<FloatBase*>(m_value.Linked())) return f->GetRepresentation();
    return PureNumber;
}

gcstring FloatNode::DefaultUnit() const
{
    if (FloatBase* f = dynamic_cast<FloatBase*>(m_value.Linked())) return f->GetUnit();
    return gcstring();
}

} // namespace GenApi
