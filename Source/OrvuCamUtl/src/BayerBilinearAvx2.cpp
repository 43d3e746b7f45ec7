// AVX2 build of the bilinear row kernel, chosen at run time on processors that have it.
#include "BayerBilinearRows.h"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "BayerVec256.h"

#include "BayerBilinearKernel.h"

namespace Orvu {

uint32_t bayerBilinearRowAvx2(const BayerBilinearRow<uint8_t>& row)
{
    return bilinearRowFor<Vec256>(row);
}

uint32_t bayerBilinearRowAvx2(const BayerBilinearRow<uint16_t>& row)
{
    return bilinearRowFor<Vec256>(row);
}

} // namespace Orvu

#pragma GCC pop_options
