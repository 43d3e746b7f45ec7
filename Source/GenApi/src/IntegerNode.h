#pragma once
// Integer: a value held in the node, taken from another node (pValue), or chosen from a
// table by an index node (pIndex with ValueIndexed/pValueIndexed and a default).
#include "IntegerBase.h"
#include "IndexedValue.h"

namespace GenApi {

class IntegerNode : public IntegerBase {
public:
    using IntegerBase::IntegerBase;

    int64_t ReadInt() override;
    void WriteInt(int64_t v, bool verify) override;
    int64_t IntMin() override;
    int64_t IntMax() override;
    int64_t IntInc() override;
    EAccessMode OwnAccessMode() override;

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;
    ERepresentation DefaultRepresentation() override;
    gcstring DefaultUnit() const override;

private:
    int64_t m_value = 0;
    Node* m_pValue = nullptr;
    IndexedValue m_indexed;
    ValueSource m_min, m_max, m_inc;
};

} // namespace GenApi
