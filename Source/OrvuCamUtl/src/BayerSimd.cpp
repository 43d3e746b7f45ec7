/*
 * Picks the widest vector set the processor reports and maps each set to its table of row kernels.
 * bayerBestSimd probes from the widest set down, so a processor with AVX-512 BW gets Avx512
 * without further tests. bayerRowKernels returns null for Scalar and any unlisted value, and
 * callers then use only the per-pixel rules.
 */
#include "BayerSimd.h"

#include "BayerRowKernels.h"
#include "CpuFeatures.h"

namespace Orvu {

BayerSimd bayerBestSimd()
{
    if (CpuHasAvx512Bw())
        return BayerSimd::Avx512;
    if (CpuHasAvx2())
        return BayerSimd::Avx2;
    if (CpuHasSse41())
        return BayerSimd::Sse41;
    if (CpuHasSse2())
        return BayerSimd::Sse2;
    return BayerSimd::Scalar;
}

const BayerRowKernels* bayerRowKernels(BayerSimd simd)
{
    switch (simd) {
    case BayerSimd::Sse2: return &c_sBayerRowKernelsSse2;
    case BayerSimd::Sse41: return &c_sBayerRowKernelsSse41;
    case BayerSimd::Avx2: return &c_sBayerRowKernelsAvx2;
    case BayerSimd::Avx512: return &c_sBayerRowKernelsAvx512;
    default: return nullptr;
    }
}

} // namespace Orvu
