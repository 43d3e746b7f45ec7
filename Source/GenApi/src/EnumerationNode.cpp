/*
 * Holds an enumeration's current integer, either in the node named by pValue or in the node
 * itself, together with its entry nodes in configuration order. Entries are found by linear search
 * on value or symbolic name, and the first match wins. Setting passes SetFrame a check that the
 * value belongs to an available entry. Getting checks, only with Verify, that the value read
 * belongs to some entry. Text goes through the symbolic names.
 */
#include "EnumerationNode.h"

#include <cinttypes>
#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool EnumerationNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "pValue")) { m_pValue = b.Ref(e, *this); AddChild(m_pValue); return true; }
    if (!std::strcmp(tag, "Value")) { m_value = NodeMapBuilder::Int(e, *this); return true; }
    if (!std::strcmp(tag, "pEnumEntry")) {
        Node* n = b.Ref(e, *this);
        EnumEntryNode* entry = dynamic_cast<EnumEntryNode*>(n);
        if (!entry)
            throw RUNTIME_EXCEPTION("Node '%s': pEnumEntry '%s' is not an EnumEntry", m_name.c_str(), n->Name().c_str());
        AddEntry(entry);
        return true;
    }
    // EnumEntry children are accepted here without further work, so they are not treated as
    // unknown elements.
    return !std::strcmp(tag, "EnumEntry");  // created and configured as nodes of their own
}

int64_t EnumerationNode::ReadInt()
{
    NodeMap::EvalGuard g(m_map, this);
    return m_pValue ? m_pValue->ReadInt() : m_value;
}

void EnumerationNode::WriteInt(int64_t v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    if (m_pValue) {
        m_pValue->WriteInt(v, verify);
    } else {
        m_value = v;
        m_map.NoteChanged(this);
    }
}

EAccessMode EnumerationNode::OwnAccessMode()
{
    return m_pValue ? m_pValue->GetAccessMode() : RW;
}

EnumEntryNode* EnumerationNode::EntryByValue(int64_t v) const
{
    // If two entries share a value, the earlier one is returned.
    for (EnumEntryNode* e : m_entries)
        if (e->Value() == v) return e;
    return nullptr;
}

EnumEntryNode* EnumerationNode::EntryBySymbolic(const std::string& s) const
{
    for (EnumEntryNode* e : m_entries)
        if (e->Symbolic() == s) return e;
    return nullptr;
}

void EnumerationNode::GetSymbolics(StringList_t& Symbolics)
{
    NodeMap::Access a(m_map);
    Symbolics.clear();
    for (EnumEntryNode* e : m_entries)
        if (IsAvailable(e->GetAccessMode())) Symbolics.push_back(e->Symbolic());
}

void EnumerationNode::GetEntries(NodeList_t& Entries)
{
    Entries.clear();
    for (EnumEntryNode* e : m_entries) Entries.push_back(e);
}

void EnumerationNode::SetIntValue(int64_t Value, bool Verify)
{
    // The check rejects a value that no entry has, or one whose entry is not available. With
    // entries 0 and 1, setting 2 throws out of range.
    auto check = [&] {
        EnumEntryNode* e = EntryByValue(Value);
        if (!e)
            throw OUT_OF_RANGE_EXCEPTION("Node '%s': %" PRId64 " is not the value of an entry", m_name.c_str(), Value);
        if (!IsAvailable(e->GetAccessMode()))
            throw ACCESS_EXCEPTION("Node '%s': entry '%s' is not available", m_name.c_str(), e->Symbolic().c_str());
    };
    SetFrame(Verify, check, [&](Node& n, bool verify) { n.WriteInt(Value, verify); });
}

int64_t EnumerationNode::GetIntValue(bool Verify, bool IgnoreCache)
{
    NodeMap::Access a(m_map, IgnoreCache);
    if (Verify) CheckReadable();
    int64_t v = ReadInt();
    // Without Verify, a value that matches no entry is returned as it is.
    if (Verify && !EntryByValue(v))
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': value %" PRId64 " is not the value of an entry", m_name.c_str(), v);
    return v;
}

IEnumEntry* EnumerationNode::GetEntryByName(const gcstring& Symbolic)
{
    return EntryBySymbolic(Symbolic);
}

IEnumEntry* EnumerationNode::GetEntry(const int64_t IntValue)
{
    return EntryByValue(IntValue);
}

IEnumEntry* EnumerationNode::GetCurrentEntry(bool Verify, bool IgnoreCache)
{
    NodeMap::Access a(m_map, IgnoreCache);
    // Null when the value matches no entry and Verify is off.
    return EntryByValue(GetIntValue(Verify, IgnoreCache));
}

gcstring EnumerationNode::ToString(bool Verify, bool IgnoreCache)
{
    NodeMap::Access a(m_map, IgnoreCache);
    int64_t v = GetIntValue(Verify, IgnoreCache);
    EnumEntryNode* e = EntryByValue(v);
    // Unlike GetIntValue, this throws even without Verify.
    if (!e) throw OUT_OF_RANGE_EXCEPTION("Node '%s': value %" PRId64 " is not the value of an entry", m_name.c_str(), v);
    return e->Symbolic();
}

void EnumerationNode::FromString(const gcstring& ValueStr, bool Verify)
{
    NodeMap::Access a(m_map);
    // Matching is exact and case-sensitive and ignores availability, which is left to
    // SetIntValue's check.
    EnumEntryNode* e = EntryBySymbolic(ValueStr);
    if (!e) throw INVALID_ARGUMENT_EXCEPTION("Node '%s': '%s' is not an entry", m_name.c_str(), ValueStr.c_str());
    SetIntValue(e->Value(), Verify);
}

} // namespace GenApi
