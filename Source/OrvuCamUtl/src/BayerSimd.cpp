#include "BayerSimd.h"

#include "CpuFeatures.h"

namespace Orvu {

namespace {

// The kernels' 512-bit form needs the byte and word instructions (BW) on top of the base set.
bool cpuHasAvx512Bw()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx512 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }();
    return avx512;
#else
    return false;
#endif
}

} // namespace

// SSE2 is part of every x86-64 processor; the 32-bit build probes for it.
BayerSimd bayerBestSimd()
{
#if defined(__x86_64__)
    if (cpuHasAvx512Bw())
        return BayerSimd::Avx512;
    return CpuHasAvx2() ? BayerSimd::Avx2 : BayerSimd::Sse2;
#elif defined(__i386__)
    static const bool sse2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    if (cpuHasAvx512Bw())
        return BayerSimd::Avx512;
    return CpuHasAvx2() ? BayerSimd::Avx2 : (sse2 ? BayerSimd::Sse2 : BayerSimd::Scalar);
#else
    return BayerSimd::Scalar;
#endif
}

} // namespace Orvu
