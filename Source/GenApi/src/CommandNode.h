#pragma once
// Command: Execute writes CommandValue to the pValue node; the command is done once that
// node no longer reads back the command value.
#include "GenApi/ICommand.h"
#include "Node.h"

namespace GenApi {

class CommandNode : public Node, public virtual ICommand {
public:
    using Node::Node;

    void Finish(NodeMapBuilder& b) override;
    EAccessMode OwnAccessMode() override;
    int64_t ReadInt() override;
    void WriteInt(int64_t v, bool verify) override;

    void Execute(bool Verify = true) override;
    bool IsDone(bool Verify = true) override;
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    Node* m_pValue = nullptr;
    int64_t m_value = 0;
    ValueSource m_commandValue;
};

} // namespace GenApi
