/*
 * Declares the String node. ReadString, WriteString and MaxLength are virtual, so subclasses can
 * replace where the text lives, while SetValue, GetValue and the ToString/FromString aliases stay
 * shared.
 */
#pragma once
// String: text held in the node or taken from another string node.
#include "GenApi/IString.h"
#include "Node.h"

namespace GenApi {

class StringNode : public Node, public virtual IString {
public:
    using Node::Node;

    EAccessMode OwnAccessMode() override;
    virtual std::string ReadString();
    virtual void WriteString(const std::string& v, bool verify);

    void SetValue(const gcstring& Value, bool Verify = true) override;
    gcstring GetValue(bool Verify = false, bool IgnoreCache = false) override;
    int64_t GetMaxLength() override;
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override { return GetValue(Verify, IgnoreCache); }
    void FromString(const gcstring& ValueStr, bool Verify = true) override { SetValue(ValueStr, Verify); }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;
    virtual int64_t MaxLength();

private:
    // Set only when pValue was configured; while it is set, m_value is never read or written.
    StringNode* m_pValue = nullptr;
    std::string m_value;
};

} // namespace GenApi
