// Register access helpers shared by the model's tests.
#pragma once

#include <cstdint>

#include "CameraModel.h"
#include "CameraSettings.h"
#include "RegisterAddresses.h"

namespace camsim::test {

// The value is split little-endian, low byte first, and the status from writeMem is returned
// unchanged.
inline uint16_t write32(CameraModel& camera, uint64_t address, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return camera.writeMem(address, bytes, 4);
}

// The bytes start at zero and are assembled little-endian. A caller that needs the readMem status
// passes a pointer to receive it.
inline uint32_t read32(CameraModel& camera, uint64_t address, uint16_t* status = nullptr) {
    uint8_t b[4] = {0, 0, 0, 0};
    const uint16_t s = camera.readMem(address, b, 4);
    if (status) *status = s;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The value quadlet of an IIDC2 feature block.
inline uint16_t writeValue(CameraModel& camera, uint32_t block, uint32_t value) {
    // reg::kValue is the offset of the value quadlet from the start of a block.
    return write32(camera, block + reg::kValue, value);
}
inline uint32_t readValue(CameraModel& camera, uint32_t block) { return read32(camera, block + reg::kValue); }

}  // namespace camsim::test
