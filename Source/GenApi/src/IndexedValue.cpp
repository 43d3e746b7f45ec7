/*
 * Fills an index-selected value table from XML elements and chooses the entry at read time.
 * Configure records the index node, per-index entries holding a constant or a node, and an
 * optional default. Current reads the index node anew on each call and scans the entries linearly.
 */
#include "IndexedValue.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool IndexedValue::Configure(NodeMapBuilder& b, Node& owner, pugi::xml_node e, const char* tag, bool floatValues)
{
    // Constants keep both forms so either kind of read works: float tables store the double and
    // RoundToInt64 of it, integer tables the integer and its exact double.
    auto constant = [&](ValueSource& v) {
        v.set = true;
        if (floatValues) { v.d = NodeMapBuilder::Float(e, owner); v.i = RoundToInt64(v.d); }
        else { v.i = NodeMapBuilder::Int(e, owner); v.d = static_cast<double>(v.i); }
    };
    if (!std::strcmp(tag, "pIndex")) {
        m_index = b.Ref(e, owner);
        owner.AddChild(m_index);
        return true;
    }
    if (!std::strcmp(tag, "ValueIndexed") || !std::strcmp(tag, "pValueIndexed")) {
        Entry en;
        // The Index attribute is parsed as integer text, with errors reported under "Index".
        en.index = NodeMapBuilder::IntText(e.attribute("Index").value(), owner, "Index");
        // The leading 'p' tells pValueIndexed, which names a node, from ValueIndexed, which holds
        // a constant.
        if (tag[0] == 'p') {
            en.value.node = b.Ref(e, owner);
            en.value.set = true;
            owner.AddChild(en.value.node);
        } else {
            constant(en.value);
        }
        m_entries.push_back(en);
        return true;
    }
    if (!std::strcmp(tag, "ValueDefault")) { constant(m_default); return true; }
    if (!std::strcmp(tag, "pValueDefault")) {
        m_default.node = b.Ref(e, owner);
        m_default.set = true;
        owner.AddChild(m_default.node);
        return true;
    }
    return false;
}

// Requires Active(), as m_index is dereferenced; with duplicate indices the earliest entry wins,
// and with no match and no default the returned default has set false.
const ValueSource& IndexedValue::Current() const
{
    int64_t index = m_index->ReadInt();
    for (const Entry& e : m_entries)
        if (e.index == index) return e.value;
    return m_default;
}

} // namespace GenApi
