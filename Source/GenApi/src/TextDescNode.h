#pragma once
// TextDesc: the text of the textual descriptor leaf that a configuration-ROM entry points to
// (read-only).
#include "StringNode.h"

namespace GenApi {

class RegisterNode;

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
