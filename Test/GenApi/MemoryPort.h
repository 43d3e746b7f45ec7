#pragma once
// A register space in memory for the tests: any address reads zeros until written, and
// every access is counted so tests can see what the caches saved.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"

class MemoryPort : public GenApi::CPortImpl {
public:
    void Read(void* pBuffer, int64_t Address, int64_t Length) override;
    void Write(const void* pBuffer, int64_t Address, int64_t Length) override;

    void Poke(int64_t address, const std::vector<uint8_t>& bytes);
    void Poke32LE(int64_t address, uint32_t v);
    void Poke32BE(int64_t address, uint32_t v);
    std::vector<uint8_t> Peek(int64_t address, size_t length) const;
    uint32_t Peek32LE(int64_t address) const;

    int reads = 0;
    int writes = 0;
    // Addresses at or above this fail like a camera refusing the access, or with
    // failAsTimeout like a camera that no longer answers.
    int64_t failFrom = INT64_MAX;
    bool failAsTimeout = false;

private:
    std::map<uint64_t, uint8_t> m_bytes;  // addresses wrap like the bus does
};

// Builds a node map named "Device" from a description text and connects the port.
GenApi::CNodeMapRef LoadMap(const std::string& xml, MemoryPort* port);
// Wraps node elements into a minimal description file.
std::string Describe(const std::string& nodes, const char* schema = "1_1");
