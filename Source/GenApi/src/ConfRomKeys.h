#pragma once
// Keys of an IEEE 1212 configuration ROM (a ConfRom register): IntKey answers the immediate
// value of a root-directory entry, TextDesc the text of the textual descriptor leaf it
// points to. Both are read-only.
#include "IntegerBase.h"
#include "StringNode.h"

namespace GenApi {

class RegisterNode;

// Finds `key` in the root directory of the ROM; false when absent. `entryQuadlet` is the
// entry's quadlet index, `value` its 24-bit value.
bool FindConfRomKey(const std::vector<uint8_t>& rom, uint32_t key, size_t& entryQuadlet, uint32_t& value);

class IntKeyNode : public IntegerBase {
public:
    using IntegerBase::IntegerBase;
    void Finish(NodeMapBuilder& b) override;
    int64_t ReadInt() override;
    EAccessMode OwnAccessMode() override;

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    RegisterNode* m_rom = nullptr;
    uint32_t m_key = 0;
};

class TextDescNode : public StringNode {
public:
    using StringNode::StringNode;
    void Finish(NodeMapBuilder& b) override;
    std::string ReadString() override;
    void WriteString(const std::string&, bool) override { ThrowNotWritable(); }
    EAccessMode OwnAccessMode() override;

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    RegisterNode* m_rom = nullptr;
    uint32_t m_key = 0;
};

} // namespace GenApi
