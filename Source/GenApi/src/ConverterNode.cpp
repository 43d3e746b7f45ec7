#include "ConverterNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool ConverterNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "pValue")) { m_pValue = b.Ref(e, *this); AddChild(m_pValue); return true; }
    return m_formulas.Configure(b, *this, e, tag) || FloatBase::ConfigureElement(b, e, tag);
}

void ConverterNode::Finish(NodeMapBuilder&)
{
    if (!m_pValue) throw RUNTIME_EXCEPTION("Node '%s': converter without pValue", m_name.c_str());
    m_formulas.Compile(*this, true);
}

double ConverterNode::convert(double to)
{
    return m_formulas.Evaluate(FormulaSet::From, true, *this, {}, Formula::Value::Float(to)).asFloat();
}

double ConverterNode::ReadFloat()
{
    NodeMap::EvalGuard g(m_map, this);
    return convert(m_pValue->ReadFloat());
}

void ConverterNode::WriteFloat(double v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    Formula::Value to = m_formulas.Evaluate(FormulaSet::To, true, *this, Formula::Value::Float(v));
    m_pValue->WriteFloat(to.asFloat(), verify);
}

// The limits are the pValue node's limits converted; a decreasing conversion swaps them.
double ConverterNode::FloatMin()
{
    NodeMap::EvalGuard g(m_map, this);
    try {
        double a = convert(m_pValue->FloatMin());
        double b = convert(m_pValue->FloatMax());
        if (std::isnan(a) || std::isnan(b)) return FloatBase::FloatMin();
        return std::min(a, b);
    } catch (const GenICam::GenericException&) {
        return FloatBase::FloatMin();
    }
}

double ConverterNode::FloatMax()
{
    NodeMap::EvalGuard g(m_map, this);
    try {
        double a = convert(m_pValue->FloatMin());
        double b = convert(m_pValue->FloatMax());
        if (std::isnan(a) || std::isnan(b)) return FloatBase::FloatMax();
        return std::max(a, b);
    } catch (const GenICam::GenericException&) {
        return FloatBase::FloatMax();
    }
}

EAccessMode ConverterNode::OwnAccessMode()
{
    return m_pValue->GetAccessMode();
}

gcstring ConverterNode::DefaultUnit() const
{
    return gcstring();
}

} // namespace GenApi
