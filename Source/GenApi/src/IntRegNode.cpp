/*
 * Reads and writes an integer kept in a device register of 1 to 8 bytes, either the whole register
 * or a bit field of it. Configure gathers the register elements, including those of an enclosing
 * StructReg. Finish turns Length, Bit or LSB/MSB into a bit range counted from the least
 * significant bit. ReadInt and WriteInt move bytes through m_reg and convert them with the
 * register's byte order. The limits follow from the field's width and sign.
 */
#include "IntRegNode.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"
#include "NodeMapData.h"

namespace GenApi {

IntRegNode::IntRegNode(NodeMap& map, pugi::xml_node xml, std::string name, bool masked, pugi::xml_node structReg)
    : IntegerBase(map, xml, std::move(name)), m_structReg(structReg), m_masked(masked)
{
}

void IntRegNode::Configure(NodeMapBuilder& b)
{
    // A StructEntry shares the register elements of its StructReg; its own elements follow
    // and take precedence.
    if (m_structReg) {
        // The StructReg's elements are applied before this node's own, which Node::Configure
        // applies at the end, so an element repeated on the entry overwrites the shared value.
        for (pugi::xml_node e = m_structReg.first_child(); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element) continue;
            const char* tag = LocalName(e.name());
            // The StructEntry children are the sibling entries, not settings of the register, so
            // they are skipped.
            if (!std::strcmp(tag, "StructEntry")) continue;
            if (!ConfigureCommon(b, e, tag)) ConfigureElement(b, e, tag);
        }
    }
    Node::Configure(b);
}

bool IntRegNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    // Elements that m_reg accepts stay there; a fixed Length is also kept here so that Finish can
    // check it and turn it into a bit count.
    if (m_reg.ConfigureElement(b, e, tag)) {
        if (!std::strcmp(tag, "Length")) m_length = NodeMapBuilder::Int(e, *this);
        return true;
    }
    if (IntegerBase::ConfigureElement(b, e, tag)) return true;
    // Any text other than exactly "Signed" leaves the register unsigned.
    if (!std::strcmp(tag, "Sign")) { m_signed = !std::strcmp(e.child_value(), "Signed"); return true; }
    if (!std::strcmp(tag, "Bit")) {
        // Bit describes a one-bit field, so LSB and MSB are the same bit.
        m_lsbElement = m_msbElement = NodeMapBuilder::Int(e, *this);
        m_hasLsb = m_hasMsb = true;
        return true;
    }
    if (!std::strcmp(tag, "LSB")) { m_lsbElement = NodeMapBuilder::Int(e, *this); m_hasLsb = true; return true; }
    if (!std::strcmp(tag, "MSB")) { m_msbElement = NodeMapBuilder::Int(e, *this); m_hasMsb = true; return true; }
    return false;
}

void IntRegNode::Finish(NodeMapBuilder&)
{
    m_reg.Finish();
    // A whole register with no fixed Length gets its length from the register through length() at
    // each use. A bit field needs a fixed length, so length 0 falls through and throws below.
    if (m_length == 0 && !m_masked) return;  // length given by pLength, checked when used
    if (m_length > 8 || m_length <= 0)
        throw RUNTIME_EXCEPTION("Node '%s': integer register length %lld is not 1 to 8", m_name.c_str(),
                                static_cast<long long>(m_length));
    // For example, Length 4 gives 32 bits, and a whole register then spans bits 0 to 31.
    int bits = static_cast<int>(m_length * 8);
    if (!m_masked) {
        m_lsb = 0;
        m_msb = bits - 1;
        return;
    }
    if (!m_hasLsb && !m_hasMsb)
        throw RUNTIME_EXCEPTION("Node '%s': bit field without Bit or LSB/MSB", m_name.c_str());
    // When only one of LSB and MSB is given, the field is that single bit.
    int64_t lsb = m_hasLsb ? m_lsbElement : m_msbElement;
    int64_t msb = m_hasMsb ? m_msbElement : m_lsbElement;
    // Checked as written, before any arithmetic on them.
    if (lsb < 0 || lsb >= bits || msb < 0 || msb >= bits)
        throw RUNTIME_EXCEPTION("Node '%s': bit field %lld..%lld is outside the %d-bit register", m_name.c_str(),
                                static_cast<long long>(lsb), static_cast<long long>(msb), bits);
    // For example, on a 4-byte big-endian register, LSB 0 and MSB 7 become 31 and 24, and the swap
    // below then orders them as 24..31.
    if (m_reg.Endianess() == BigEndian) {
        // Big-endian descriptions number bits from the most significant bit.
        lsb = bits - 1 - lsb;
        msb = bits - 1 - msb;
    }
    if (lsb > msb) std::swap(lsb, msb);
    m_lsb = static_cast<int>(lsb);
    m_msb = static_cast<int>(msb);
}

