/*
 * Implements value and limit lookup for Integer and Float nodes. The builder calls Configure once
 * per child element. Configure fills the held value, the pValue link, the index table and the
 * Min/Max/Inc sources, and adds each referenced node as a child of the owner. Reads and writes
 * then go through current and writeTarget, which prefer pValue, then the entry the index selects,
 * then the held value. Limits fall back in the same order to the source node, and finally to fixed
 * defaults.
 */
#include "NumericValue.h"

#include <cstring>

#include "FloatBase.h"
#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

// Fills both representations so that either read works. For a Float node, 2.6 gives d 2.6 and i
// from RoundToInt64; for an Integer node, 3 gives i 3 and d 3.0.
void NumericValue::constant(pugi::xml_node e, ValueSource& v) const
{
    v.set = true;
    if (m_float) {
        v.d = NodeMapBuilder::Float(e, m_owner);
        v.i = RoundToInt64(v.d);
    } else {
        v.i = NodeMapBuilder::Int(e, m_owner);
        v.d = static_cast<double>(v.i);
    }
}

bool NumericValue::Configure(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    auto link = [&]() {
        Node* n = b.Ref(e, m_owner);
        m_owner.AddChild(n);
        return n;
    };
    auto source = [&](ValueSource& v) {
        // The 'p' prefix separates node references such as pMin from constants such as Min; a
        // constant source carries no node.
        if (tag[0] != 'p') return constant(e, v);
        v.set = true;
        v.node = link();
    };
    if (!std::strcmp(tag, "Value")) { constant(e, m_held); return true; }
    // m_linked serves reads, while m_pValue is what makes current, writeTarget and the limits
    // prefer the link.
    if (!std::strcmp(tag, "pValue")) { source(m_linked); m_pValue = m_linked.node; return true; }
    if (!std::strcmp(tag, "pIndex")) { m_index = link(); return true; }
    if (!std::strcmp(tag, "ValueIndexed") || !std::strcmp(tag, "pValueIndexed")) {
        Entry en;
        en.index = NodeMapBuilder::IntText(e.attribute("Index").value(), m_owner, "Index");
        // Entries stay in element order; with duplicate indices, current takes the first match.
        source(en.value);
        m_entries.push_back(en);
        return true;
    }
    if (!std::strcmp(tag, "ValueDefault") || !std::strcmp(tag, "pValueDefault")) { source(m_default); return true; }
    if (!std::strcmp(tag, "Min") || !std::strcmp(tag, "pMin")) { source(m_min); return true; }
    if (!std::strcmp(tag, "Max") || !std::strcmp(tag, "pMax")) { source(m_max); return true; }
    if (!std::strcmp(tag, "Inc") || !std::strcmp(tag, "pInc")) { source(m_inc); return true; }
    // False leaves the element to the owner's own handling.
    return false;
}

const ValueSource& NumericValue::current() const
{
    if (m_pValue) return m_linked;
    if (!m_index) return m_held;
    // The index is read on every call, so the chosen entry follows the index node's live value. An
    // index matching no entry, such as 5 with entries 0 and 1, uses m_default.
    int64_t index = m_index->ReadInt();
    for (const Entry& e : m_entries)
        if (e.index == index) return e.value;
    return m_default;
}

Node* NumericValue::writeTarget() const
{
    if (m_pValue) return m_pValue;
    if (!m_index) return nullptr;
    Node* target = current().node;
    // An index that selects a constant entry, or a default without a node, leaves no target, so
    // the write fails before hold is reached.
    if (!target) m_owner.ThrowNotWritable();
    return target;
}

void NumericValue::hold(int64_t i, double d)
{
    m_held.i = i;
    m_held.d = d;
    // A held write is reported to the map as a change of the owner.
    m_owner.Map().NoteChanged(&m_owner);
}

void NumericValue::WriteInt(int64_t v, bool verify)
{
    if (Node* target = writeTarget()) target->WriteInt(v, verify);
    else hold(v, static_cast<double>(v));
}

void NumericValue::WriteFloat(double v, bool verify)
{
    // Without a target, the float is held as given and rounded for integer reads.
    if (Node* target = writeTarget()) target->WriteFloat(v, verify);
    else hold(RoundToInt64(v), v);
}

EAccessMode NumericValue::AccessMode() const
{
    if (m_pValue) return m_pValue->GetAccessMode();
    // A value held in the node is read-write, while an index that selects a constant gives
    // read-only.
    if (!m_index) return RW;
    Node* target = current().node;
    return target ? target->GetAccessMode() : RO;
}

Node* NumericValue::limitSource() const
{
    if (m_pValue) return m_pValue;
    return m_index ? current().node : nullptr;
}

int64_t NumericValue::IntMin() const
{
    // Stated limits win over the source node's. With Max 100 and a pValue node whose maximum is
    // 50, IntMax returns 100.
    if (m_min.set) return m_min.Int();
    Node* n = limitSource();
    // With neither a stated limit nor a source node, the int64 range is the limit.
    return n ? n->IntMin() : INT64_MIN;
}

int64_t NumericValue::IntMax() const
{
    if (m_max.set) return m_max.Int();
    Node* n = limitSource();
    return n ? n->IntMax() : INT64_MAX;
}

int64_t NumericValue::IntInc() const
{
    if (m_inc.set) return m_inc.Int();
    Node* n = limitSource();
    return n ? n->IntInc() : 1;
}

double NumericValue::FloatMin(double fallback) const
{
    if (m_min.set) return m_min.Float();
    Node* n = limitSource();
    return n ? n->FloatMin() : fallback;
}

double NumericValue::FloatMax(double fallback) const
{
    if (m_max.set) return m_max.Float();
    Node* n = limitSource();
    return n ? n->FloatMax() : fallback;
}

bool NumericValue::FloatInc(double& inc) const
{
    if (m_inc.set) {
        inc = m_inc.Float();
        return true;
    }
    // dynamic_cast yields null for a source that is not a FloatBase, or for no source, and then no
    // increment is reported.
    FloatBase* f = dynamic_cast<FloatBase*>(limitSource());
    return f && f->FloatInc(inc);
}

} // namespace GenApi
