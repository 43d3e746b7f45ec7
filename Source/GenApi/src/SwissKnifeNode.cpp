/*
 * Computes the node's float by evaluating the main formula of m_formulas under an EvalGuard; the
 * formulas are compiled in Finish, before any read.
 */
#include "SwissKnifeNode.h"

#include "NodeMap.h"

namespace GenApi {

bool SwissKnifeNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    return m_formulas.Configure(b, *this, e, tag) || FloatBase::ConfigureElement(b, e, tag);
}

void SwissKnifeNode::Finish(NodeMapBuilder&)
{
    m_formulas.Compile(*this, false);
}

double SwissKnifeNode::ReadFloat()
{
    NodeMap::EvalGuard g(m_map, this);
    return m_formulas.Evaluate(FormulaSet::Main, true, *this).asFloat();
}

} // namespace GenApi
