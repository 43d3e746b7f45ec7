/*
 * Declares a float node backed by a RegisterAccess member. Access mode, cache dropping and cache
 * validity all delegate to that member. m_length is 0 until configured and must be 4 or 8 after
 * Finish.
 */
#pragma once
// FloatReg: an IEEE float of 4 or 8 bytes in a register.
#include "FloatBase.h"
#include "RegisterAccess.h"

namespace GenApi {

class FloatRegNode : public FloatBase {
public:
    using FloatBase::FloatBase;

    void Finish(NodeMapBuilder& b) override;
    double ReadFloat() override;
    void WriteFloat(double v, bool verify) override;
    EAccessMode OwnAccessMode() override { return m_reg.AccessMode(); }
    bool DropCache() override { m_reg.Drop(); return true; }
    bool IsValueCacheValid() const override { return m_reg.CacheValid(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    RegisterAccess m_reg{*this};
    int64_t m_length = 0;
};

} // namespace GenApi
