// SSE2 build of the adaptive demosaicing row kernels.
#include "BayerAdaptiveRows.h"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <emmintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "BayerVec128.h"

#include "BayerAdaptiveKernel.h"

namespace Orvu {

uint32_t bayerAdaptiveGreenRowSse2(const BayerAdaptiveGreenRow& row)
{
    return adaptiveGreenRowFor<Vec128>(row);
}

uint32_t bayerAdaptiveColourRowSse2(const BayerAdaptiveColourRow& row)
{
    return adaptiveColourRowFor<Vec128>(row);
}

} // namespace Orvu

#pragma GCC pop_options
