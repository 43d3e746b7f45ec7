#include "BayerSimd.h"

#include "CpuFeatures.h"

namespace Orvu {

// SSE2 is part of every x86-64 processor; the 32-bit build probes for it.
BayerSimd bayerBestSimd()
{
#if defined(__x86_64__)
    return CpuHasAvx2() ? BayerSimd::Avx2 : BayerSimd::Sse2;
#elif defined(__i386__)
    static const bool sse2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return CpuHasAvx2() ? BayerSimd::Avx2 : (sse2 ? BayerSimd::Sse2 : BayerSimd::Scalar);
#else
    return BayerSimd::Scalar;
#endif
}

} // namespace Orvu
