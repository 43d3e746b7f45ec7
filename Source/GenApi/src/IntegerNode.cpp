#include "IntegerNode.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool IntegerNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (IntegerBase::ConfigureElement(b, e, tag)) return true;
    if (m_indexed.Configure(b, *this, e, tag, false)) return true;
    auto source = [&](ValueSource& v) {
        v.set = true;
        if (tag[0] == 'p') { v.node = b.Ref(e, *this); AddChild(v.node); }
        else v.i = NodeMapBuilder::Int(e, *this);
    };
    if (!std::strcmp(tag, "Value")) { m_value = NodeMapBuilder::Int(e, *this); return true; }
    if (!std::strcmp(tag, "pValue")) { m_pValue = b.Ref(e, *this); AddChild(m_pValue); return true; }
    if (!std::strcmp(tag, "Min") || !std::strcmp(tag, "pMin")) { source(m_min); return true; }
    if (!std::strcmp(tag, "Max") || !std::strcmp(tag, "pMax")) { source(m_max); return true; }
    if (!std::strcmp(tag, "Inc") || !std::strcmp(tag, "pInc")) { source(m_inc); return true; }
    return false;
}

int64_t IntegerNode::ReadInt()
{
    NodeMap::EvalGuard g(m_map, this);
    if (m_pValue) return m_pValue->ReadInt();
    if (m_indexed.Active()) return m_indexed.Current().Int();
    return m_value;
}

void IntegerNode::WriteInt(int64_t v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    if (m_pValue) {
        m_pValue->WriteInt(v, verify);
    } else if (m_indexed.Active()) {
        const ValueSource& target = m_indexed.Current();
        if (!target.node) ThrowNotWritable();
        target.node->WriteInt(v, verify);
    } else {
        m_value = v;
        m_map.NoteChanged(this);
    }
}

int64_t IntegerNode::IntMin()
{
    if (m_min.set) return m_min.Int();
    if (m_pValue) return m_pValue->IntMin();
    return INT64_MIN;
}

int64_t IntegerNode::IntMax()
{
    if (m_max.set) return m_max.Int();
    if (m_pValue) return m_pValue->IntMax();
    return INT64_MAX;
}

int64_t IntegerNode::IntInc()
{
    if (m_inc.set) return m_inc.Int();
    if (m_pValue) return m_pValue->IntInc();
    return 1;
}

EAccessMode IntegerNode::OwnAccessMode()
{
    if (m_pValue) return m_pValue->GetAccessMode();
    if (m_indexed.Active()) {
        const ValueSource& target = m_indexed.Current();
        return target.node ? target.node->GetAccessMode() : RO;
    }
    return RW;
}

ERepresentation IntegerNode::DefaultRepresentation()
{
    if (IntegerBase* b = dynamic_cast<IntegerBase*>(m_pValue)) return b->GetRepresentation();
    return PureNumber;
}

gcstring IntegerNode::DefaultUnit() const
{
    if (IntegerBase* b = dynamic_cast<IntegerBase*>(m_pValue)) return b->GetUnit();
    return gcstring();
}

} // namespace GenApi
