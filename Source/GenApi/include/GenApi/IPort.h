#pragma once
#include "GenApi/IBase.h"

namespace GenApi {

// Register access that a node map is connected to. Failures are reported by throwing
// a GenICam::GenericException; the node map passes them on to its caller unchanged.
class IPort : virtual public IBase {
public:
    virtual void Read(void* pBuffer, int64_t Address, int64_t Length) = 0;
    virtual void Write(const void* pBuffer, int64_t Address, int64_t Length) = 0;
};

// Convenience base for ports that are always readable and writable.
class CPortImpl : public IPort {
public:
    EAccessMode GetAccessMode() const override { return RW; }
};

} // namespace GenApi
