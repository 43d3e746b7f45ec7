#pragma once
// IntKey: the immediate value of a root-directory entry of a configuration ROM (read-only).
#include "IntegerBase.h"

namespace GenApi {

class RegisterNode;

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

// The ConfRom node a key element names.
RegisterNode* ConfRomOf(NodeMapBuilder& b, pugi::xml_node e, const Node& owner);

} // namespace GenApi
