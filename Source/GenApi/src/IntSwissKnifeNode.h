#pragma once
// IntSwissKnife: a read-only integer computed by a formula in 64-bit integer arithmetic.
// Also the inline address formulas of registers.
#include "FormulaSet.h"
#include "IntegerBase.h"

namespace GenApi {

class IntSwissKnifeNode : public IntegerBase {
public:
    using IntegerBase::IntegerBase;
    // A formula inside another node's element (register addresses): the node of its name,
    // or for an unnamed one a new node with an internal name.
    static Node* CreateInline(NodeMapBuilder& b, Node& owner, pugi::xml_node e);

    void Finish(NodeMapBuilder& b) override;
    int64_t ReadInt() override;
    EAccessMode OwnAccessMode() override { return m_formulas.AccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    FormulaSet m_formulas;
};

} // namespace GenApi
