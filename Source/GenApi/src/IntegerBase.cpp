/*
 * Implements the public integer interface on top of the virtual
 * ReadInt/WriteInt/IntMin/IntMax/IntInc of derived kinds. Getters open the map's access scope
 * before reading. Setters go through Node::SetFrame with CheckRange as the check. The effective
 * limits combine the kind's own limits with the bounds set by ImposeMin/ImposeMax. Format and
 * Parse convert between text and values in the decimal, hex, IPv4 and MAC forms.
 */
#include "IntegerBase.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool IntegerBase::ConfigureElement(NodeMapBuilder&, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "Representation")) { m_representation = NodeMapBuilder::Representation(e); return true; }
    if (!std::strcmp(tag, "Unit")) { m_unit = e.child_value(); return true; }
    return false;
}

int64_t IntegerBase::EffectiveMin()
{
    int64_t m = IntMin();
    // Imposed bounds can only narrow the range. For example, IntMin -100 with ImposeMin(0) gives
    // 0, while ImposeMin(-500) leaves -100.
    return m < m_imposedMin ? m_imposedMin : m;
}

int64_t IntegerBase::EffectiveMax()
{
    int64_t m = IntMax();
    // Likewise for the maximum: IntMax 255 with ImposeMax(100) gives 100, and with ImposeMax(1000)
    // stays 255.
    return m > m_imposedMax ? m_imposedMax : m;
}

void IntegerBase::CheckRange(int64_t v)
{
    int64_t mn = EffectiveMin();
    int64_t mx = EffectiveMax();
    if (v < mn)
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': value %" PRId64 " must be equal or greater than Min = %" PRId64,
                                     m_name.c_str(), v, mn);
    if (v > mx)
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': value %" PRId64 " must be smaller than or equal to Max = %" PRId64,
                                     m_name.c_str(), v, mx);
    int64_t inc = IntInc();
    // The increment check uses unsigned arithmetic, so v - mn cannot overflow. For example, with
    // mn = -10 and inc = 4, v = 2 (difference 12) passes and v = 3 fails.
    if (inc > 1 && ((static_cast<uint64_t>(v) - static_cast<uint64_t>(mn)) % static_cast<uint64_t>(inc)) != 0)
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': value %" PRId64 " must be Min = %" PRId64
                                     " plus a multiple of Inc = %" PRId64,
                                     m_name.c_str(), v, mn, inc);
}

void IntegerBase::SetValue(int64_t Value, bool Verify)
{
    // The range check runs only when Verify is set, after SetFrame has checked that the node is
    // writable. The same Value is then written to this node and to its value copies.
    SetFrame(Verify, [&] { CheckRange(Value); }, [&](Node& n, bool verify) { n.WriteInt(Value, verify); });
}

int64_t IntegerBase::GetValue(bool Verify, bool IgnoreCache)
{
    NodeMap::Access a(m_map, IgnoreCache);
    if (Verify) CheckReadable();
    int64_t v = ReadInt();
    // With Verify set, a value read back outside the current limits throws instead of being
    // returned.
    if (Verify) CheckRange(v);
    return v;
}

int64_t IntegerBase::GetMin()
{
    NodeMap::Access a(m_map);
    return EffectiveMin();
}

int64_t IntegerBase::GetMax()
{
    NodeMap::Access a(m_map);
    return EffectiveMax();
}

int64_t IntegerBase::GetInc()
{
    NodeMap::Access a(m_map);
    int64_t inc = IntInc();
    // An increment of zero or less is reported as 1.
    return inc > 0 ? inc : 1;
}

ERepresentation IntegerBase::GetRepresentation()
{
    // A Representation element in the description overrides the kind's default.
    return m_representation != _UndefinedRepresentation ? m_representation : DefaultRepresentation();
}

gcstring IntegerBase::GetUnit() const
{
    return m_unit.empty() ? DefaultUnit() : gcstring(m_unit);
}

