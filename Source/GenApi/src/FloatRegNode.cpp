/*
 * Keeps a float as the raw bytes of a register. Reads load 4 or 8 bytes in the register's byte
 * order and reinterpret their bits as a float or double; writes do the reverse. Finish rejects any
 * length other than 4 or 8, which keeps the 8-byte buffers large enough.
 */
#include "FloatRegNode.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool FloatRegNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (m_reg.ConfigureElement(b, e, tag)) {
        // Length is consumed by the register access and also recorded here, because it selects
        // float or double encoding.
        if (!std::strcmp(tag, "Length")) m_length = NodeMapBuilder::Int(e, *this);
        return true;
    }
    return FloatBase::ConfigureElement(b, e, tag);
}

void FloatRegNode::Finish(NodeMapBuilder&)
{
    m_reg.Finish();
    if (m_length != 4 && m_length != 8)
        throw RUNTIME_EXCEPTION("Node '%s': float register length must be 4 or 8", m_name.c_str());
}

double FloatRegNode::ReadFloat()
{
    uint8_t buf[8];
    m_reg.Read(buf, m_length);
    uint64_t raw = LoadUnsigned(buf, m_length, m_reg.Endianess());
    // The 4-byte case reinterprets the low 32 bits as a single-precision float and widens it to
    // double.
    if (m_length == 4) {
        uint32_t r32 = static_cast<uint32_t>(raw);
        float f;
        std::memcpy(&f, &r32, 4);
        return f;
    }
    double d;
    std::memcpy(&d, &raw, 8);
    return d;
}

void FloatRegNode::WriteFloat(double v, bool verify)
{
    // The range is checked only when verify is set.
    if (verify) CheckRange(v);
    uint64_t raw;
    if (m_length == 4) {
        // Narrowing to float rounds, so 0.1 reads back as about 0.100000001490116.
        float f = static_cast<float>(v);
        uint32_t r32;
        std::memcpy(&r32, &f, 4);
        raw = r32;
    } else {
        std::memcpy(&raw, &v, 8);
    }
    uint8_t buf[8];
    StoreUnsigned(buf, m_length, m_reg.Endianess(), raw);
    m_reg.Write(buf, m_length);
}

} // namespace GenApi
