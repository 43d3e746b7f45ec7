// SSE2 build of the demosaicing row kernels: the baseline of every x86-64 processor.
#include "BayerRowKernels.h"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <emmintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "BayerVec128.h"

#include "BayerAdaptiveKernel.h"
#include "BayerBilinearKernel.h"

namespace Orvu {

const BayerRowKernels c_sBayerRowKernelsSse2 = {
    bilinearRowFor<Vec128, uint8_t>,
    bilinearRowFor<Vec128, uint16_t>,
    adaptiveGreenRowFor<Vec128>,
    adaptiveColourRowFor<Vec128>,
};

} // namespace Orvu

#pragma GCC pop_options
