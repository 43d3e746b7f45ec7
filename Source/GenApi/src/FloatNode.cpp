#include "FloatNode.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool FloatNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (FloatBase::ConfigureElement(b, e, tag)) return true;
    if (m_indexed.Configure(b, *this, e, tag, true)) return true;
    auto source = [&](ValueSource& v) {
        v.set = true;
        if (tag[0] == 'p') { v.node = b.Ref(e, *this); AddChild(v.node); }
        else v.d = NodeMapBuilder::Float(e, *this);
    };
    if (!std::strcmp(tag, "Value")) { m_value = NodeMapBuilder::Float(e, *this); return true; }
    if (!std::strcmp(tag, "pValue")) { m_pValue = b.Ref(e, *this); AddChild(m_pValue); return true; }
    if (!std::strcmp(tag, "Min") || !std::strcmp(tag, "pMin")) { source(m_min); return true; }
    if (!std::strcmp(tag, "Max") || !std::strcmp(tag, "pMax")) { source(m_max); return true; }
    if (!std::strcmp(tag, "Inc") || !std::strcmp(tag, "pInc")) { source(m_inc); return true; }
    return false;
}

double FloatNode::ReadFloat()
{
    NodeMap::EvalGuard g(m_map, this);
    if (m_pValue) return m_pValue->ReadFloat();
    if (m_indexed.Active()) return m_indexed.Current().Float();
    return m_value;
}

void FloatNode::WriteFloat(double v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    if (m_pValue) {
        m_pValue->WriteFloat(v, verify);
    } else if (m_indexed.Active()) {
        const ValueSource& target = m_indexed.Current();
        if (!target.node) ThrowNotWritable();
        target.node->WriteFloat(v, verify);
    } else {
        m_value = v;
        m_map.NoteChanged(this);
    }
}

double FloatNode::FloatMin()
{
    if (m_min.set) return m_min.Float();
    if (m_pValue) return m_pValue->FloatMin();
    return FloatBase::FloatMin();
}

double FloatNode::FloatMax()
{
    if (m_max.set) return m_max.Float();
    if (m_pValue) return m_pValue->FloatMax();
    return FloatBase::FloatMax();
}

bool FloatNode::FloatInc(double& inc)
{
    if (m_inc.set) { inc = m_inc.Float(); return true; }
    if (FloatBase* f = dynamic_cast<FloatBase*>(m_pValue)) return f->FloatInc(inc);
    return false;
}

EAccessMode FloatNode::OwnAccessMode()
{
    if (m_pValue) return m_pValue->GetAccessMode();
    if (m_indexed.Active()) {
        const ValueSource& target = m_indexed.Current();
        return target.node ? target.node->GetAccessMode() : RO;
    }
    return RW;
}

ERepresentation FloatNode::DefaultRepresentation()
{
    if (FloatBase* f = dynamic_cast<FloatBase*>(m_pValue)) return f->GetRepresentation();
    return PureNumber;
}

gcstring FloatNode::DefaultUnit() const
{
    if (FloatBase* f = dynamic_cast<FloatBase*>(m_pValue)) return f->GetUnit();
    return gcstring();
}

} // namespace GenApi
