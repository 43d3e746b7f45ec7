// AVX2 build of the demosaicing row kernels, chosen at run time on processors that have it.
#include "BayerRowKernels.h"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "BayerVec256.h"

#include "BayerAdaptiveKernel.h"
#include "BayerBilinearKernel.h"

namespace Orvu {

const BayerRowKernels c_sBayerRowKernelsAvx2 = {
    bilinearRowFor<Vec256, uint8_t>,
    bilinearRowFor<Vec256, uint16_t>,
    adaptiveGreenRowFor<Vec256>,
    adaptiveColourRowFor<Vec256>,
};

} // namespace Orvu

#pragma GCC pop_options
