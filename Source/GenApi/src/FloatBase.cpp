/*
 * Implements the IFloat calls on top of a subclass's ReadFloat, WriteFloat, FloatMin, FloatMax and
 * FloatInc. Every read and limit query opens a NodeMap::Access scope. Writes go through SetFrame
 * with CheckRange as the check. Limits seen by callers are the subclass limits narrowed by
 * ImposeMin and ImposeMax. Text conversion uses the configured notation and precision.
 */
#include "FloatBase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

// Returns false for tags it does not know, so a subclass can hand them on to its own handlers. A
// DisplayNotation other than Fixed or Scientific falls back to automatic.
bool FloatBase::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "Representation")) { m_representation = NodeMapBuilder::Representation(e); return true; }
    if (!std::strcmp(tag, "Unit")) { m_unit = e.child_value(); return true; }
    if (!std::strcmp(tag, "DisplayNotation")) {
        const char* v = e.child_value();
        m_notation = !std::strcmp(v, "Fixed") ? fnFixed : !std::strcmp(v, "Scientific") ? fnScientific : fnAutomatic;
        return true;
    }
    if (!std::strcmp(tag, "DisplayPrecision")) { m_precision = NodeMapBuilder::Int(e, *this); return true; }
    (void)b;
    return false;
}

int64_t FloatBase::ReadInt()
{
    // Integer access to a float goes through RoundToInt64 on the float value.
    return RoundToInt64(ReadFloat());
}

void FloatBase::CheckRange(double v)
{
    // The effective limits combine the node's own limits with the imposed ones. For example,
    // FloatMin 0 with an imposed minimum of 10 gives a minimum of 10, so 5 is refused.
    double mn = std::max(FloatMin(), m_imposedMin);
    double mx = std::min(FloatMax(), m_imposedMax);
    // NaN compares false against both limits, so without this test it would pass the range check.
    if (std::isnan(v)) throw OUT_OF_RANGE_EXCEPTION("Node '%s': value is not a number", m_name.c_str());
    if (v < mn)
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': value %g must be equal or greater than Min = %g", m_name.c_str(), v, mn);
    if (v > mx)
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': value %g must be smaller than or equal to Max = %g", m_name.c_str(), v, mx);
}

void FloatBase::SetValue(double Value, bool Verify)
{
    // The range check and the write are handed to SetFrame as two callables that share Value by
    // reference.
    SetFrame(Verify, [&] { CheckRange(Value); }, [&](Node& n, bool verify) { n.WriteFloat(Value, verify); });
}

double FloatBase::GetValue(bool Verify, bool IgnoreCache)
{
    NodeMap::Access a(m_map, IgnoreCache);
    // A verified read checks readability before reading and the range after it, so a device value
    // outside the limits throws.
    if (Verify) CheckReadable();
    double v = ReadFloat();
    if (Verify) CheckRange(v);
    return v;
}

double FloatBase::GetMin()
{
    NodeMap::Access a(m_map);
    return std::max(FloatMin(), m_imposedMin);
}

double FloatBase::GetMax()
{
    NodeMap::Access a(m_map);
    return std::min(FloatMax(), m_imposedMax);
}

bool FloatBase::HasInc()
{
    NodeMap::Access a(m_map);
    double inc;
    // Only whether FloatInc reports an increment matters here; the value itself is discarded.
    return FloatInc(inc);
}

double FloatBase::GetInc()
{
    NodeMap::Access a(m_map);
    double inc = 0;
    // Throws when there is no increment, rather than returning 0.
    if (!FloatInc(inc)) throw ACCESS_EXCEPTION("Node '%s' has no increment", m_name.c_str());
    return inc;
}

ERepresentation FloatBase::GetRepresentation()
{
    // An explicit Representation element wins; otherwise the subclass default applies.
    return m_representation != _UndefinedRepresentation ? m_representation : DefaultRepresentation();
}

gcstring FloatBase::GetUnit() const
{
    return m_unit.empty() ? DefaultUnit() : gcstring(m_unit);
}

gcstring FloatBase::ToString(bool Verify, bool IgnoreCache)
{
    double v = GetValue(Verify, IgnoreCache);
    // A negative precision becomes 6 and one above 30 becomes 30, so precision 40 in fixed
    // notation formats as "%.30f".
    int prec = static_cast<int>(m_precision < 0 ? 6 : (m_precision > 30 ? 30 : m_precision));
    const char* format = m_notation == fnFixed ? "%.*f" : m_notation == fnScientific ? "%.*e" : "%.*g";
    // Fixed notation of a large value runs to hundreds of digits: size the text to fit.
    int n = std::snprintf(nullptr, 0, format, prec, v);
    // n excludes the terminator. The string holds n characters, and the buffer passed is n+1
    // because std::string keeps room for the terminating NUL. For 1e300 in "%.6f", n is 308.
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(&text[0], text.size() + 1, format, prec, v);
    return text;
}

void FloatBase::FromString(const gcstring& ValueStr, bool Verify)
{
    const char* s = ValueStr.c_str();
    char* end = nullptr;
    // strtod skips leading whitespace. Trailing spaces and tabs are accepted, but any other
    // trailing text is not: "1.5 " passes, "1.5x" and "" throw.
    double v = std::strtod(s, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == s || !end || *end != '\0')
        throw INVALID_ARGUMENT_EXCEPTION("Node '%s': '%s' is not a number", m_name.c_str(), s);
    SetValue(v, Verify);
}

} // namespace GenApi
