/*
 * Integer node whose value, writes, limits and access mode are all delegated to one Conversion
 * member.
 */
#pragma once
// IntConverter: the integer counterpart of Converter, evaluated in integer arithmetic.
#include "Conversion.h"
#include "IntegerBase.h"

namespace GenApi {

class IntConverterNode : public IntegerBase {
public:
    using IntegerBase::IntegerBase;

    void Finish(NodeMapBuilder&) override { m_conversion.Finish(); }
    int64_t ReadInt() override;
    void WriteInt(int64_t v, bool verify) override;
    int64_t IntMin() override;
    int64_t IntMax() override;
    // Access depends only on what the conversion reports.
    EAccessMode OwnAccessMode() override { return m_conversion.AccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    Conversion m_conversion{*this, false};
};

} // namespace GenApi
