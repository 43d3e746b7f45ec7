// IIDC2 feature register blocks: the 32-byte block of one feature at a fixed address of the
// camera's register space, its inquiry checks, and the conversion between raw register
// values and the values of the interface. Reached only through Cam_ReadReg and Cam_WriteReg.
#pragma once

#include <cstdint>

#include "OrvuCamApi.h"

namespace Orvu {

// Quadlets of a block, in register order.
struct IIDC_FEATURE_BLOCK {
    uint32_t inquiry;  // bit 31 present, 30 accessible, 25 writable, 24 readable; mode bits
    uint32_t unused;
    uint32_t mode;     // control mode (CAM_CONTROL_MODE_TYPE)
    uint32_t n;        // scale numerator; enumeration blocks: mask bits 0..31
    uint32_t d;        // scale denominator; Boolean blocks: the value
    int32_t min;       // raw minimum
    int32_t max;       // raw maximum
    int32_t value;     // raw value
};
static_assert(sizeof(IIDC_FEATURE_BLOCK) == 32, "IIDC2 feature block");

constexpr uint32_t kIidcModeOffset = 0x08;
constexpr uint32_t kIidcBoolOffset = 0x10;
constexpr uint32_t kIidcValueOffset = 0x1C;
constexpr uint32_t kIidcLineValueOffset = 0x10;

enum class IidcAccess { Read, Write };

// Inquiry checks: bit 31 clear 17, bit 30 clear 0x804, then bit 24 (reads) or 25 (writes)
// clear 0x806 / 0x807.
CAM_API_STATUS CheckInquiry(uint32_t inquiry, IidcAccess access);

// ---- Conversions (pure; computed in 64 bits or in double, never wrapped) ----------------

// Scaling applies when N and D are both nonzero and differ; N equal to D (nonzero) is the
// step of the raw value.
bool IidcScaled(const IIDC_FEATURE_BLOCK& b);
// Interface integer of a raw value: raw x N / D (truncated toward zero). Fails with
// CAM_API_STS_UNSUCCESSFUL when the result does not fit 32 bits.
CAM_API_STATUS IidcIntFromRaw(const IIDC_FEATURE_BLOCK& b, int32_t raw, int32_t& value);
// Raw value of an interface integer, the inverse of IidcIntFromRaw: of the raw values in the
// raw range that read back as the value, the one nearest value x D / N. 13 for a value that no
// raw value in range reads back as, or (with the step check) a raw value off the step.
CAM_API_STATUS IidcRawFromInt(const IIDC_FEATURE_BLOCK& b, int64_t value, bool stepCheck, int32_t& raw);
// Interface float of a raw value; microsecond features have the second as raw unit.
double IidcFloatFromRaw(const IIDC_FEATURE_BLOCK& b, int32_t raw, bool microseconds);
// Raw value of an interface float, rounded half away from zero (truncated when rounding
// leaves the raw range). 13 for a value that is not finite, outside the range (from the
// minimum's value to the maximum's, so none when N / D is negative), or off the step.
CAM_API_STATUS IidcRawFromFloat(const IIDC_FEATURE_BLOCK& b, double value, bool microseconds, int32_t& raw);

// ---- Register access ------------------------------------------------------------------

// Reads the first `quadlets` quadlets of the block and makes the inquiry checks.
CAM_API_STATUS ReadIidcBlock(CAM_HANDLE hCam, uint32_t address, uint32_t quadlets, IidcAccess access,
                             IIDC_FEATURE_BLOCK& block);
CAM_API_STATUS ReadQuadlet(CAM_HANDLE hCam, uint64_t address, uint32_t& value);
// A write into a block whose feature the camera also keeps in registers of its own tells
// that feature's nodes too, after a write the camera took; they hear it when the node map
// step of the feature function that wrote ends.
CAM_API_STATUS WriteQuadlet(CAM_HANDLE hCam, uint64_t address, uint32_t value);

// Integer blocks.
CAM_API_STATUS ReadIntValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, int32_t& value);
CAM_API_STATUS ReadIntMinMaxUseIIDCReg(CAM_HANDLE hCam, uint32_t address, int32_t& min, int32_t& max);
CAM_API_STATUS WriteIntValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, int64_t value, bool stepCheck);
// Float blocks.
CAM_API_STATUS ReadFloatValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, double& value, bool microseconds);
CAM_API_STATUS GetCamCtrlFloatValueMinMax(CAM_HANDLE hCam, uint32_t address, double& min, double& max,
                                          bool microseconds);
CAM_API_STATUS WriteFloatValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, double value, bool microseconds);
// Boolean blocks (value at +0x10).
CAM_API_STATUS ReadBoolValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, bool& value);
CAM_API_STATUS WriteBoolValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, bool value);
// Enumeration blocks: value at +0x1C, 128-bit mask of allowed values at +0x0C.
CAM_API_STATUS ReadEnumValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t& value);
CAM_API_STATUS WriteEnumValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t value);
// Control mode word at +0x08 of a numeric block; modes 0..3 are defined.
CAM_API_STATUS ReadControlModeUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t& mode);
CAM_API_STATUS WriteControlModeUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t mode);
// I/O line blocks: mask at +0x0C, value at +0x10 (written AND the mask).
CAM_API_STATUS ReadLineValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t& value);
CAM_API_STATUS WriteLineValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t value);

}  // namespace Orvu
