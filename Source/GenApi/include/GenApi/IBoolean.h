/*
 * Declares boolean nodes; assigning a bool writes it with Verify on, and calling the object reads
 * it without verification.
 */
#pragma once
#include "GenApi/IValue.h"

namespace GenApi {

class IBoolean : virtual public IValue {
public:
    virtual void SetValue(bool Value, bool Verify = true) = 0;
    virtual bool GetValue(bool Verify = false, bool IgnoreCache = false) const = 0;

    IBoolean& operator=(bool Value) { SetValue(Value); return *this; }
    bool operator()() const { return GetValue(); }
};

} // namespace GenApi
