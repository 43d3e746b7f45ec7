// Which instruction sets the running processor (and its operating system) offers; each is
// asked once, then cached.
#ifndef ORVU_CPU_FEATURES_H
#define ORVU_CPU_FEATURES_H

namespace Orvu {

// SSE2: always true on x86-64; the 32-bit build asks.
bool CpuHasSse2();
// SSSE3 byte shuffles together with SSE4.1 blends.
bool CpuHasSse41();
bool CpuHasAvx2();
// AVX-512 foundation with its byte and word instructions (BW).
bool CpuHasAvx512Bw();
// AVX-512 byte and word instructions together with the byte permutes (VBMI).
bool CpuHasAvx512Vbmi();

}  // namespace Orvu

#endif
