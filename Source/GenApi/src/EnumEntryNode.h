/*
 * Declares one enumeration entry node, always read-only, whose integer value and symbolic name are
 * fixed once it is configured. ReadInt, Value and GetValue all give the same integer, and ToString
 * and GetSymbolic give the symbolic name. GetNumericValue falls back to the integer converted to
 * double when no NumericValue was given. The symbolic name comes from the constructor and is
 * replaced if a Symbolic element appears.
 */
#pragma once
// One entry of an enumeration: its integer value, symbolic name and availability.
#include "GenApi/IEnumEntry.h"
#include "Node.h"

namespace GenApi {

class EnumEntryNode : public Node, public virtual IEnumEntry {
public:
    EnumEntryNode(NodeMap& map, pugi::xml_node xml, std::string name, std::string symbolic)
        : Node(map, xml, std::move(name)), m_symbolic(std::move(symbolic)) {}

    EAccessMode OwnAccessMode() override { return RO; }
    int64_t ReadInt() override { return m_value; }
    int64_t Value() const { return m_value; }
    const std::string& Symbolic() const { return m_symbolic; }

    int64_t GetValue() override { return m_value; }
    gcstring GetSymbolic() const override { return m_symbolic; }
    double GetNumericValue() override { return m_hasNumeric ? m_numeric : static_cast<double>(m_value); }
    bool IsSelfClearing() override { return m_selfClearing; }
    gcstring ToString(bool, bool) override { return m_symbolic; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    std::string m_symbolic;
    int64_t m_value = 0;
    double m_numeric = 0.0;
    bool m_hasNumeric = false;
    bool m_selfClearing = false;
};

} // namespace GenApi