int64_t IntRegNode::length() const
{
    // A fixed length wins. Otherwise the register's own length is read and checked again on every
    // call.
    if (m_length) return m_length;
    int64_t len = m_reg.Length();
    if (len < 1 || len > 8)
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': integer register length %lld is not 1 to 8", m_name.c_str(),
                                     static_cast<long long>(len));
    return len;
}

int64_t IntRegNode::ReadInt()
{
    uint8_t buf[8];
    int64_t len = length();
    m_reg.Read(buf, len);
    uint64_t raw = LoadUnsigned(buf, len, m_reg.Endianess());
    int w = width(len);
    // For example, raw 0x12345678 with bits 8..15 gives w = 8 and v = 0x56. When w is 64 the mask
    // is skipped, because shifting 1 by 64 is undefined.
    uint64_t v = w == 64 ? raw >> m_lsb : (raw >> m_lsb) & ((uint64_t(1) << w) - 1);
    // Sign extension copies the field's top bit upward. For example, with w = 4 the value 0xA has
    // bit 3 set and becomes -6.
    if (m_signed && w < 64 && (v >> (w - 1)) & 1) v |= ~((uint64_t(1) << w) - 1);
    return static_cast<int64_t>(v);
}

void IntRegNode::WriteInt(int64_t value, bool verify)
{
    // The range check runs before any access to the device.
    if (verify) CheckRange(value);
    uint8_t buf[8];
    int64_t len = length();
    int w = width(len);
    uint64_t mask = w == 64 ? ~uint64_t(0) : ((uint64_t(1) << w) - 1);
    uint64_t raw = 0;
    // Only a field narrower than the register needs the current contents. A full-width write
    // starts from 0 and skips the read.
    if (w < static_cast<int>(len * 8)) {
        // Other bits of the register keep their value.
        m_reg.Read(buf, len);
        raw = LoadUnsigned(buf, len, m_reg.Endianess());
    }
    // This clears the field's bits and inserts the value's low w bits; higher bits of the value
    // are dropped. For example, raw 0xFFFF with LSB 4, w = 4 and value 3 gives 0xFF3F.
    raw = (raw & ~(mask << m_lsb)) | ((static_cast<uint64_t>(value) & mask) << m_lsb);
    StoreUnsigned(buf, len, m_reg.Endianess(), raw);
    m_reg.Write(buf, len);
}

int64_t IntRegNode::IntMin()
{
    // The width is computed through length() before the sign is looked at, so this can throw even
    // for an unsigned register.
    int w = width(length());
    if (!m_signed) return 0;
    return w >= 64 ? INT64_MIN : -(int64_t(1) << (w - 1));
}

int64_t IntRegNode::IntMax()
{
    int w = width(length());
    if (m_signed) return w >= 64 ? INT64_MAX : (int64_t(1) << (w - 1)) - 1;
    // An unsigned field of 63 or 64 bits cannot reach its true maximum in int64, so the result is
    // capped at INT64_MAX. For example, w = 8 gives 255.
    return w >= 63 ? INT64_MAX : (int64_t(1) << w) - 1;
}

} // namespace GenApi
