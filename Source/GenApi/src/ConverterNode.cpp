/*
 * Exposes a Conversion in float mode as a float node: each read, write and limit goes through it
 * inside an EvalGuard for this node. When the converted limits are unavailable, FloatMin and
 * FloatMax fall back to FloatBase's own.
 */
#include "ConverterNode.h"

#include "NodeMap.h"

namespace GenApi {

bool ConverterNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    // The conversion sees each element first; only the elements it declines reach FloatBase.
    return m_conversion.Configure(b, e, tag) || FloatBase::ConfigureElement(b, e, tag);
}

double ConverterNode::ReadFloat()
{
    NodeMap::EvalGuard g(m_map, this);
    return m_conversion.Read().asFloat();
}

void ConverterNode::WriteFloat(double v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    m_conversion.Write(Formula::Value::Float(v), verify);
}

double ConverterNode::FloatMin()
{
    NodeMap::EvalGuard g(m_map, this);
    Formula::Value lo, hi;
    return m_conversion.Limits(lo, hi) ? lo.asFloat() : FloatBase::FloatMin();
}

double ConverterNode::FloatMax()
{
    NodeMap::EvalGuard g(m_map, this);
    Formula::Value lo, hi;
    return m_conversion.Limits(lo, hi) ? hi.asFloat() : FloatBase::FloatMax();
}

} // namespace GenApi
