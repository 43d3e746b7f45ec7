#include "CpuFeatures.h"

namespace Orvu {

bool CpuHasAvx2()
{
    static const bool s_bAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return s_bAvx2;
}

}  // namespace Orvu
