/*
 * Reads an enumeration entry's Value, NumericValue, Symbolic and IsSelfClearing elements from the
 * XML and declines every other element.
 */
#include "EnumEntryNode.h"

#include <cstring>

#include "NodeMapBuilder.h"

namespace GenApi {

bool EnumEntryNode::ConfigureElement(NodeMapBuilder&, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "Value")) { m_value = NodeMapBuilder::Int(e, *this); return true; }
    if (!std::strcmp(tag, "NumericValue")) { m_numeric = NodeMapBuilder::Float(e, *this); m_hasNumeric = true; return true; }
    if (!std::strcmp(tag, "Symbolic")) { m_symbolic = e.child_value(); return true; }
    // Only the exact text "Yes" sets the flag; anything else, "yes" and "true" included, clears
    // it.
    if (!std::strcmp(tag, "IsSelfClearing")) { m_selfClearing = !std::strcmp(e.child_value(), "Yes"); return true; }
    return false;
}

} // namespace GenApi
