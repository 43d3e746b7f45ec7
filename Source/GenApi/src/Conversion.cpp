/*
 * Converts between a converter node's value and the node named by pValue through a FormulaSet.
 * Read takes the pValue node's value as a float or an integer and evaluates FormulaFrom. Write
 * evaluates FormulaTo and writes a float or an integer according to the result's type. Limits
 * converts the pValue node's minimum and maximum the same way and orders them. Finish requires
 * pValue before compiling the formulas, so Read, Write and Limits can rely on it.
 */
#include "Conversion.h"

#include <cmath>
#include <cstring>

#include "GenApi/GCException.h"
#include "Node.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool Conversion::Configure(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "pValue")) {
        m_pValue = b.Ref(e, m_owner);
        m_owner.AddChild(m_pValue);
        return true;
    }
    return m_formulas.Configure(b, m_owner, e, tag);
}

void Conversion::Finish()
{
    if (!m_pValue) throw RUNTIME_EXCEPTION("Node '%s': converter without pValue", m_owner.Name().c_str());
    m_formulas.Compile(m_owner, true);
}

Formula::Value Conversion::from(Formula::Value to) const
{
    return m_formulas.Evaluate(FormulaSet::From, m_float, m_owner, {}, to);
}

Formula::Value Conversion::Read() const
{
    // In float mode, or when the target is float valued, the target is read as a double; otherwise
    // it is read as an integer, which keeps exact 64-bit values.
    if (m_float || m_pValue->IsFloatValued()) return from(Formula::Value::Float(m_pValue->ReadFloat()));
    return from(Formula::Value::Int(m_pValue->ReadInt()));
}

void Conversion::Write(Formula::Value v, bool verify) const
{
    Formula::Value to = m_formulas.Evaluate(FormulaSet::To, m_float, m_owner, v);
    // The type written follows the formula result, not the target's type.
    if (to.isFloat) m_pValue->WriteFloat(to.d, verify);
    else m_pValue->WriteInt(to.i, verify);
}

bool Conversion::Limits(Formula::Value& lo, Formula::Value& hi) const
{
    try {
        if (m_float || m_pValue->IsFloatValued()) {
            lo = from(Formula::Value::Float(m_pValue->FloatMin()));
            hi = from(Formula::Value::Float(m_pValue->FloatMax()));
        } else {
            lo = from(Formula::Value::Int(m_pValue->IntMin()));
            hi = from(Formula::Value::Int(m_pValue->IntMax()));
        }
    } catch (const GenICam::GenericException&) {
        return false;
    }
    if (lo.isFloat || hi.isFloat) {
        if (std::isnan(lo.asFloat()) || std::isnan(hi.asFloat())) return false;
        // With FormulaFrom equal to minus TO and a target range of 0 to 10, lo is 0 and hi is -10;
        // the swap gives -10 to 0.
        if (lo.asFloat() > hi.asFloat()) std::swap(lo, hi);
    } else if (lo.i > hi.i) {
        std::swap(lo, hi);
    }
    return true;
}

EAccessMode Conversion::AccessMode() const
{
    return m_pValue->GetAccessMode();
}

} // namespace GenApi
