// SSE2 build of the bilinear row kernel.
#include "BayerBilinearRows.h"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <emmintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "BayerVec128.h"

#include "BayerBilinearKernel.h"

namespace Orvu {

uint32_t bayerBilinearRowSse2(const BayerBilinearRow<uint8_t>& row)
{
    return bilinearRowFor<Vec128>(row);
}

uint32_t bayerBilinearRowSse2(const BayerBilinearRow<uint16_t>& row)
{
    return bilinearRowFor<Vec128>(row);
}

} // namespace Orvu

#pragma GCC pop_options
