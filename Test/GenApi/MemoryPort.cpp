/*
 * Provides the in-memory register space behind the tests and the helpers that load descriptions.
 * Read and Write are the calls the node map makes through CPortImpl: both are counted and both can
 * be made to fail from failFrom on. Poke and Peek are the test's own access and skip both the
 * counters and the failure. Bytes live in a sparse map, so an address never written reads 0.
 * LoadMap builds a map named "Device" from a Describe text and binds the port to the Port node of
 * that name.
 */
#include "MemoryPort.h"

#include <cstring>

void MemoryPort::Read(void* pBuffer, int64_t Address, int64_t Length)
{
    // The count goes up before the failure checks, so refused and timed-out reads are counted too.
    ++reads;
    // The timeout check comes first; with failAsTimeout set it picks the exception type, otherwise
    // the generic one applies.
    if (Address >= failFrom && failAsTimeout) throw TIMEOUT_EXCEPTION("Read register:Timeout occurred.");
    if (Address >= failFrom) throw GENERIC_EXCEPTION("Read register:Invalid register address.");
    auto* out = static_cast<uint8_t*>(pBuffer);
    for (int64_t i = 0; i < Length; ++i) {
        // Adding in uint64_t wraps the address modulo 2^64, where signed int64_t addition could
        // overflow.
        auto it = m_bytes.find(static_cast<uint64_t>(Address) + static_cast<uint64_t>(i));
        out[i] = it == m_bytes.end() ? 0 : it->second;
    }
}

void MemoryPort::Write(const void* pBuffer, int64_t Address, int64_t Length)
{
    ++writes;
    if (Address >= failFrom && failAsTimeout) throw TIMEOUT_EXCEPTION("Write register:Timeout occurred.");
    if (Address >= failFrom) throw GENERIC_EXCEPTION("Write register:Invalid register address.");
    const auto* in = static_cast<const uint8_t*>(pBuffer);
    // Bytes are stored one by one, so a write may overlap bytes written by earlier accesses.
    for (int64_t i = 0; i < Length; ++i) m_bytes[static_cast<uint64_t>(Address) + static_cast<uint64_t>(i)] = in[i];
}

void MemoryPort::Poke(int64_t address, const std::vector<uint8_t>& bytes)
{
    // The bytes are stored directly, without touching the counters or failFrom.
    for (size_t i = 0; i < bytes.size(); ++i) m_bytes[static_cast<uint64_t>(address) + i] = bytes[i];
}

void MemoryPort::Poke32LE(int64_t address, uint32_t v)
{
    // Stores the low byte first, so 0x12345678 lands as 78 56 34 12.
    Poke(address, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

void MemoryPort::Poke32BE(int64_t address, uint32_t v)
{
    // Stores the high byte first, so 0x12345678 lands as 12 34 56 78.
    Poke(address, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

std::vector<uint8_t> MemoryPort::Peek(int64_t address, size_t length) const
{
    std::vector<uint8_t> out(length);
    for (size_t i = 0; i < length; ++i) {
        auto it = m_bytes.find(static_cast<uint64_t>(address) + i);
        out[i] = it == m_bytes.end() ? 0 : it->second;
    }
    return out;
}

uint32_t MemoryPort::Peek32LE(int64_t address) const
{
    auto b = Peek(address, 4);
    // Reassembles the low byte first, mirroring Poke32LE; bytes never written count as 0.
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

GenApi::CNodeMapRef LoadMap(const std::string& xml, MemoryPort* port)
{
    // The factory is local, and the returned map stays usable after it is gone.
    GenApi::CNodeMapFactory factory(GenApi::ContentType_Xml, xml.data(), xml.size());
    GenApi::CNodeMapRef ref(factory.CreateNodeMap("Device"));
    // With a null port the map stays unconnected, which is enough for nodes that never read
    // registers.
    if (port) ref._Connect(port, ref._GetDeviceName());
    return ref;
}

std::string Describe(const std::string& nodes, const char* schema)
{
    // "1_0" gives minor version 0 and any other schema gives 1. The minor number feeds both
    // SchemaMinorVersion and the namespace, so the two always agree.
    std::string minor = std::string(schema) == "1_0" ? "0" : "1";
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") +
           "<RegisterDescription ModelName=\"Test\" VendorName=\"Orvu\" StandardNameSpace=\"None\" "
           "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"" + minor + "\" SchemaSubMinorVersion=\"0\" "
           "MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\" "
           "ProductGuid=\"11111111-2222-3333-4444-555555555555\" VersionGuid=\"11111111-2222-3333-4444-555555555556\" "
           "xmlns=\"http://www.genicam.org/GenApi/Version_1_" + minor + "\">\n" +
           "<Port Name=\"Device\"/>\n" + nodes + "\n</RegisterDescription>\n";
}
