#pragma once
// The IInteger interface over a node's internal integer access: access and range checks,
// representation-aware text conversion, imposed limits.
#include "GenApi/IInteger.h"
#include "Node.h"

namespace GenApi {

class IntegerBase : public Node, public virtual IInteger {
public:
    IntegerBase(NodeMap& map, pugi::xml_node xml, std::string name) : Node(map, xml, std::move(name)) {}

    // Kinds computed from others (IntSwissKnife, IntKey) keep this: their value cannot be
    // written.
    void WriteInt(int64_t, bool) override { ThrowNotWritable(); }
    void SetValue(int64_t Value, bool Verify = true) override;
    int64_t GetValue(bool Verify = false, bool IgnoreCache = false) override;
    int64_t GetMin() override;
    int64_t GetMax() override;
    EIncMode GetIncMode() override { return fixedIncrement; }
    int64_t GetInc() override;
    int64_autovector_t GetListOfValidValues(bool) override { return {}; }
    ERepresentation GetRepresentation() override;
    gcstring GetUnit() const override;
    void ImposeMin(int64_t Value) override { m_imposedMin = Value; }
    void ImposeMax(int64_t Value) override { m_imposedMax = Value; }

    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    bool IsValueCacheValid() const override { return false; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

    // Limits with imposed bounds applied.
    int64_t EffectiveMin();
    int64_t EffectiveMax();
    void CheckRange(int64_t v);

    // Formatting shared by every integer-valued node.
    static gcstring Format(int64_t v, ERepresentation r);
    static bool Parse(const std::string& text, int64_t& v);

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;
    // The representation and unit when the node's description gives none.
    virtual ERepresentation DefaultRepresentation() { return PureNumber; }
    virtual gcstring DefaultUnit() const { return gcstring(); }

    ERepresentation m_representation = _UndefinedRepresentation;
    std::string m_unit;
    int64_t m_imposedMin = INT64_MIN;
    int64_t m_imposedMax = INT64_MAX;
};

} // namespace GenApi
