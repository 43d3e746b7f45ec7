/*
 * A String node either keeps its text in m_value, taken from the Value element, writable and
 * reported as RW, or passes every read, write, length limit and access mode to the string node
 * named by pValue. ReadString and WriteString run under an EvalGuard on this node. GetValue and
 * SetValue wrap them in the map's access scope and in Node's set frame, and SetValue first checks
 * the text against MaxLength.
 */
#include "StringNode.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool StringNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "pValue")) {
        Node* n = b.Ref(e, *this);
        m_pValue = dynamic_cast<StringNode*>(n);
        // A pValue that names a node of another kind fails during configuration, not at the first
        // read.
        if (!m_pValue) throw RUNTIME_EXCEPTION("Node '%s': pValue '%s' is not a string node", m_name.c_str(), n->Name().c_str());
        AddChild(n);
        return true;
    }
    if (!std::strcmp(tag, "Value")) { m_value = e.child_value(); return true; }
    return false;
}

EAccessMode StringNode::OwnAccessMode()
{
    return m_pValue ? m_pValue->GetAccessMode() : RW;
}

std::string StringNode::ReadString()
{
    NodeMap::EvalGuard g(m_map, this);
    return m_pValue ? m_pValue->ReadString() : m_value;
}

void StringNode::WriteString(const std::string& v, bool verify)
{
    NodeMap::EvalGuard g(m_map, this);
    if (m_pValue) {
        m_pValue->WriteString(v, verify);
    } else {
        m_value = v;
        // Only the local store reports its own change; when forwarding, reporting is left to the
        // target's WriteString.
        m_map.NoteChanged(this);
    }
}

int64_t StringNode::MaxLength()
{
    // INT64_MAX makes the length check pass for any text held locally.
    return m_pValue ? m_pValue->MaxLength() : INT64_MAX;
}

void StringNode::SetValue(const gcstring& Value, bool Verify)
{
    auto check = [&] {
        if (static_cast<int64_t>(Value.size()) > MaxLength())
            throw OUT_OF_RANGE_EXCEPTION("Node '%s': text of %zu characters is longer than %lld", m_name.c_str(),
                                         Value.size(), static_cast<long long>(MaxLength()));
    };
    SetFrame(Verify, check, [&](Node& n, bool verify) {
        // Any node given to this writer that is not a string node is skipped.
        if (StringNode* s = dynamic_cast<StringNode*>(&n)) s->WriteString(Value, verify);
    });
}

gcstring StringNode::GetValue(bool Verify, bool IgnoreCache)
{
    NodeMap::Access a(m_map, IgnoreCache);
    if (Verify) CheckReadable();
    return ReadString();
}

int64_t StringNode::GetMaxLength()
{
    NodeMap::Access a(m_map);
    return MaxLength();
}

} // namespace GenApi
