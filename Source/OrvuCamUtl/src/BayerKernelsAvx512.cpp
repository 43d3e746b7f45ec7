// AVX-512 (BW) build of the demosaicing row kernels, chosen at run time on processors that have it.
#include "BayerRowKernels.h"

// GCC 12 flags the deliberately undefined vectors inside its own AVX-512 intrinsics.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")

#include "BayerVec512.h"

#include "BayerAdaptiveKernel.h"
#include "BayerBilinearKernel.h"

namespace Orvu {

const BayerRowKernels c_sBayerRowKernelsAvx512 = {
    bilinearRowFor<Vec512, uint8_t>,
    bilinearRowFor<Vec512, uint16_t>,
    adaptiveGreenRowFor<Vec512>,
    adaptiveColourRowFor<Vec512>,
};

} // namespace Orvu

#pragma GCC pop_options
