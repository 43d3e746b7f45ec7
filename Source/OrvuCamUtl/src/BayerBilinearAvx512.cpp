// AVX-512 (BW) build of the bilinear row kernel, chosen at run time on processors that have it.
#include "BayerBilinearRows.h"

// GCC 12 flags the deliberately undefined vectors inside its own AVX-512 intrinsics.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Intrinsics headers come before the target switch, so they keep their own targets.
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")

#include "BayerVec512.h"

#include "BayerBilinearKernel.h"

namespace Orvu {

uint32_t bayerBilinearRowAvx512(const BayerBilinearRow<uint8_t>& row)
{
    return bilinearRowFor<Vec512>(row);
}

uint32_t bayerBilinearRowAvx512(const BayerBilinearRow<uint16_t>& row)
{
    return bilinearRowFor<Vec512>(row);
}

} // namespace Orvu

#pragma GCC pop_options
