/*
 * Keeps a String node's text in a register of fixed length. A read stops at the first zero byte or
 * at the end of the register, and a write zero-pads the text to the full length, so the whole
 * register is written in one call.
 */
#include "StringRegNode.h"

#include <cstring>

#include "GenApi/GCException.h"

namespace GenApi {

bool StringRegNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    return m_reg.ConfigureElement(b, e, tag);
}

std::string StringRegNode::ReadString()
{
    int64_t len = m_reg.Length();
    std::vector<uint8_t> buf(static_cast<size_t>(len));
    m_reg.Read(buf.data(), len);
    size_t n = 0;
    while (n < buf.size() && buf[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(buf.data()), n);
}

void StringRegNode::WriteString(const std::string& v, bool)
{
    int64_t len = m_reg.Length();
    if (static_cast<int64_t>(v.size()) > len)
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': text of %zu characters does not fit %lld bytes", m_name.c_str(),
                                     v.size(), static_cast<long long>(len));
    std::vector<uint8_t> buf(static_cast<size_t>(len), 0);
    std::memcpy(buf.data(), v.data(), v.size());
    m_reg.Write(buf.data(), len);
}

} // namespace GenApi
