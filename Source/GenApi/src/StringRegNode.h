#pragma once
// StringReg: text stored in a register, padded with zero bytes to the register length.
#include "RegisterAccess.h"
#include "StringNode.h"

namespace GenApi {

class StringRegNode : public StringNode {
public:
    using StringNode::StringNode;

    void Finish(NodeMapBuilder& b) override { (void)b; m_reg.Finish(); }
    EAccessMode OwnAccessMode() override { return m_reg.AccessMode(); }
    std::string ReadString() override;
    void WriteString(const std::string& v, bool verify) override;
    bool DropCache() override { m_reg.Drop(); return true; }
    bool IsValueCacheValid() const override { return m_reg.CacheValid(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;
    int64_t MaxLength() override { return m_reg.Length(); }

private:
    RegisterAccess m_reg{*this};
};

} // namespace GenApi
