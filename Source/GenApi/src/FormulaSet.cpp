/*
 * Gathers the named inputs of a swiss-knife or converter node from its XML elements, compiles its
 * formulas against one shared slot numbering, and supplies slot values while they evaluate.
 * Configure runs once per element and must be finished before Compile, because the resolver
 * searches the vectors that Configure filled. Slots are numbered variables first, then constants,
 * expressions, FROM and TO, then derived VAR.suffix entries appended as the compiler meets them.
 * Evaluate hands each slot request to read, which re-enters the named expressions when needed.
 */
#include "FormulaSet.h"

#include <cstring>

#include "EnumerationNode.h"
#include "FloatBase.h"
#include "GenApi/GCException.h"
#include "Node.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool FormulaSet::Configure(NodeMapBuilder& b, Node& owner, pugi::xml_node e, const char* tag)
{
    // The referenced node is recorded as a child of the owner and stored under its Name attribute,
    // in document order.
    if (!std::strcmp(tag, "pVariable")) {
        Node* n = b.Ref(e, owner);
        owner.AddChild(n);
        m_variables.push_back({e.attribute("Name").value(), n});
        return true;
    }
    if (!std::strcmp(tag, "Constant")) {
        Constant c;
        c.name = e.attribute("Name").value();
        int64_t i;
        const char* text = e.child_value();
        // Text with '.', 'e' or 'E' is parsed as a float unless it carries a hex prefix, since hex
        // digits include 'e': "2e3" and "1.5" become floats while "0x1E" stays an integer.
        if (std::strpbrk(text, ".eE") && !std::strstr(text, "0x") && !std::strstr(text, "0X"))
            c.value = Formula::Value::Float(NodeMapBuilder::Float(e, owner));
        else if ((i = NodeMapBuilder::IntText(text, owner, "Constant")), true)
            c.value = Formula::Value::Int(i);
        m_constants.push_back(c);
        return true;
    }
    if (!std::strcmp(tag, "Expression")) {
        // Only the text is kept here; it is compiled in Compile, once every name it might use has
        // been collected.
        m_expressions.push_back({e.attribute("Name").value(), e.child_value(), Formula()});
        return true;
    }
    // Any other tag returns false so the caller can handle it; a repeated Formula tag overwrites
    // the earlier text.
    int which = !std::strcmp(tag, "Formula") ? Main : !std::strcmp(tag, "FormulaTo") ? To
              : !std::strcmp(tag, "FormulaFrom") ? From : -1;
    if (which < 0) return false;
    m_text[which] = e.child_value();
    m_present[which] = true;
    return true;
}

void FormulaSet::Compile(const Node& owner, bool converter)
{
    int nv = static_cast<int>(m_variables.size());
    int nc = static_cast<int>(m_constants.size());
    int ne = static_cast<int>(m_expressions.size());
    if (converter) {
        // FROM and TO take the two slots after the expressions: with 2 variables, 1 constant and 1
        // expression, FROM is 4 and TO is 5.
        m_fromSlot = nv + nc + ne;
        m_toSlot = m_fromSlot + 1;
    }
    // Derived slots always start two past the expressions, even without a converter; in the
    // example above the first derived name gets slot 6.
    m_derivedBase = nv + nc + ne + 2;
    // Clearing lets a repeated Compile renumber derived slots from the base again.
    m_derived.clear();
    // Lookup order is variables, constants, expressions, so a name present in several lists
    // resolves to the first match; FROM and TO exist only for converters, and anything else falls
    // through to the dotted forms.
    Formula::Resolver resolve = [&](const std::string& name) -> int {
        for (int i = 0; i < nv; ++i) if (m_variables[size_t(i)].name == name) return i;
        for (int i = 0; i < nc; ++i) if (m_constants[size_t(i)].name == name) return nv + i;
        for (int i = 0; i < ne; ++i) if (m_expressions[size_t(i)].name == name) return nv + nc + i;
        if (converter && name == "FROM") return m_fromSlot;
        if (converter && name == "TO") return m_toSlot;
        return resolveDerived(name, owner);
    };
    // Named expressions are compiled first, each appending its own derived names to m_derived.
    for (Expression& x : m_expressions) x.formula.Compile(x.text, resolve, owner.Name());
    if (converter) {
        // A converter requires both directions; a missing one throws before either is compiled.
        if (!m_present[To] || !m_present[From])
            throw RUNTIME_EXCEPTION("Node '%s': converter needs FormulaTo and FormulaFrom", owner.Name().c_str());
        m_formula[To].Compile(m_text[To], resolve, owner.Name());
        m_formula[From].Compile(m_text[From], resolve, owner.Name());
    } else {
        if (!m_present[Main]) throw RUNTIME_EXCEPTION("Node '%s': Formula is missing", owner.Name().c_str());
        m_formula[Main].Compile(m_text[Main], resolve, owner.Name());
    }
}