gcstring IntegerBase::Format(int64_t v, ERepresentation r)
{
    char buf[64];
    uint64_t u = static_cast<uint64_t>(v);
    switch (r) {
    case HexNumber:
        std::snprintf(buf, sizeof buf, "0x%" PRIx64, u);
        break;
    case IPV4Address:
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", unsigned((u >> 24) & 0xFF), unsigned((u >> 16) & 0xFF),
                      unsigned((u >> 8) & 0xFF), unsigned(u & 0xFF));
        break;
    case MACAddress:
        // MAC uses only the low 48 bits, six bytes in lowercase hex.
        std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", unsigned((u >> 40) & 0xFF),
                      unsigned((u >> 32) & 0xFF), unsigned((u >> 24) & 0xFF), unsigned((u >> 16) & 0xFF),
                      unsigned((u >> 8) & 0xFF), unsigned(u & 0xFF));
        break;
    default:
        std::snprintf(buf, sizeof buf, "%" PRId64, v);
        break;
    }
    return buf;
}

bool IntegerBase::Parse(const std::string& text, int64_t& v)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    if (!*s) return false;
    unsigned b[6];
    char tail;
    // The trailing %c makes sscanf return 5 when anything follows the fourth number, so only an
    // exact dotted quad with each part at most 255 is accepted.
    if (std::sscanf(s, "%u.%u.%u.%u%c", &b[0], &b[1], &b[2], &b[3], &tail) == 4) {
        if (b[0] > 255 || b[1] > 255 || b[2] > 255 || b[3] > 255) return false;
        v = (int64_t(b[0]) << 24) | (int64_t(b[1]) << 16) | (int64_t(b[2]) << 8) | int64_t(b[3]);
        return true;
    }
    // The colon form is tried second and is accepted only when the whole text matches with exactly
    // six parts.
    if (std::sscanf(s, "%x:%x:%x:%x:%x:%x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) == 6) {
        v = 0;
        for (unsigned x : b) {
            if (x > 255) return false;
            v = (v << 8) | x;
        }
        return true;
    }
    char* end = nullptr;
    errno = 0;
    bool neg = *s == '-';
    const char* digits = (neg || *s == '+') ? s + 1 : s;
    // A hex number may carry a sign. It is negated in unsigned arithmetic, so "-0x10" gives -16.
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        uint64_t u = std::strtoull(digits + 2, &end, 16);
        if (end == digits + 2) return false;
        v = neg ? static_cast<int64_t>(0ULL - u) : static_cast<int64_t>(u);
    } else if (neg) {
        // Negative decimals go through strtoll, so a value below INT64_MIN sets ERANGE and is
        // rejected.
        v = std::strtoll(s, &end, 10);
    } else {
        // Unsigned decimals above INT64_MAX wrap around. For example, "18446744073709551615" gives
        // -1.
        uint64_t u = std::strtoull(digits, &end, 10);
        if (end == digits) return false;
        v = static_cast<int64_t>(u);
    }
    // errno was cleared before the conversion, so ERANGE here comes only from this overflow.
    if (errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Only spaces and tabs may follow the number; anything else makes the text invalid.
    return *end == '\0';
}

gcstring IntegerBase::ToString(bool Verify, bool IgnoreCache)
{
    NodeMap::Access a(m_map, IgnoreCache);
    // The access scope stays open across both the read and the lookup of the representation.
    return Format(GetValue(Verify, IgnoreCache), GetRepresentation());
}

void IntegerBase::FromString(const gcstring& ValueStr, bool Verify)
{
    int64_t v;
    // Text that is not an integer throws before anything is written; otherwise the value goes
    // through the normal SetValue path.
    if (!Parse(ValueStr, v))
        throw INVALID_ARGUMENT_EXCEPTION("Node '%s': '%s' is not an integer", m_name.c_str(), ValueStr.c_str());
    SetValue(v, Verify);
}

} // namespace GenApi
