#pragma once
// Converter: a float whose value is FormulaFrom of the pValue node's value (TO) and whose
// writes store FormulaTo of the new value (FROM) into the pValue node, in double arithmetic.
#include "Conversion.h"
#include "FloatBase.h"

namespace GenApi {

class ConverterNode : public FloatBase {
public:
    using FloatBase::FloatBase;

    void Finish(NodeMapBuilder&) override { m_conversion.Finish(); }
    double ReadFloat() override;
    void WriteFloat(double v, bool verify) override;
    double FloatMin() override;
    double FloatMax() override;
    EAccessMode OwnAccessMode() override { return m_conversion.AccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    Conversion m_conversion{*this, true};
};

} // namespace GenApi