// A name without a dot yields -1, the unknown-name result; each call appends a new entry, so using
// X.Min twice gives two separate slots.
int FormulaSet::resolveDerived(const std::string& name, const Node& owner)
{
    size_t dot = name.find('.');
    if (dot == std::string::npos) return -1;
    std::string var = name.substr(0, dot);
    std::string suffix = name.substr(dot + 1);
    Node* node = nullptr;
    for (const Variable& v : m_variables)
        if (v.name == var) node = v.node;
    if (!node) return -1;
    Derived d{node, Derived::Value, 0};
    if (suffix == "Value") d.kind = Derived::Value;
    else if (suffix == "Min") d.kind = Derived::Min;
    else if (suffix == "Max") d.kind = Derived::Max;
    else if (suffix == "Inc") d.kind = Derived::Inc;
    else {
        // The "Entry." prefix is optional, so "X.Entry.Red" and "X.Red" both look up the symbolic
        // entry "Red".
        if (suffix.rfind("Entry.", 0) == 0) suffix = suffix.substr(6);
        EnumerationNode* e = dynamic_cast<EnumerationNode*>(node);
        EnumEntryNode* entry = e ? e->EntryBySymbolic(suffix) : nullptr;
        // An unrecognised suffix on a non-enumeration variable, or an unknown entry name, throws.
        if (!entry)
            throw RUNTIME_EXCEPTION("Node '%s': '%s' names no property or entry of '%s'", owner.Name().c_str(),
                                    name.c_str(), node->Name().c_str());
        d.kind = Derived::Constant;
        // The entry's value is fixed now at compile time, not re-read during evaluation.
        d.constant = entry->Value();
    }
    m_derived.push_back(d);
    // With a base of 6, the first derived name returns 6 and the second 7.
    return m_derivedBase + static_cast<int>(m_derived.size()) - 1;
}

Formula::Value FormulaSet::read(int slot, bool floatMode, const Node& owner, const Formula::Value& from,
                                const Formula::Value& to) const
{
    if (slot >= m_derivedBase) {
        const Derived& d = m_derived[size_t(slot - m_derivedBase)];
        // Float-valued nodes give floats whatever floatMode says; for integer nodes Min and Max
        // stay integers even in float mode, and only Value is widened.
        bool fl = d.node->IsFloatValued();
        switch (d.kind) {
        case Derived::Constant: return Formula::Value::Int(d.constant);
        case Derived::Min: return fl ? Formula::Value::Float(d.node->FloatMin()) : Formula::Value::Int(d.node->IntMin());
        case Derived::Max: return fl ? Formula::Value::Float(d.node->FloatMax()) : Formula::Value::Int(d.node->IntMax());
        case Derived::Inc: {
            double inc = 0.0;
            // A FloatBase node reports a float increment, 0.0 when FloatInc reports none; other
            // nodes report IntInc.
            if (FloatBase* f = dynamic_cast<FloatBase*>(d.node)) return Formula::Value::Float(f->FloatInc(inc) ? inc : 0.0);
            return Formula::Value::Int(d.node->IntInc());
        }
        case Derived::Value: break;
        }
        if (fl) return Formula::Value::Float(d.node->ReadFloat());
        int64_t v = d.node->ReadInt();
        return floatMode ? Formula::Value::Float(static_cast<double>(v)) : Formula::Value::Int(v);
    }
    int nv = static_cast<int>(m_variables.size());
    int nc = static_cast<int>(m_constants.size());
    if (slot < nv) {
        Node* n = m_variables[size_t(slot)].node;
        if (n->IsFloatValued()) return Formula::Value::Float(n->ReadFloat());
        int64_t v = n->ReadInt();
        return floatMode ? Formula::Value::Float(static_cast<double>(v)) : Formula::Value::Int(v);
    }
    // Constants come back as stored, ignoring floatMode.
    if (slot < nv + nc) return m_constants[size_t(slot - nv)].value;
    // For non-converters both slots are -1, so these tests never match a real slot.
    if (slot == m_fromSlot) return from;
    if (slot == m_toSlot) return to;
    // What remains are named expressions, evaluated afresh on every read with the same FROM and TO
    // values, so they can use FROM and TO too.
    const Expression& x = m_expressions[size_t(slot - nv - nc)];
    NodeMap::EvalGuard g(owner.Map(), &owner, x.formula.Depth());
    return x.formula.Evaluate(floatMode, [&](int s, bool fm) { return read(s, fm, owner, from, to); });
}

// Any variable that cannot be read makes the node NA; constants and expressions never affect the
// result, and with no variables it is RO.
EAccessMode FormulaSet::AccessMode() const
{
    for (const Variable& v : m_variables)
        if (!IsReadable(v.node->GetAccessMode())) return NA;
    return RO;
}

// from and to are copies held for the whole call, so the lambda can capture them by reference
// while nested reads run.
Formula::Value FormulaSet::Evaluate(Which which, bool floatMode, const Node& owner, Formula::Value from,
                                    Formula::Value to) const
{
    NodeMap::EvalGuard g(owner.Map(), &owner, m_formula[which].Depth(), false);
    return m_formula[which].Evaluate(floatMode, [&](int s, bool fm) { return read(s, fm, owner, from, to); });
}

} // namespace GenApi
