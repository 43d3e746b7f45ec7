#include "IntConverterNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool IntConverterNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "pValue")) { m_pValue = b.Ref(e, *this); AddChild(m_pValue); return true; }
    return m_formulas.Configure(b, *this, e, tag) || IntegerBase::ConfigureElement(b, e, tag);
}

void IntConverterNode::Finish(NodeMapBuilder&)
{
    if (!m_pValue) throw RUNTIME_EXCEPTION("Node '%s': converter without pValue", m_name.c_str());
    m_formulas.Compile(*this, true);
}

Formula::Value IntConverterNode::target()
{
    if (m_pValue->IsFloatValued()) return Formula::Value::Float(m_pValue->ReadFloat());
    return Formula::Value::Int(m_pValue->ReadInt());
}

int64_t IntConverterNode::convert(Formula::Value to)
{
    return m_formulas.Evaluate(FormulaSet::From, false, *this, {}, to).asInt();
}

int64_t IntConverterNode::ReadInt()
{
    NodeMap::EvalGuard g(m_map, this);
    return convert(target());
}

void IntConverterNode::WriteInt(int64_t v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    Formula::Value to = m_formulas.Evaluate(FormulaSet::To, false, *this, Formula::Value::Int(v));
    if (to.isFloat) m_pValue->WriteFloat(to.d, verify);
    else m_pValue->WriteInt(to.i, verify);
}

int64_t IntConverterNode::IntMin()
{
    NodeMap::EvalGuard g(m_map, this);
    try {
        return std::min(convert(Formula::Value::Int(m_pValue->IntMin())), convert(Formula::Value::Int(m_pValue->IntMax())));
    } catch (const GenICam::GenericException&) {
        return INT64_MIN;
    }
}

int64_t IntConverterNode::IntMax()
{
    NodeMap::EvalGuard g(m_map, this);
    try {
        return std::max(convert(Formula::Value::Int(m_pValue->IntMin())), convert(Formula::Value::Int(m_pValue->IntMax())));
    } catch (const GenICam::GenericException&) {
        return INT64_MAX;
    }
}

EAccessMode IntConverterNode::OwnAccessMode()
{
    return m_pValue->GetAccessMode();
}

} // namespace GenApi
