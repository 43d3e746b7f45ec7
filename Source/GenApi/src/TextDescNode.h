#pragma once
// TextDesc: the text of the textual descriptor leaf that a configuration-ROM entry points to
// (read-only).
#include "ConfRomKey.h"
#include "StringNode.h"

namespace GenApi {

class TextDescNode : public StringNode {
public:
    using StringNode::StringNode;
    void Finish(NodeMapBuilder&) override { m_key.Finish(); }
    std::string ReadString() override;
    void WriteString(const std::string&, bool) override { ThrowNotWritable(); }
    EAccessMode OwnAccessMode() override { return m_key.AccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    ConfRomKey m_key{*this};
};

} // namespace GenApi
