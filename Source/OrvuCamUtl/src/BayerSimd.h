// Which vector instruction set the demosaicing kernels run with.
#pragma once

#include <cstdint>

namespace Orvu {

// Scalar runs the plain per-pixel rules everywhere; it is the reference the vector
// kernels are checked against. Each set includes the ones before it.
enum class BayerSimd : uint8_t { Scalar, Sse2, Sse41, Avx2, Avx512 };

// The widest set this processor runs, probed once.
BayerSimd bayerBestSimd();

} // namespace Orvu
