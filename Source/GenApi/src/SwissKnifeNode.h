#pragma once
// SwissKnife: a read-only float computed by a formula in double arithmetic.
#include "FloatBase.h"
#include "FormulaSet.h"

namespace GenApi {

class SwissKnifeNode : public FloatBase {
public:
    using FloatBase::FloatBase;

    void Finish(NodeMapBuilder& b) override;
    double ReadFloat() override;
    EAccessMode OwnAccessMode() override { return m_formulas.AccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    FormulaSet m_formulas;
};

} // namespace GenApi
