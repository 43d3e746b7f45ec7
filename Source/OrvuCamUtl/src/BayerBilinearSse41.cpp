// SSE4.1 build of the bilinear row kernel, for processors with SSE4.1 but without AVX2.
#include "BayerBilinearRows.h"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <smmintrin.h>
#include <tmmintrin.h>

#pragma GCC push_options
#pragma GCC target("sse4.1")

#include "BayerVec128Sse41.h"

#include "BayerBilinearKernel.h"

namespace Orvu {

uint32_t bayerBilinearRowSse41(const BayerBilinearRow<uint8_t>& row)
{
    return bilinearRowFor<Vec128Sse41>(row);
}

uint32_t bayerBilinearRowSse41(const BayerBilinearRow<uint16_t>& row)
{
    return bilinearRowFor<Vec128Sse41>(row);
}

} // namespace Orvu

#pragma GCC pop_options
