#pragma once
#include "GenApi/INode.h"

namespace GenApi {

// A node that has a value which can be written and read as text.
class IValue : virtual public IBase {
public:
    virtual INode* GetNode() = 0;
    virtual gcstring ToString(bool Verify = false, bool IgnoreCache = false) = 0;
    virtual void FromString(const gcstring& ValueStr, bool Verify = true) = 0;
    virtual bool IsValueCacheValid() const = 0;
};

} // namespace GenApi
