#pragma once
// Float: a value held in the node, taken from another node (pValue), or chosen from a table
// by an index node, with constant or node-given limits and increment.
#include "FloatBase.h"
#include "NumericValue.h"

namespace GenApi {

class FloatNode : public FloatBase {
public:
    using FloatBase::FloatBase;

    double ReadFloat() override;
    void WriteFloat(double v, bool verify) override;
    double FloatMin() override { return m_value.FloatMin(FloatBase::FloatMin()); }
    double FloatMax() override { return m_value.FloatMax(FloatBase::FloatMax()); }
    bool FloatInc(double& inc) override { return m_value.FloatInc(inc); }
    EAccessMode OwnAccessMode() override { return m_value.AccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;
    ERepresentation DefaultRepresentation() override;
    gcstring DefaultUnit() const override;

private:
    NumericValue m_value{*this, true};
};

} // namespace GenApi
