#pragma once
// Base types shared by the node-map engine and its callers: text, text lists, exceptions.
#include <cstdint>
#include "GenApi/GCString.h"
#include "GenApi/GCException.h"

namespace GenICam {
typedef int64_t int64;
typedef uint64_t uint64;
} // namespace GenICam
