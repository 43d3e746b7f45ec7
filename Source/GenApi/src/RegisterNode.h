/*
 * Declares the node that shows one register as raw bytes through IRegister. Finishing, access mode
 * and cache state are all handed to the RegisterAccess member, which is built with a reference to
 * the node itself.
 */
#pragma once
// Register (and ConfRom): a block of bytes in the register space, read and written whole.
#include "GenApi/IRegister.h"
#include "Node.h"
#include "RegisterAccess.h"

namespace GenApi {

class RegisterNode : public Node, public virtual IRegister {
public:
    using Node::Node;

    void Finish(NodeMapBuilder& b) override { (void)b; m_reg.Finish(); }
    EAccessMode OwnAccessMode() override { return m_reg.AccessMode(); }
    // The cache is dropped unconditionally, so this always reports true.
    bool DropCache() override { m_reg.Drop(); return true; }
    bool IsValueCacheValid() const override { return m_reg.CacheValid(); }

    void Set(const uint8_t* pBuffer, int64_t Length, bool Verify = true) override;
    void Get(uint8_t* pBuffer, int64_t Length, bool Verify = false, bool IgnoreCache = false) override;
    int64_t GetLength() override;
    int64_t GetAddress() override;
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIRegister; }
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

    // Whole contents, for the configuration-ROM keys.
    std::vector<uint8_t> Contents();

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    // Bound to *this, so the helper reaches its owning node; the Node base is constructed before
    // it.
    RegisterAccess m_reg{*this};
};

} // namespace GenApi
