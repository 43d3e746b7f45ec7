/*
 * Provides a read-only integer computed by m_formulas. ConfigureElement offers each element to the
 * formula set first, Finish compiles the set, and ReadInt evaluates its main formula.
 */
#include "IntSwissKnifeNode.h"

#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

Node* IntSwissKnifeNode::CreateInline(NodeMapBuilder& b, Node& owner, pugi::xml_node e)
{
    // A named one is already a node of its own (shared by the entries of a StructReg).
    if (const char* given = e.attribute("Name").value(); *given) return b.RefName(given, owner, "IntSwissKnife");
    // An unnamed inline formula is named after its owner, "#Address" and the owner's current child
    // count. It is then configured and finished at once, right here.
    std::string name = owner.Name() + "#Address" + std::to_string(owner.m_children.size());
    Node* n = owner.Map().Add(std::make_unique<IntSwissKnifeNode>(owner.Map(), e, name));
    n->Configure(b);
    n->Finish(b);
    return n;
}

bool IntSwissKnifeNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    return m_formulas.Configure(b, *this, e, tag) || IntegerBase::ConfigureElement(b, e, tag);
}

void IntSwissKnifeNode::Finish(NodeMapBuilder&)
{
    m_formulas.Compile(*this, false);
}

int64_t IntSwissKnifeNode::ReadInt()
{
    // The map's guard for this node is held for the whole evaluation of the formula.
    NodeMap::EvalGuard g(m_map, this);
    return m_formulas.Evaluate(FormulaSet::Main, false, *this).asInt();
}

} // namespace GenApi
