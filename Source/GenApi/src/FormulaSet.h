#pragma once
// The formulas of one swiss-knife or converter node with their named inputs: pVariable
// nodes, Constants, named Expressions and, for converters, FROM and TO.
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Formula.h"
#include "GenApi/Types.h"

namespace GenApi {

class Node;
class NodeMapBuilder;

class FormulaSet {
public:
    enum Which { Main, To, From };

    bool Configure(NodeMapBuilder& b, Node& owner, pugi::xml_node e, const char* tag);
    // Compiles every formula; converters get the FROM and TO names.
    void Compile(const Node& owner, bool converter);
    // Read-only, or not available while any variable cannot be read.
    EAccessMode AccessMode() const;
    Formula::Value Evaluate(Which which, bool floatMode, const Node& owner, Formula::Value from = {},
                            Formula::Value to = {}) const;

private:
    Formula::Value read(int slot, bool floatMode, const Node& owner, const Formula::Value& from,
                        const Formula::Value& to) const;

    struct Variable {
        std::string name;
        Node* node;
    };
    struct Constant {
        std::string name;
        Formula::Value value;
    };
    struct Expression {
        std::string name;
        std::string text;
        Formula formula;
    };
    std::vector<Variable> m_variables;
    std::vector<Constant> m_constants;
    std::vector<Expression> m_expressions;
    // Variables written with a suffix: VAR.Value, VAR.Min, VAR.Max, VAR.Inc, and for an
    // enumeration VAR.Entry.Name (or VAR.Name), the value of that entry.
    struct Derived {
        Node* node;
        enum Kind { Value, Min, Max, Inc, Constant } kind;
        int64_t constant;
    };
    std::vector<Derived> m_derived;
    int m_derivedBase = 0;
    int resolveDerived(const std::string& name, const Node& owner);
    std::string m_text[3];
    bool m_present[3] = {false, false, false};
    Formula m_formula[3];
    int m_fromSlot = -1;
    int m_toSlot = -1;
};

} // namespace GenApi
