/*
 * Implements a Port node's register space. Reads and writes go to the connected IPort when there
 * is one. Otherwise they go to bytes attached with AttachData, with bounds checks. The public Read
 * and Write hold a NodeMap::Access while they run. Each write, through the map or reported with
 * NoteWritten, looks up the registers over the range in the port's RegisterIndex, which is built
 * at first use after a change, and drops their caches so that later reads fetch the new bytes.
 */
#include "PortNode.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "RegisterAccess.h"

namespace GenApi {

bool PortNode::ConfigureElement(NodeMapBuilder&, pugi::xml_node, const char* tag)
{
    if (!std::strcmp(tag, "ChunkID") || !std::strcmp(tag, "pChunkID")) {
        // The constant form and the node form both just mark the port as a chunk port; the ID
        // value itself is not read here.
        m_isChunk = true;
        return true;
    }
    // SwapEndianess and CacheChunkData need no handling: registers declare their byte order.
    return !std::strcmp(tag, "SwapEndianess") || !std::strcmp(tag, "CacheChunkData");
}

void PortNode::AttachData(const uint8_t* data, size_t size)
{
    NodeMap::Access a(m_map);
    m_data.assign(data, data + size);
    m_attached = true;
    // Every register on this port drops its cache, since the attached bytes replace all of them.
    for (RegisterAccess* r : m_registers) r->Drop();
    m_map.NoteChanged(this);
}

void PortNode::ReadRegister(uint8_t* buffer, int64_t address, int64_t length)
{
    if (m_port) {
        m_port->Read(buffer, address, length);
        return;
    }
    if (!m_attached) throw ACCESS_EXCEPTION("Port '%s' is not connected", m_name.c_str());
    // Address and length are both non-negative here, so their unsigned sum cannot wrap. For
    // example, address 8 with length 4 against 10 attached bytes fails because 12 > 10.
    if (address < 0 || length < 0 || static_cast<uint64_t>(address) + static_cast<uint64_t>(length) > m_data.size())
        throw OUT_OF_RANGE_EXCEPTION("Port '%s': address 0x%llx length %lld is outside the attached data of %llu bytes",
                                     m_name.c_str(), static_cast<long long>(address), static_cast<long long>(length),
                                     static_cast<unsigned long long>(m_data.size()));
    std::memcpy(buffer, m_data.data() + address, static_cast<size_t>(length));
}

void PortNode::WriteRegister(const uint8_t* buffer, int64_t address, int64_t length,
                             const RegisterAccess* writer)
{
    if (m_port) {
        // No range check is made here for a device port.
        m_port->Write(buffer, address, length);
    } else {
        if (!m_attached) throw ACCESS_EXCEPTION("Port '%s' is not connected", m_name.c_str());
        if (address < 0 || length < 0 || static_cast<uint64_t>(address) + static_cast<uint64_t>(length) > m_data.size())
            throw OUT_OF_RANGE_EXCEPTION("Port '%s': write outside the attached data", m_name.c_str());
        std::memcpy(m_data.data() + address, buffer, static_cast<size_t>(length));
    }
    // Every other register over the range changes, as for a write made past the map.
    NoteWritten(address, length, writer);
}

void PortNode::NoteWritten(int64_t address, int64_t length, const RegisterAccess* writer)
{
    // AddRegister clears the index, so it is rebuilt at the first write after a register is added.
    if (!m_index.Built()) m_index.Build(m_registers);
    // Found first, told after: telling one register drops the caches of the nodes computed from
    // it, which must not hide a register over the range from the search.
    std::vector<RegisterAccess*> hits;
    // Reusing m_hits keeps its capacity from one write to the next; it is swapped back at the end.
    hits.swap(m_hits);
    hits.clear();
    m_index.Find(address, length, hits);
    for (RegisterAccess* r : hits) {
        // The writer is skipped, because its own Write sets its cache and reports its node.
        if (r == writer) continue;
        r->Drop();
        m_map.NoteChanged(&r->Owner());
    }
    hits.swap(m_hits);
}

void PortNode::Read(void* pBuffer, int64_t Address, int64_t Length)
{
    NodeMap::Access a(m_map);
    ReadRegister(static_cast<uint8_t*>(pBuffer), Address, Length);
}

void PortNode::Write(const void* pBuffer, int64_t Address, int64_t Length)
{
    NodeMap::Access a(m_map);
    WriteRegister(static_cast<const uint8_t*>(pBuffer), Address, Length, nullptr);
}

} // namespace GenApi
