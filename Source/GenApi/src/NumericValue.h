#pragma once
// Value and limits of an Integer or Float node. The value is held in the node, taken from
// another node (pValue), or chosen from a table by an index node (pIndex with
// ValueIndexed/pValueIndexed, and ValueDefault/pValueDefault for other indices); Min, Max and
// Inc are constants or nodes, else those of the node the value comes from (pValue, or the
// node the index selects now). Constants are read as floats for a Float node and as integers
// otherwise.
#include <vector>

#include "Node.h"

namespace GenApi {

class NumericValue {
public:
    NumericValue(Node& owner, bool floatValues) : m_owner(owner), m_float(floatValues) {}

    // True when the element belongs to the value or its limits.
    bool Configure(NodeMapBuilder& b, pugi::xml_node e, const char* tag);

    int64_t ReadInt() const { return current().Int(); }
    double ReadFloat() const { return current().Float(); }
    void WriteInt(int64_t v, bool verify);
    void WriteFloat(double v, bool verify);
    EAccessMode AccessMode() const;

    int64_t IntMin() const;
    int64_t IntMax() const;
    int64_t IntInc() const;
    // Without limits of their own or from the source node: the given defaults.
    double FloatMin(double fallback) const;
    double FloatMax(double fallback) const;
    bool FloatInc(double& inc) const;
    // The pValue node, or null.
    Node* Linked() const { return m_pValue; }

private:
    // The source a read takes: pValue, the table entry the index selects, or the held value.
    const ValueSource& current() const;
    // The node that gives the limits this node does not state: pValue, or the node the index
    // selects now (null when it selects a constant).
    Node* limitSource() const;
    // The node a write goes to, or null when the value is held here. An index that selects
    // a constant makes the node not writable.
    Node* writeTarget() const;
    void hold(int64_t i, double d);
    void constant(pugi::xml_node e, ValueSource& v) const;

    struct Entry {
        int64_t index;
        ValueSource value;
    };
    Node& m_owner;
    bool m_float;
    ValueSource m_held;  // the value held in the node (Value, or the last write)
    ValueSource m_linked;  // pValue, as the source a read takes
    Node* m_pValue = nullptr;
    Node* m_index = nullptr;
    std::vector<Entry> m_entries;
    ValueSource m_default;
    ValueSource m_min, m_max, m_inc;
};

} // namespace GenApi
