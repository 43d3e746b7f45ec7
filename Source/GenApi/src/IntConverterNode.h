#pragma once
// IntConverter: the integer counterpart of Converter, evaluated in integer arithmetic.
#include "FormulaSet.h"
#include "IntegerBase.h"

namespace GenApi {

class IntConverterNode : public IntegerBase {
public:
    using IntegerBase::IntegerBase;

    void Finish(NodeMapBuilder& b) override;
    int64_t ReadInt() override;
    void WriteInt(int64_t v, bool verify) override;
    int64_t IntMin() override;
    int64_t IntMax() override;
    EAccessMode OwnAccessMode() override;

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    Formula::Value target();
    int64_t convert(Formula::Value to);
    FormulaSet m_formulas;
    Node* m_pValue = nullptr;
};

} // namespace GenApi
