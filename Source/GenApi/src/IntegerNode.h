#pragma once
// Integer: a value held in the node, taken from another node (pValue), or chosen from a
// table by an index node, with constant or node-given limits and increment.
#include "IntegerBase.h"
#include "NumericValue.h"

namespace GenApi {

class IntegerNode : public IntegerBase {
public:
    using IntegerBase::IntegerBase;

    int64_t ReadInt() override;
    void WriteInt(int64_t v, bool verify) override;
    int64_t IntMin() override { return m_value.IntMin(); }
    int64_t IntMax() override { return m_value.IntMax(); }
    int64_t IntInc() override { return m_value.IntInc(); }
    EAccessMode OwnAccessMode() override { return m_value.AccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;
    ERepresentation DefaultRepresentation() override;
    gcstring DefaultUnit() const override;

private:
    NumericValue m_value{*this, false};
};

} // namespace GenApi
