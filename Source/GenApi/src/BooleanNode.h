#pragma once
// Boolean: true when the pValue node holds OnValue, false when it holds OffValue; or a value
// held in the node.
#include "GenApi/IBoolean.h"
#include "Node.h"

namespace GenApi {

class BooleanNode : public Node, public virtual IBoolean {
public:
    using Node::Node;

    int64_t ReadInt() override;
    void WriteInt(int64_t v, bool verify) override;
    EAccessMode OwnAccessMode() override;

    void SetValue(bool Value, bool Verify = true) override;
    bool GetValue(bool Verify = false, bool IgnoreCache = false) const override;
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    bool read() const;
    Node* m_pValue = nullptr;
    bool m_value = false;
    int64_t m_on = 1;
    int64_t m_off = 0;
};

} // namespace GenApi
