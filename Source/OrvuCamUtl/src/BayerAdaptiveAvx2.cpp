// AVX2 build of the adaptive demosaicing row kernels, chosen at run time on processors that have it.
#include "BayerAdaptiveRows.h"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "BayerVec256.h"

#include "BayerAdaptiveKernel.h"

namespace Orvu {

uint32_t bayerAdaptiveGreenRowAvx2(const BayerAdaptiveGreenRow& row)
{
    return adaptiveGreenRowFor<Vec256>(row);
}

uint32_t bayerAdaptiveColourRowAvx2(const BayerAdaptiveColourRow& row)
{
    return adaptiveColourRowFor<Vec256>(row);
}

} // namespace Orvu

#pragma GCC pop_options
