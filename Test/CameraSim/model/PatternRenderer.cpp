/*
 * Produces frame payloads for the simulated camera. buildImage renders the scene or test pattern
 * once into packed pixel bytes, and stampedImage keeps that image in cache_ until a PatternParams
 * that differs in one of sameImage's fields arrives. Test patterns are served straight from the
 * cache with the block id written over the first bytes. Otherwise renderScene scrolls the cached
 * rows and passes each sample through the lighting tables from lightTable and chromaTable into
 * frame_. render holds the mutex, so cache_, frame_ and the tables change only under it.
 */
#include "PatternRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "CameraSettings.h"
#include "PixelFormats.h"

namespace camsim {

namespace {

using Rgb16 = std::array<uint16_t, 3>;

constexpr uint32_t kSquare = 64;   // sensor pixels per square of the scene

// Colour of the scene at sensor pixel (sx, sy), 16 bits per channel.
Rgb16 sceneColour(uint32_t pattern, uint32_t sx, uint32_t sy, uint32_t w, uint32_t h) {
    // Ramps span 0..65535 across the sensor, e.g. w 1920 with sx 1919 gives 65535; a sensor side
    // of one pixel gives 0.
    const uint16_t fx = w > 1 ? uint16_t(uint64_t(sx) * 65535 / (w - 1)) : 0;
    const uint16_t fy = h > 1 ? uint16_t(uint64_t(sy) * 65535 / (h - 1)) : 0;
    switch (pattern) {
    case kPatternBlack: return {0, 0, 0};
    case kPatternWhite: return {65535, 65535, 65535};
    case kPatternBrightGrey: return {0xC000, 0xC000, 0xC000};
    case kPatternDarkGrey: return {0x4000, 0x4000, 0x4000};
    case kPatternGreyHorizontalRamp: return {fx, fx, fx};
    case kPatternGreyVerticalRamp: return {fy, fy, fy};
    case kPatternGreyScale: {
        // Sixteen equal vertical bands, with band 15 at 65535; e.g. w 1600 and sx 800 give band 8,
        // value 34952.
        const uint32_t band = uint32_t(uint64_t(sx) * 16 / std::max(w, 1u));
        const uint16_t v = uint16_t(std::min(band, 15u) * 65535 / 15);
        return {v, v, v};
    }
    case kPatternColorBar: {
        // White, yellow, cyan, green, magenta, red, blue, black.
        static const uint8_t bars[8] = {7, 6, 3, 2, 5, 4, 1, 0};
        // Eight equal bars; in each entry, bit 4 is red, bit 2 green and bit 1 blue.
        const uint32_t bits = bars[std::min<uint64_t>(7, uint64_t(sx) * 8 / std::max(w, 1u))];
        return {uint16_t(bits & 4 ? 65535 : 0), uint16_t(bits & 2 ? 65535 : 0), uint16_t(bits & 1 ? 65535 : 0)};
    }
    default: {
        // The "sensor" image when no test pattern is on: a smooth colour field with darker
        // squares, so that its scrolling shows.
        const bool dark = ((sx / kSquare) ^ (sy / kSquare)) & 1;
        auto shade = [dark](uint32_t v) { return uint16_t(dark ? v * 5 / 8 : v); };
        return {shade(fx), shade(fy), shade(65535 - (fx + fy) / 2)};
    }
    }
}

// The weights sum to 256, so grey keeps its value: 65535 in gives 65535 out.
uint32_t luma16(const Rgb16& c) { return (77u * c[0] + 150u * c[1] + 29u * c[2]) >> 8; }

// Low byte first, little-endian.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

// light is not compared, so a lighting change keeps the cached image and only renderScene's tables
// are rebuilt.
bool PatternParams::sameImage(const PatternParams& o) const {
    return layout.pixelFormat == o.layout.pixelFormat && layout.width == o.layout.width &&
           layout.height == o.layout.height && layout.offsetX == o.layout.offsetX &&
           layout.offsetY == o.layout.offsetY && layout.paddingX == o.layout.paddingX &&
           layout.payloadSize == o.layout.payloadSize && sensorWidth == o.sensorWidth &&
           sensorHeight == o.sensorHeight && widthMax == o.widthMax && heightMax == o.heightMax &&
           stepX == o.stepX && stepY == o.stepY && reverseX == o.reverseX && reverseY == o.reverseY &&
           testPattern == o.testPattern;
}

std::vector<uint8_t> PatternRenderer::buildImage(const PatternParams& p) {
    const FrameLayout& l = p.layout;
    // An unknown format or an empty image gives an all-zero payload of the requested size.
    std::vector<uint8_t> out(l.payloadSize, 0);
    const PixelFormatInfo* format = findPixelFormat(l.pixelFormat);
    if (!format || l.width == 0 || l.height == 0) return out;

    // Colour of every image pixel, in pixel order.
    const uint64_t pixels = uint64_t(l.width) * l.height;
    std::vector<Rgb16> colour(pixels);
    for (uint32_t y = 0; y < l.height; ++y) {
        // Offset, then mirror within the maximum size when reversed, scale by step onto the sensor
        // and clamp to its last pixel. E.g. offsetX 100, x 0, reversed with widthMax 1920 gives
        // 1819, and stepX 2 gives 3638 before clamping.
        uint32_t ey = l.offsetY + y;
        if (p.reverseY && ey < p.heightMax) ey = p.heightMax - 1 - ey;
        const uint32_t sy = std::min(ey * p.stepY, p.sensorHeight ? p.sensorHeight - 1 : 0);
        for (uint32_t x = 0; x < l.width; ++x) {
            uint32_t ex = l.offsetX + x;
            if (p.reverseX && ex < p.widthMax) ex = p.widthMax - 1 - ex;
            const uint32_t sx = std::min(ex * p.stepX, p.sensorWidth ? p.sensorWidth - 1 : 0);
            colour[uint64_t(y) * l.width + x] = sceneColour(p.testPattern, sx, sy, p.sensorWidth, p.sensorHeight);
        }
    }

    // Packed without row padding first; padding is inserted below.
    const uint32_t frameBits = (l.pixelFormat >> 16) & 0xFF;
    // Bits per pixel come from bits 16..23 of the pixel format code; the packed size is rounded up
    // to whole bytes.
    std::vector<uint8_t> packed((pixels * frameBits + 7) / 8, 0);
    // Keeps the top depth bits of the 16-bit colour, e.g. depth 12 shifts right by 4.
    const uint32_t shift = 16 - format->depth;
    uint8_t* d = packed.data();
    // Produces 8-bit YUV from the top byte of each channel; chroma is offset by 128 and clamped to
    // 0..255.
    auto yuv = [](const Rgb16& c, int& y, int& u, int& v) {
        const int r = int(c[0] >> 8), g = int(c[1] >> 8), b = int(c[2] >> 8);
        y = (77 * r + 150 * g + 29 * b) >> 8;
        u = std::clamp(((-43 * r - 85 * g + 128 * b + 32768) >> 8), 0, 255);
        v = std::clamp(((128 * r - 107 * g - 21 * b + 32768) >> 8), 0, 255);
    };
    switch (format->family) {
    case PixelFamily::Mono:
        for (uint64_t i = 0; i < pixels; ++i) {
            const uint32_t v = luma16(colour[i]) >> shift;
            if (format->depth == 8) d[i] = uint8_t(v); else put16(d + 2 * i, v);
        }
        break;
    case PixelFamily::Bayer:
        for (uint32_t y = 0; y < l.height; ++y)
            for (uint32_t x = 0; x < l.width; ++x) {
                const uint64_t i = uint64_t(y) * l.width + x;
                // bayerOrder lists the 2x2 tile's sites row by row, so even rows use entries 0 and
                // 1 and odd rows entries 2 and 3.
                const char site = format->bayerOrder[(y & 1) * 2 + (x & 1)];
                const uint32_t v = colour[i][site == 'R' ? 0 : site == 'G' ? 1 : 2] >> shift;
                if (format->depth == 8) d[i] = uint8_t(v); else put16(d + 2 * i, v);
            }
        break;
    case PixelFamily::Rgb:
    case PixelFamily::Bgr: {
        const bool bgr = format->family == PixelFamily::Bgr;
        for (uint64_t i = 0; i < pixels; ++i) {
            for (int c = 0; c < 3; ++c) {
                // BGR reverses the channel order in memory; 16-bit samples take 6 bytes per pixel.
                const uint32_t v = colour[i][bgr ? 2 - c : c] >> shift;
                if (format->depth == 8) d[3 * i + c] = uint8_t(v); else put16(d + 6 * i + 2 * c, v);
            }
        }
        break;
    }
    case PixelFamily::Yuv444:
        for (uint64_t i = 0; i < pixels; ++i) {
            int y, u, v;
            yuv(colour[i], y, u, v);
            // Each pixel's bytes are in the order U, Y, V.
            d[3 * i] = uint8_t(u);
            d[3 * i + 1] = uint8_t(y);
            d[3 * i + 2] = uint8_t(v);
        }
        break;
    case PixelFamily::Yuv422:
    case PixelFamily::Yuv411: {
        // Groups of 2 (U Y V Y) or 4 (U Y Y V Y Y) pixels in pixel order, chroma averaged.
        const bool is422 = format->family == PixelFamily::Yuv422;
        const uint64_t group = is422 ? 2 : 4;
        // Trailing pixels that do not fill a whole group stay zero.
        for (uint64_t g = 0; g + group <= pixels; g += group) {
            int ys[4] = {0, 0, 0, 0}, su = 0, sv = 0;
            for (uint64_t k = 0; k < group; ++k) {
                int u, v;
                yuv(colour[g + k], ys[k], u, v);
                su += u;
                sv += v;
            }
            const uint8_t u = uint8_t(su / int(group)), v = uint8_t(sv / int(group));
            if (is422) {
                uint8_t* q = d + g * 2;
                q[0] = u; q[1] = uint8_t(ys[0]); q[2] = v; q[3] = uint8_t(ys[1]);
            } else {
                // 4:1:1 packs 4 pixels into 6 bytes, so group g starts at byte g*3/2.
                uint8_t* q = d + g * 3 / 2;
                q[0] = u; q[1] = uint8_t(ys[0]); q[2] = uint8_t(ys[1]);
                q[3] = v; q[4] = uint8_t(ys[2]); q[5] = uint8_t(ys[3]);
            }
        }
        break;
    }
    }

    const uint64_t rowBytes = uint64_t(l.width) * frameBits / 8;
    // Without padding, or when the rows do not account exactly for the packed bytes, the packed
    // data is copied straight across, truncated to the payload.
    if (l.paddingX == 0 || rowBytes * l.height != packed.size()) {
        std::memcpy(out.data(), packed.data(), std::min<uint64_t>(out.size(), packed.size()));
    } else {
        // Each row starts at a multiple of stride; padding bytes stay zero and rows past the
        // payload end are dropped.
        const uint64_t stride = rowBytes + l.paddingX;
        for (uint32_t y = 0; y < l.height && uint64_t(y) * stride < out.size(); ++y)
            std::memcpy(out.data() + y * stride, packed.data() + y * rowBytes,
                        std::min<uint64_t>(rowBytes, out.size() - y * stride));
    }
    return out;
}

void PatternRenderer::stamp(uint64_t blockId, uint8_t* payload, uint64_t length) {
    // Writes the block id little-endian over the first 8 bytes, or fewer if the payload is
    // shorter.
    for (uint64_t i = 0; i < 8 && i < length; ++i) payload[i] = uint8_t(blockId >> (8 * i));
}

std::vector<uint16_t> PatternRenderer::lightTable(const SceneLight& light, uint32_t depth) {
    // maxValue is the top sample at this depth, e.g. 255 at 8 bits.
    const uint32_t maxValue = (1u << depth) - 1;
    // factor = exposure / the scene's exposure x 10^(gain / 20 dB), in 1/65536.
    const double factor = double(std::max(light.exposureUs, 0)) / SceneLight::kSceneExposureUs *
                          std::pow(10.0, light.gainTenthDb / 200.0);
    // scale is factor in 1/65536, capped at 65536 times unity. At the scene's exposure and 0 dB it
    // is 65536, so table[v] is v plus the offset; 60 tenths of a dB multiplies by about 1.995.
    const uint64_t scale = uint64_t(std::min(factor * 65536.0 + 0.5, 65536.0 * 65536.0));
    // Black level is in hundredths of a percent of full scale, rounded: 500 at depth 8 gives
    // (500*255+5000)/10000 = 13.
    const uint64_t offset = (uint64_t(std::max(light.blackLevelHundredths, 0)) * maxValue + 5000) / 10000;
    std::vector<uint16_t> table(size_t(maxValue) + 1);
    for (uint32_t v = 0; v <= maxValue; ++v)
        table[v] = uint16_t(std::min<uint64_t>(maxValue, ((v * scale + 32768) >> 16) + offset));
    return table;
}

std::vector<uint16_t> PatternRenderer::chromaTable(const SceneLight& light) {
    // Chroma ignores black level: it uses the same exposure and gain at 8 bits, with offset 0.
    std::vector<uint16_t> luma = lightTable(SceneLight{light.exposureUs, light.gainTenthDb, 0}, 8);
    std::vector<uint16_t> table(256);
    // The distance from 128 scales like a sample; its sign stays.
    for (int c = 0; c < 256; ++c)
        table[c] = uint16_t(c >= 128 ? std::min(255, 128 + luma[c - 128]) : std::max(0, 128 - luma[128 - c]));
    return table;
}

uint8_t* PatternRenderer::stampedImage(uint64_t blockId, const PatternParams& params) {
    // The image is rebuilt only on first use or when a field compared by sameImage changes.
    if (!valid_ || !cachedParams_.sameImage(params)) {
        cache_ = buildImage(params);
        cachedParams_ = params;
        valid_ = true;
    }
    // Test patterns neither scroll nor take lighting, so the cache itself is stamped and returned,
    // and its first 8 bytes change every block.
    if (params.testPattern != kPatternOff) {
        stamp(blockId, cache_.data(), cache_.size());
        return cache_.data();
    }
    renderScene(blockId, params);
    stamp(blockId, frame_.data(), frame_.size());
    return frame_.data();
}

// The scene of one block: the kept image's rows moved up by kSceneRowsPerFrame per block
// (wrapping round an even number of rows) and every sample through the lighting's table.
void PatternRenderer::renderScene(uint64_t blockId, const PatternParams& params) {
    const FrameLayout& l = params.layout;
    const PixelFormatInfo* format = findPixelFormat(l.pixelFormat);
    // frame_ always matches the cached payload size, including in the early returns below.
    frame_.resize(cache_.size());
    if (cache_.empty()) return;
    if (!format || l.width == 0 || l.height == 0) {
        std::memcpy(frame_.data(), cache_.data(), cache_.size());
        return;
    }
    const bool wide = format->depth > 8;
    const bool yuv = format->family == PixelFamily::Yuv411 || format->family == PixelFamily::Yuv422 ||
                     format->family == PixelFamily::Yuv444;
    // The tables are rebuilt when the light, the sample depth, or the need for a chroma table
    // changes.
    if (!tablesValid_ || !(tableLight_ == params.light) || table_.size() != (size_t(1) << format->depth) ||
        yuv == chroma_.empty()) {
        table_ = lightTable(params.light, format->depth);
        chroma_ = yuv ? chromaTable(params.light) : std::vector<uint16_t>();
        tableLight_ = params.light;
        tablesValid_ = true;
    }
    // A light equal to a default-constructed SceneLight copies samples unchanged and skips the
    // tables.
    const bool identity = params.light == SceneLight{};

    // Luma bytes of a YUV group (U Y V Y, U Y Y V Y Y, U Y V); each row starts a group
    // when the width is a multiple of the group's pixels, else the image moves as one piece.
    const uint32_t groupPixels = format->family == PixelFamily::Yuv411 ? 4 : format->family == PixelFamily::Yuv422 ? 2 : 1;
    const uint32_t groupBytes = format->family == PixelFamily::Yuv411 ? 6 : format->family == PixelFamily::Yuv422 ? 4 : 3;
    // Bit k marks byte k of a group as luma: U Y V Y gives bits 1 and 3, U Y Y V Y Y bits 1, 2, 4
    // and 5, and U Y V bit 1.
    const uint8_t lumaMask = format->family == PixelFamily::Yuv411 ? 0x36 : format->family == PixelFamily::Yuv422 ? 0x0A : 0x02;
    const uint32_t frameBits = (l.pixelFormat >> 16) & 0xFF;
    const uint64_t rowBytes = uint64_t(l.width) * frameBits / 8;
    const uint64_t stride = rowBytes + l.paddingX;
    // Rows move one by one only when each row is whole bytes, each YUV row starts a group, and the
    // padded rows fit in the cache. Otherwise the whole payload is lit as one piece without
    // scrolling.
    const bool rows = uint64_t(l.width) * frameBits % 8 == 0 && (!yuv || l.width % groupPixels == 0) &&
                      stride * l.height <= cache_.size();

    auto light = [&](uint8_t* dst, const uint8_t* src, uint64_t n) {
        if (identity) {
            std::memcpy(dst, src, n);
        } else if (wide) {
            const uint16_t* t = table_.data();
            // Masking with the table size keeps 16-bit samples above maxValue inside the table.
            const uint16_t mask = uint16_t(table_.size() - 1);
            for (uint64_t i = 0; i + 1 < n; i += 2) {
                const uint16_t v = t[(src[i] | src[i + 1] << 8) & mask];
                dst[i] = uint8_t(v);
                dst[i + 1] = uint8_t(v >> 8);
            }
        } else if (!yuv) {
            const uint16_t* t = table_.data();
            for (uint64_t i = 0; i < n; ++i) dst[i] = uint8_t(t[src[i]]);
        } else {
            const uint16_t* role[6];
            // Gives each byte position of a group either the luma or the chroma table.
            for (uint32_t k = 0; k < groupBytes; ++k) role[k] = (lumaMask >> k & 1 ? table_ : chroma_).data();
            uint64_t i = 0;
            for (; i + groupBytes <= n; i += groupBytes)
                for (uint32_t k = 0; k < groupBytes; ++k) dst[i + k] = uint8_t(role[k][src[i + k]]);
            // A short tail restarts the roles at byte 0 of a group.
            for (uint32_t k = 0; i < n; ++i, ++k) dst[i] = uint8_t(role[k][src[i]]);
        }
    };

    if (!rows) {
        light(frame_.data(), cache_.data(), cache_.size());
        return;
    }
    // period is the height rounded down to even, e.g. 481 rows give 480, and an odd last row stays
    // in place.
    const uint32_t period = l.height & ~1u;
    const uint32_t shift = period ? uint32_t(blockId * kSceneRowsPerFrame % period) : 0;
    for (uint32_t y = 0; y < l.height; ++y) {
        // Row y takes cached row (y + shift) mod period, so each block moves the image up by
        // kSceneRowsPerFrame more rows, wrapping round.
        const uint32_t from = y < period ? (y + shift) % period : y;
        uint8_t* dst = frame_.data() + y * stride;
        light(dst, cache_.data() + from * stride, rowBytes);
        // Row padding is zeroed rather than lit.
        std::memset(dst + rowBytes, 0, l.paddingX);
    }
    const uint64_t end = stride * l.height;
    // Bytes beyond the last padded row are copied unchanged.
    std::memcpy(frame_.data() + end, cache_.data() + end, cache_.size() - end);
}

void PatternRenderer::render(uint64_t blockId, const PatternParams& params, uint8_t* dst) {
    // One lock covers the cache, the frame and the tables that stampedImage and renderScene
    // update.
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t* image = stampedImage(blockId, params);
    // dst must hold payloadSize bytes; the returned buffer has that length because buildImage
    // sized the cache to it.
    if (params.layout.payloadSize) std::memcpy(dst, image, params.layout.payloadSize);
}

}  // namespace camsim
