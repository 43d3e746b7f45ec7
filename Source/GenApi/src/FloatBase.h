/*
 * Subclasses supply ReadFloat and, if the node is writable, WriteFloat, plus FloatMin, FloatMax
 * and FloatInc. The public IFloat calls layer imposed limits, display settings and access checks
 * on top of them. Integer writes are converted to double and go through WriteFloat, so a node that
 * keeps the default WriteFloat refuses both kinds of write. By default the limits span the whole
 * finite double range, precision is 6, notation is automatic and the representation is undefined
 * until configured.
 */
#pragma once
// The IFloat interface over a node's internal float access: access and range checks,
// increments, display notation and precision, text conversion.
#include "GenApi/IFloat.h"
#include "Node.h"

namespace GenApi {

class FloatBase : public Node, public virtual IFloat {
public:
    FloatBase(NodeMap& map, pugi::xml_node xml, std::string name) : Node(map, xml, std::move(name)) {}

    bool IsFloatValued() const override { return true; }
    int64_t ReadInt() override;
    // A double holds integers exactly only up to 2^53, so 2^53+1 is written as 2^53.
    void WriteInt(int64_t v, bool verify) override { WriteFloat(static_cast<double>(v), verify); }
    // Kinds computed from others (SwissKnife) keep this: their value cannot be written.
    void WriteFloat(double, bool) override { ThrowNotWritable(); }
    // This is the largest finite double. The imposed limits default to it as well, so without
    // ImposeMin or ImposeMax the subclass limit alone decides.
    double FloatMin() override { return -1.7976931348623157e308; }
    double FloatMax() override { return 1.7976931348623157e308; }
    // Increment; false when the value has none.
    virtual bool FloatInc(double& inc) { (void)inc; return false; }

    void SetValue(double Value, bool Verify = true) override;
    double GetValue(bool Verify = false, bool IgnoreCache = false) override;
    double GetMin() override;
    double GetMax() override;
    bool HasInc() override;
    EIncMode GetIncMode() override { return HasInc() ? fixedIncrement : noIncrement; }
    double GetInc() override;
    double_autovector_t GetListOfValidValues(bool) override { return {}; }
    ERepresentation GetRepresentation() override;
    gcstring GetUnit() const override;
    EDisplayNotation GetDisplayNotation() const override { return m_notation; }
    int64_t GetDisplayPrecision() const override { return m_precision; }
    // Imposed limits only narrow the range: GetMin takes the larger of the node's own minimum and
    // this one, so imposing a minimum below FloatMin has no effect.
    void ImposeMin(double Value) override { m_imposedMin = Value; }
    void ImposeMax(double Value) override { m_imposedMax = Value; }

    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

    // Public so that register-backed subclasses can check a value before encoding it.
    void CheckRange(double v);

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;
    virtual ERepresentation DefaultRepresentation() { return PureNumber; }
    virtual gcstring DefaultUnit() const { return gcstring(); }

    ERepresentation m_representation = _UndefinedRepresentation;
    std::string m_unit;
    EDisplayNotation m_notation = fnAutomatic;
    int64_t m_precision = 6;
    double m_imposedMin = -1.7976931348623157e308;
    double m_imposedMax = 1.7976931348623157e308;
};

} // namespace GenApi
