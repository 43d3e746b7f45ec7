#pragma once
#include "GenApi/Types.h"

namespace GenApi {

// Root of every node-map interface: what the caller may do with it.
class IBase {
public:
    virtual EAccessMode GetAccessMode() const = 0;
    virtual ~IBase() = default;
};

} // namespace GenApi
