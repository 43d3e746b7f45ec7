/*
 * Defines CPointer, a thin holder of one interface pointer that converts from node and interface
 * pointers by dynamic_cast, with a typedef per node interface.
 */
#pragma once
// Checked interface pointers: CIntegerPtr p = pNode; then p->GetValue(). Assigning a node of
// another kind leaves the pointer empty; dereferencing an empty pointer throws.
#include <cstddef>

#include "GenApi/IBoolean.h"
#include "GenApi/ICategory.h"
#include "GenApi/ICommand.h"
#include "GenApi/IEnumeration.h"
#include "GenApi/IFloat.h"
#include "GenApi/IInteger.h"
#include "GenApi/INodeMap.h"
#include "GenApi/IRegister.h"
#include "GenApi/IString.h"

namespace GenApi {

template <class T, class B = IBase>
class CPointer {
public:
    CPointer() = default;
    CPointer(std::nullptr_t) {}
    // A pointer already of type T is stored as it is, without a cast.
    CPointer(T* p) : m_p(p) {}
    // Any other interface pointer is cast with dynamic_cast to T, which succeeds when the object's
    // full type implements T; a node of another kind leaves null.
    template <class U>
    CPointer(U* p) : m_p(dynamic_cast<T*>(p)) {}
    template <class U, class V>
    CPointer(const CPointer<U, V>& other) : m_p(dynamic_cast<T*>(other._unchecked())) {}

    T* operator->() const
    {
        // The check makes every access through -> or * throw LogicalErrorException instead of
        // touching null.
        if (!m_p) throw LOGICAL_ERROR_EXCEPTION("NULL pointer dereferenced");
        return m_p;
    }
    T& operator*() const { return *operator->(); }
    // The implicit conversion, like _unchecked, hands out the raw pointer, null included, without
    // the check that operator-> makes.
    operator T*() const { return m_p; }
    bool IsValid() const { return m_p != nullptr; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_p != nullptr; }
    T* _unchecked() const { return m_p; }

private:
    T* m_p = nullptr;
};

typedef CPointer<IBase> CBasePtr;
typedef CPointer<INode> CNodePtr;
typedef CPointer<IValue> CValuePtr;
typedef CPointer<IInteger> CIntegerPtr;
typedef CPointer<IFloat> CFloatPtr;
typedef CPointer<IBoolean> CBooleanPtr;
typedef CPointer<ICommand> CCommandPtr;
typedef CPointer<IString> CStringPtr;
typedef CPointer<IEnumeration> CEnumerationPtr;
typedef CPointer<IEnumEntry> CEnumEntryPtr;
typedef CPointer<ICategory> CCategoryPtr;
typedef CPointer<IRegister> CRegisterPtr;
typedef CPointer<IPort> CPortPtr;

} // namespace GenApi
