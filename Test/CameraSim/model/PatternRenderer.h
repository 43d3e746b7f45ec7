// Test images: one picture per test pattern, sampled on the sensor through the region,
// binning, decimation and reverse settings and packed in the frame's pixel format.
// The packed image is built once per layout and kept; each frame is that image with
// the block id stamped into its first bytes.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "CameraModel.h"

namespace camsim {

struct PatternParams {
    FrameLayout layout;
    uint32_t sensorWidth = 0, sensorHeight = 0;
    uint32_t widthMax = 0, heightMax = 0;     // the binned and decimated sensor
    uint32_t stepX = 1, stepY = 1;            // sensor pixels per image pixel (binning x decimation)
    bool reverseX = false, reverseY = false;
    uint32_t testPattern = 0;

    bool operator==(const PatternParams& o) const;
    bool operator!=(const PatternParams& o) const { return !(*this == o); }
};

// One renderer per consumer: the stream thread sends straight out of its own renderer's
// image, so no other caller may rebuild that image under it.
class PatternRenderer {
public:
    // The cached image (params.layout.payloadSize bytes) with blockId stamped in, built
    // first when the parameters changed. Valid until the next call on this renderer,
    // which stamps the first 8 bytes again, so a caller may overwrite those for one
    // frame. Not locked: for the renderer's one consumer thread.
    uint8_t* stampedImage(uint64_t blockId, const PatternParams& params);

    // Copies the stamped image into dst (params.layout.payloadSize bytes). Locked, for
    // callers on any thread.
    void render(uint64_t blockId, const PatternParams& params, uint8_t* dst);

    // The image without a stamp, built from scratch (the cache's source).
    static std::vector<uint8_t> buildImage(const PatternParams& params);

    static void stamp(uint64_t blockId, uint8_t* payload, uint64_t length);

private:
    std::mutex mutex_;
    bool valid_ = false;
    PatternParams cachedParams_;
    std::vector<uint8_t> cache_;
};

}  // namespace camsim
