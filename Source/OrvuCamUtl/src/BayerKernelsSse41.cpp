// SSE4.1 build of the demosaicing row kernels, for processors with SSE4.1 but without AVX2.
#include "BayerRowKernels.h"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <smmintrin.h>
#include <tmmintrin.h>

#pragma GCC push_options
#pragma GCC target("sse4.1")

#include "BayerVec128Sse41.h"

#include "BayerAdaptiveKernel.h"
#include "BayerBilinearKernel.h"

namespace Orvu {

const BayerRowKernels c_sBayerRowKernelsSse41 = {
    bilinearRowFor<Vec128Sse41, uint8_t>,
    bilinearRowFor<Vec128Sse41, uint16_t>,
    adaptiveGreenRowFor<Vec128Sse41>,
    adaptiveColourRowFor<Vec128Sse41>,
};

} // namespace Orvu

#pragma GCC pop_options
