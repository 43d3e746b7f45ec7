/*
 * Reads the value via the ROM key lookup; the local buffers passed to Lookup are discarded.
 */
#include "IntKeyNode.h"

namespace GenApi {

bool IntKeyNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    return m_key.Configure(b, e, tag) || IntegerBase::ConfigureElement(b, e, tag);
}

int64_t IntKeyNode::ReadInt()
{
    std::vector<uint8_t> rom;
    size_t entry;
    return m_key.Lookup(rom, entry);
}

} // namespace GenApi
