#pragma once
// IntKey: the immediate value of a root-directory entry of a configuration ROM (read-only).
#include "ConfRomKey.h"
#include "IntegerBase.h"

namespace GenApi {

class IntKeyNode : public IntegerBase {
public:
    using IntegerBase::IntegerBase;
    void Finish(NodeMapBuilder&) override { m_key.Finish(); }
    int64_t ReadInt() override;
    EAccessMode OwnAccessMode() override { return m_key.AccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    ConfRomKey m_key{*this};
};

} // namespace GenApi
