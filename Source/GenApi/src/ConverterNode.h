#pragma once
// Converter: a float whose value is FormulaFrom of the pValue node's value (TO) and whose
// writes store FormulaTo of the new value (FROM) into the pValue node.
#include "FloatBase.h"
#include "FormulaSet.h"

namespace GenApi {

class ConverterNode : public FloatBase {
public:
    using FloatBase::FloatBase;

    void Finish(NodeMapBuilder& b) override;
    double ReadFloat() override;
    void WriteFloat(double v, bool verify) override;
    double FloatMin() override;
    double FloatMax() override;
    EAccessMode OwnAccessMode() override;

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;
    gcstring DefaultUnit() const override;

private:
    double convert(double to);
    FormulaSet m_formulas;
    Node* m_pValue = nullptr;
};

} // namespace GenApi
