#include "LookupTables.h"

#include <atomic>
#include <mutex>

namespace Orvu {

uint32_t auiMono2BGRA[256];
uint32_t auiYUVC_UV[256 * 256];
uint8_t aucYV2R[256 * 256];
uint32_t auiYV2R[256 * 256];
uint8_t aucYU2B[256 * 256];
uint8_t aucYUV2G[512 * 256];
uint32_t auiYUV2G[512 * 256];

namespace {

std::atomic<bool> s_bLUTReady{false};
std::mutex s_buildMutex;

uint32_t Clamp8(int32_t x)
{
    return x < 1 ? 0u : (x > 255 ? 255u : static_cast<uint32_t>(x));
}

// Fills every table. Runs once: the values never change, so a later call has nothing to
// rebuild, and converters reading the tables on other threads never see a write.
void FillTables()
{
    for (uint32_t i = 0; i < 256; ++i) auiMono2BGRA[i] = 0xFF000000u + i * 0x010101u;

    // Green correction, rounded once: single-precision products and sum, then half up.
    for (int32_t u = 0; u < 256; ++u) {
        for (int32_t v = 0; v < 256; ++v) {
            float a = static_cast<float>(v - 128) * 0.714f;
            float b = static_cast<float>(u - 128) * 0.344f;
            float s = a + b;
            uint32_t k = static_cast<uint32_t>(static_cast<int32_t>(static_cast<double>(s) + 256.5)) & 0xFFFFu;
            if (k > 511) k = 511;
            auiYUVC_UV[u * 256 + v] = k;
        }
    }

    for (int32_t c = 0; c < 256; ++c) {
        for (int32_t y = 0; y < 256; ++y) {
            uint32_t r = Clamp8(static_cast<int32_t>(y + (c - 128) * 1.402 + 0.5));
            uint32_t b = Clamp8(static_cast<int32_t>(y + (c - 128) * 1.772 + 0.5));
            aucYV2R[c * 256 + y] = static_cast<uint8_t>(r);
            auiYV2R[c * 256 + y] = 0xFF000000u + (r << 16);
            aucYU2B[c * 256 + y] = static_cast<uint8_t>(b);
        }
    }

    for (int32_t k = 0; k < 512; ++k) {
        for (int32_t y = 0; y < 256; ++y) {
            uint32_t g = Clamp8(y + 256 - k);
            aucYUV2G[k * 256 + y] = static_cast<uint8_t>(g);
            auiYUV2G[k * 256 + y] = g << 8;
        }
    }
}

}  // namespace

void BuildLookupTables()
{
    std::lock_guard<std::mutex> lock(s_buildMutex);
    if (s_bLUTReady.load(std::memory_order_relaxed)) return;
    FillTables();
    s_bLUTReady.store(true, std::memory_order_release);
}

bool LookupTablesReady()
{
    return s_bLUTReady.load(std::memory_order_acquire);
}

}  // namespace Orvu
