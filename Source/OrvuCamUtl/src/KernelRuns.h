// Where the vector loop of a pixel kernel starts and which stores it uses: shared by the
// instruction-set builds of the kernels, so that they split a frame the same way.
#ifndef ORVU_KERNEL_RUNS_H
#define ORVU_KERNEL_RUNS_H

#include <stddef.h>
#include <stdint.h>
#include <xmmintrin.h>

namespace Orvu {

// Outputs this large do not stay in the caches anyway: streaming stores skip reading every
// destination line before it is overwritten. They pay off only in the light, memory-bound
// kernels; the YUV kernels, which compute much per byte, measured slower with them. Smaller
// outputs stay in the last-level cache, where plain stores are faster (measured on a 1920 x
// 1080 BGRA frame of 8 MB: streaming made a plain store loop some 15 % slower).
constexpr size_t kStreamBytes = size_t(12) << 20;

// Streaming stores need the vector loop's output aligned to the vector size.
inline bool StreamOutput(const uint8_t* out, size_t bytes, size_t vectorBytes)
{
    return bytes >= kStreamBytes && (reinterpret_cast<uintptr_t>(out) & (vectorBytes - 1)) == 0;
}

// Leading units (pixels or YUV groups, fewer than vectorBytes) to convert one by one so that
// the output of the vector loop starts on a vectorBytes boundary; whole cache lines are
// cheaper to write. 0 when no unit count reaches one.
inline size_t LeadUnits(const uint8_t* dst, size_t outBytesPerUnit, size_t units, size_t vectorBytes)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(dst);
    for (size_t k = 0; k < vectorBytes && k < units; ++k) {
        if (((address + k * outBytesPerUnit) & (vectorBytes - 1)) == 0) return k;
    }
    return 0;
}

// Asks for the source lines that a step some 768 bytes later will read. The hardware
// prefetcher alone falls behind on the split 16-byte loads of the 3-byte formats; measured
// on 4096 x 3000 frames this halves the time of the YUV kernels. Prefetches never fault, so
// running past the end of the frame is harmless.
template <int kLines>
inline void PrefetchAhead(const uint8_t* src)
{
    for (int line = 0; line < kLines; ++line) {
        _mm_prefetch(reinterpret_cast<const char*>(src + 768 + 64 * line), _MM_HINT_T0);
    }
}

}  // namespace Orvu

#endif
