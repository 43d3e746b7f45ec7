#pragma once
// Float: a value held in the node, taken from another node (pValue), or chosen from a table
// by an index node, with constant or node-given limits and increment.
#include "FloatBase.h"
#include "IndexedValue.h"

namespace GenApi {

class FloatNode : public FloatBase {
public:
    using FloatBase::FloatBase;

    double ReadFloat() override;
    void WriteFloat(double v, bool verify) override;
    double FloatMin() override;
    double FloatMax() override;
    bool FloatInc(double& inc) override;
    EAccessMode OwnAccessMode() override;

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;
    ERepresentation DefaultRepresentation() override;
    gcstring DefaultUnit() const override;

private:
    double m_value = 0.0;
    Node* m_pValue = nullptr;
    IndexedValue m_indexed;
    ValueSource m_min, m_max, m_inc;
};

} // namespace GenApi
