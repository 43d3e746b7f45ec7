#pragma once
// The two-way conversion of a Converter or IntConverter: FormulaFrom turns the pValue node's
// value (TO) into the converter's value, FormulaTo turns a new value (FROM) into what is
// written to the pValue node. A Converter computes in double, an IntConverter in 64-bit
// integers (a float operand makes its sub-expression double).
#include "FormulaSet.h"

namespace GenApi {

class Conversion {
public:
    Conversion(Node& owner, bool floatMode) : m_owner(owner), m_float(floatMode) {}

    // True when the element is pValue or belongs to the formulas.
    bool Configure(NodeMapBuilder& b, pugi::xml_node e, const char* tag);
    // Needs pValue, FormulaTo and FormulaFrom.
    void Finish();

    Formula::Value Read() const;
    void Write(Formula::Value v, bool verify) const;
    // The pValue node's limits converted, smaller first (a decreasing conversion swaps
    // them); false when a conversion fails or gives no number.
    bool Limits(Formula::Value& lo, Formula::Value& hi) const;
    EAccessMode AccessMode() const;

private:
    Formula::Value from(Formula::Value to) const;

    Node& m_owner;
    bool m_float;
    FormulaSet m_formulas;
    Node* m_pValue = nullptr;
};

} // namespace GenApi
