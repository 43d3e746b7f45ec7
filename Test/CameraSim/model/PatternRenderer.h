// Test images: one picture per test pattern, sampled on the sensor through the region,
// binning, decimation and reverse settings and packed in the frame's pixel format.
// The packed image is built once per layout and kept. A fixed test pattern is that image
// with the block id stamped into its first bytes. The scene (test pattern off) is live:
// its rows scroll by kSceneRowsPerFrame per block id, and its samples follow exposure
// time x gain and the black level, through one lookup table per lighting; so every frame
// is a function of its block id and the feature values alone.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "CameraModel.h"

namespace camsim {

// The features the scene's brightness follows, in the registers' units.
struct SceneLight {
    int32_t exposureUs = kSceneExposureUs;
    int32_t gainTenthDb = 0;
    int32_t blackLevelHundredths = 0;       // percent of full scale x 100

    bool operator==(const SceneLight& o) const {
        return exposureUs == o.exposureUs && gainTenthDb == o.gainTenthDb &&
               blackLevelHundredths == o.blackLevelHundredths;
    }
    // At this exposure, gain 0 dB and black level 0 the scene shows its own colours.
    static constexpr int32_t kSceneExposureUs = 10000;
};

constexpr uint32_t kSceneRowsPerFrame = 4;   // even, so Bayer rows keep their colours

struct PatternParams {
    FrameLayout layout;
    uint32_t sensorWidth = 0, sensorHeight = 0;
    uint32_t widthMax = 0, heightMax = 0;     // the binned and decimated sensor
    uint32_t stepX = 1, stepY = 1;            // sensor pixels per image pixel (binning x decimation)
    bool reverseX = false, reverseY = false;
    uint32_t testPattern = 0;
    SceneLight light;                         // applied per frame, not part of the kept image

    // Everything but the light: the same packed image.
    bool sameImage(const PatternParams& o) const;
};

// One renderer per consumer: the stream thread sends straight out of its own renderer's
// image, so no other caller may rebuild that image under it.
class PatternRenderer {
public:
    // The image of block blockId (params.layout.payloadSize bytes) with the id stamped
    // in: the kept image, built first when the parameters changed, and for the scene
    // scrolled and lit for this frame. Valid until the next call on this renderer, which
    // writes the first 8 bytes again, so a caller may overwrite those for one frame. Not
    // locked: for the renderer's one consumer thread.
    uint8_t* stampedImage(uint64_t blockId, const PatternParams& params);

    // Copies the stamped image into dst (params.layout.payloadSize bytes). Locked, for
    // callers on any thread.
    void render(uint64_t blockId, const PatternParams& params, uint8_t* dst);

    // The image without a stamp, built from scratch (the cache's source): for the scene,
    // block 0 in the scene's own colours.
    static std::vector<uint8_t> buildImage(const PatternParams& params);

    // The lookup table of a lighting for samples of `depth` bits: sample x factor + offset,
    // clipped. For YUV the chroma table scales the distance from 128 by the same factor.
    static std::vector<uint16_t> lightTable(const SceneLight& light, uint32_t depth);
    static std::vector<uint16_t> chromaTable(const SceneLight& light);

    static void stamp(uint64_t blockId, uint8_t* payload, uint64_t length);

private:
    void renderScene(uint64_t blockId, const PatternParams& params);

    std::mutex mutex_;
    bool valid_ = false;
    PatternParams cachedParams_;
    std::vector<uint8_t> cache_;        // the kept image
    std::vector<uint8_t> frame_;        // the scene's frame, made from cache_ per block
    bool tablesValid_ = false;
    SceneLight tableLight_;
    std::vector<uint16_t> table_, chroma_;
};

}  // namespace camsim
