#include "CpuFeatures.h"

namespace Orvu {
namespace {

// __builtin_cpu_supports also checks that the operating system saves the wider registers.
// The init call makes a probe safe even from another library's static constructor.
template <class Test>
bool Probe(Test test)
{
    __builtin_cpu_init();
    return test();
}

}  // namespace

bool CpuHasSse2()
{
#if defined(__x86_64__)
    return true;
#else
    static const bool s_bHas = Probe([] { return __builtin_cpu_supports("sse2") != 0; });
    return s_bHas;
#endif
}

bool CpuHasSse41()
{
    static const bool s_bHas = Probe([] { return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1"); });
    return s_bHas;
}

bool CpuHasAvx2()
{
    static const bool s_bHas = Probe([] { return __builtin_cpu_supports("avx2") != 0; });
    return s_bHas;
}

bool CpuHasAvx512Bw()
{
    static const bool s_bHas = Probe([] { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); });
    return s_bHas;
}

bool CpuHasAvx512Vbmi()
{
    static const bool s_bHas = Probe([] { return CpuHasAvx512Bw() && __builtin_cpu_supports("avx512vbmi"); });
    return s_bHas;
}

}  // namespace Orvu
