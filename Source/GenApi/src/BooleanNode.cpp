/*
 * Maps a boolean onto an integer. With a pValue node, reading compares that node's integer with
 * OnValue and OffValue, and writing stores one of the two; without one, the bool lives in m_value
 * and writes report NoteChanged. The public GetValue, SetValue, ToString and FromString calls
 * enter the node map through Access or SetFrame, then go through read() and WriteInt, which wrap
 * evaluation in an EvalGuard. Text is accepted as true or false in any case, or as 1 or 0, and is
 * produced as 1 or 0.
 */
#include "BooleanNode.h"

#include <cstring>
#include <strings.h>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool BooleanNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "pValue")) { m_pValue = b.Ref(e, *this); AddChild(m_pValue); return true; }
    if (!std::strcmp(tag, "Value")) {
        const char* v = e.child_value();
        // Only "true" in any case, or exactly "1", gives true; any other text, "yes" and the empty
        // string included, gives false without an error.
        m_value = !strcasecmp(v, "true") || !std::strcmp(v, "1");
        return true;
    }
    if (!std::strcmp(tag, "OnValue")) { m_on = NodeMapBuilder::Int(e, *this); return true; }
    if (!std::strcmp(tag, "OffValue")) { m_off = NodeMapBuilder::Int(e, *this); return true; }
    return false;
}

bool BooleanNode::read() const
{
    NodeMap::EvalGuard g(m_map, this);
    if (!m_pValue) return m_value;
    int64_t v = m_pValue->ReadInt();
    // OnValue is tested first, so if OnValue and OffValue are equal the node reads true. With the
    // defaults 1 and 0, a pValue value of 2 matches neither and throws.
    if (v == m_on) return true;
    if (v == m_off) return false;
    throw OUT_OF_RANGE_EXCEPTION("Node '%s': value %lld is neither OnValue (%lld) nor OffValue (%lld)", m_name.c_str(),
                                 static_cast<long long>(v), static_cast<long long>(m_on), static_cast<long long>(m_off));
}

int64_t BooleanNode::ReadInt()
{
    return read() ? 1 : 0;
}

void BooleanNode::WriteInt(int64_t v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    if (m_pValue) {
        // Any non-zero v counts as true, so writing 5 stores OnValue into the pValue node.
        m_pValue->WriteInt(v ? m_on : m_off, verify);
    } else {
        m_value = v != 0;
        m_map.NoteChanged(this);
    }
}

EAccessMode BooleanNode::OwnAccessMode()
{
    return m_pValue ? m_pValue->GetAccessMode() : RW;
}

void BooleanNode::SetValue(bool Value, bool Verify)
{
    // No check is passed. The bool goes as 1 or 0 to WriteInt of the node SetFrame hands in, and
    // WriteInt turns it into OnValue or OffValue.
    SetFrame(Verify, nullptr, [&](Node& n, bool verify) { n.WriteInt(Value ? 1 : 0, verify); });
}

bool BooleanNode::GetValue(bool Verify, bool IgnoreCache) const
{
    NodeMap::Access a(m_map, IgnoreCache);
    if (Verify) CheckReadable();
    return read();
}

gcstring BooleanNode::ToString(bool Verify, bool IgnoreCache)
{
    // The answer is "1" or "0", never "true" or "false"; FromString reads either form back.
    return GetValue(Verify, IgnoreCache) ? "1" : "0";
}

void BooleanNode::FromString(const gcstring& ValueStr, bool Verify)
{
    const char* s = ValueStr.c_str();
    if (!strcasecmp(s, "true") || !std::strcmp(s, "1")) SetValue(true, Verify);
    else if (!strcasecmp(s, "false") || !std::strcmp(s, "0")) SetValue(false, Verify);
    else throw INVALID_ARGUMENT_EXCEPTION("Node '%s': '%s' is not a boolean", m_name.c_str(), s);
}

} // namespace GenApi
