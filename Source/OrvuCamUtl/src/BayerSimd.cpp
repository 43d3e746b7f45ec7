#include "BayerSimd.h"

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

} // namespace Orvu
