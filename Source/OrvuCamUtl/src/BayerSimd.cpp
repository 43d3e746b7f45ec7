#include "BayerSimd.h"

#include "CpuFeatures.h"

namespace Orvu {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The kernels' 512-bit form needs the byte and word instructions (BW) on top of the base set.
bool cpuHasAvx512Bw()
{
    static const bool avx512 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }();
    return avx512;
}

// Byte shuffles (SSSE3) and blends (SSE4.1): every x86 processor of the last decade.
bool cpuHasSse41()
{
    static const bool sse41 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    }();
    return sse41;
}
#endif

} // namespace

// SSE2 is part of every x86-64 processor; the 32-bit build probes for it.
BayerSimd bayerBestSimd()
{
#if defined(__x86_64__) || defined(__i386__)
    if (cpuHasAvx512Bw())
        return BayerSimd::Avx512;
    if (CpuHasAvx2())
        return BayerSimd::Avx2;
    if (cpuHasSse41())
        return BayerSimd::Sse41;
#if defined(__x86_64__)
    return BayerSimd::Sse2;
#else
    static const bool sse2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return sse2 ? BayerSimd::Sse2 : BayerSimd::Scalar;
#endif
#else
    return BayerSimd::Scalar;
#endif
}

} // namespace Orvu
