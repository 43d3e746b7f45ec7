// SSE4.1 build of the adaptive demosaicing row kernels, for processors with SSE4.1 but without AVX2.
#include "BayerAdaptiveRows.h"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <smmintrin.h>
#include <tmmintrin.h>

#pragma GCC push_options
#pragma GCC target("sse4.1")

#include "BayerVec128Sse41.h"

#include "BayerAdaptiveKernel.h"

namespace Orvu {

uint32_t bayerAdaptiveGreenRowSse41(const BayerAdaptiveGreenRow& row)
{
    return adaptiveGreenRowFor<Vec128Sse41>(row);
}

uint32_t bayerAdaptiveColourRowSse41(const BayerAdaptiveColourRow& row)
{
    return adaptiveColourRowFor<Vec128Sse41>(row);
}

} // namespace Orvu

#pragma GCC pop_options
