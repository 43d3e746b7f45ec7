#pragma once
// The value table of an Integer or Float chosen by an index node: ValueIndexed constants and
// pValueIndexed nodes keyed by Index, with ValueDefault/pValueDefault for other indices.
#include <vector>

#include "Node.h"

namespace GenApi {

class IndexedValue {
public:
    // True when the element belongs to the table.
    bool Configure(NodeMapBuilder& b, Node& owner, pugi::xml_node e, const char* tag, bool floatValues);
    bool Active() const { return m_index != nullptr; }
    // The entry the index currently selects.
    const ValueSource& Current() const;

private:
    struct Entry {
        int64_t index;
        ValueSource value;
    };
    Node* m_index = nullptr;
    std::vector<Entry> m_entries;
    ValueSource m_default;
};

} // namespace GenApi
