// AVX-512 (BW) build of the adaptive demosaicing row kernels, chosen at run time on processors
// that have it.
#include "BayerAdaptiveRows.h"

// GCC 12 flags the deliberately undefined vectors inside its own AVX-512 intrinsics.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")

#include "BayerVec512.h"

#include "BayerAdaptiveKernel.h"

namespace Orvu {

uint32_t bayerAdaptiveGreenRowAvx512(const BayerAdaptiveGreenRow& row)
{
    return adaptiveGreenRowFor<Vec512>(row);
}

uint32_t bayerAdaptiveColourRowAvx512(const BayerAdaptiveColourRow& row)
{
    return adaptiveColourRowFor<Vec512>(row);
}

} // namespace Orvu

#pragma GCC pop_options
