/*
 * Declares the enumeration node as a Node that also implements IEnumeration. Its entry list is
 * filled by AddEntry while the map is built, and lookups by integer value or by symbolic name go
 * through that list. The remaining IEnumeration calls are implemented in the matching source file.
 */
#pragma once
// Enumeration: an integer value restricted to its entries, read and written by entry name.
#include "EnumEntryNode.h"
#include "GenApi/IEnumeration.h"

namespace GenApi {

class EnumerationNode : public Node, public virtual IEnumeration {
public:
    using Node::Node;

    // Entries are appended in call order, and nothing here rejects a duplicate value or name.
    void AddEntry(EnumEntryNode* e) { m_entries.push_back(e); }
    int64_t ReadInt() override;
    void WriteInt(int64_t v, bool verify) override;
    EAccessMode OwnAccessMode() override;
    EnumEntryNode* EntryByValue(int64_t v) const;
    EnumEntryNode* EntryBySymbolic(const std::string& s) const;

    void GetSymbolics(StringList_t& Symbolics) override;
    void GetEntries(NodeList_t& Entries) override;
    void SetIntValue(int64_t Value, bool Verify = true) override;
    int64_t GetIntValue(bool Verify = false, bool IgnoreCache = false) override;
    IEnumEntry* GetEntryByName(const gcstring& Symbolic) override;
    IEnumEntry* GetEntry(const int64_t IntValue) override;
    IEnumEntry* GetCurrentEntry(bool Verify = false, bool IgnoreCache = false) override;
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }
    // Both Node and the IEnumeration interface declare GetAccessMode. This override forwards to
    // Node so that the class has one overrider.
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    std::vector<EnumEntryNode*> m_entries;
    Node* m_pValue = nullptr;
    int64_t m_value = 0;
};

} // namespace GenApi
