#pragma once
// Integer registers: IntReg (the whole register), MaskedIntReg and StructEntry (a bit field
// of it, written read-modify-write), with sign and byte order. AdvFeatureLock and
// SmartFeature registers read as plain integer registers.
#include "IntegerBase.h"
#include "RegisterAccess.h"

namespace GenApi {

class IntRegNode : public IntegerBase {
public:
    IntRegNode(NodeMap& map, pugi::xml_node xml, std::string name, bool masked, pugi::xml_node structReg = {});

    void Configure(NodeMapBuilder& b) override;
    void Finish(NodeMapBuilder& b) override;
    int64_t ReadInt() override;
    void WriteInt(int64_t v, bool verify) override;
    int64_t IntMin() override;
    int64_t IntMax() override;
    int64_t IntInc() override { return 1; }
    EAccessMode OwnAccessMode() override { return m_reg.AccessMode(); }
    bool DropCache() override { m_reg.Drop(); return true; }
    bool IsValueCacheValid() const override { return m_reg.CacheValid(); }
    ERepresentation DefaultRepresentation() override { return PureNumber; }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    // Register length (from Length, or pLength for a whole-register IntReg) and bit range.
    int64_t length() const;
    int msb(int64_t length) const { return m_masked ? m_msb : static_cast<int>(length * 8 - 1); }
    int width(int64_t length) const { return msb(length) - m_lsb + 1; }

    RegisterAccess m_reg{*this};
    pugi::xml_node m_structReg;
    bool m_masked;
    bool m_signed = false;
    int64_t m_lsbElement = 0, m_msbElement = 0;
    bool m_hasLsb = false, m_hasMsb = false;
    int m_lsb = 0, m_msb = 63;  // bit range, counted from the least significant bit
    int64_t m_length = 0;       // fixed register length (IntReg lengths are 1 to 8)
};

} // namespace GenApi
