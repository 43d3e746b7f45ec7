/*
 * Maps the integer node interface onto the Conversion. Each read, write and limit query holds a
 * NodeMap evaluation guard for this node while the conversion runs.
 */
#include "IntConverterNode.h"

#include "NodeMap.h"

namespace GenApi {

bool IntConverterNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    // Conversion elements are tried first; anything else goes to the integer base.
    return m_conversion.Configure(b, e, tag) || IntegerBase::ConfigureElement(b, e, tag);
}

int64_t IntConverterNode::ReadInt()
{
    NodeMap::EvalGuard g(m_map, this);
    return m_conversion.Read().asInt();
}

void IntConverterNode::WriteInt(int64_t v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    m_conversion.Write(Formula::Value::Int(v), verify);
}

int64_t IntConverterNode::IntMin()
{
    NodeMap::EvalGuard g(m_map, this);
    Formula::Value lo, hi;
    // When Limits reports no range, the full int64 range is used.
    return m_conversion.Limits(lo, hi) ? lo.asInt() : INT64_MIN;
}

int64_t IntConverterNode::IntMax()
{
    NodeMap::EvalGuard g(m_map, this);
    Formula::Value lo, hi;
    return m_conversion.Limits(lo, hi) ? hi.asInt() : INT64_MAX;
}

} // namespace GenApi
