#pragma once
#include "GenApi/IEnumEntry.h"

namespace GenApi {

class IEnumeration : virtual public IValue {
public:
    // Symbolic names of the entries that are currently available.
    virtual void GetSymbolics(StringList_t& Symbolics) = 0;
    // All entries in file order, available or not.
    virtual void GetEntries(NodeList_t& Entries) = 0;
    virtual void SetIntValue(int64_t Value, bool Verify = true) = 0;
    virtual int64_t GetIntValue(bool Verify = false, bool IgnoreCache = false) = 0;
    virtual IEnumEntry* GetEntryByName(const gcstring& Symbolic) = 0;
    virtual IEnumEntry* GetEntry(const int64_t IntValue) = 0;
    virtual IEnumEntry* GetCurrentEntry(bool Verify = false, bool IgnoreCache = false) = 0;

    IEnumeration& operator=(const gcstring& Symbolic) { FromString(Symbolic); return *this; }
};

} // namespace GenApi
