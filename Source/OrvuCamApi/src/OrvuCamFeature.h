// One-call feature functions of the camera API (GetCam*, SetCam*, ExecuteCam*). Included by
// OrvuCamApi.h; not meant to be included on its own.
//
// Each reaches the camera through its IIDC2 register block or its GenICam node, chosen by the
// camera type; none keeps state. Handle 0 gives CAM_API_STS_INVALID_CAMERA_HANDLE, a null
// out-pointer CAM_API_STS_INVALID_PARAMETER; out-values are written only on success. Times
// are in microseconds.
#ifndef ORVU_CAM_FEATURE_H
#define ORVU_CAM_FEATURE_H

#include "OrvuCamApi.h"

namespace Orvu {

// Control mode of a numeric feature (frame rate, exposure, gain, white balance).
typedef uint32_t CAM_CONTROL_MODE_TYPE;
enum : uint32_t {
    CAM_CONTROL_MODE_NOSPECIFY = 0,
    CAM_CONTROL_MODE_MANUAL = 1,
    CAM_CONTROL_MODE_AUTO = 2,
    CAM_CONTROL_MODE_AUTOONCE = 3,
};

typedef uint32_t CAM_IMAGE_FORMAT_SELECTOR_TYPE;
enum : uint32_t { CAM_IMAGE_FORMAT_SELECTOR_FORMAT0 = 0, CAM_IMAGE_FORMAT_SELECTOR_FORMAT1 = 1,
                  CAM_IMAGE_FORMAT_SELECTOR_FORMAT2 = 2 };

typedef uint32_t CAM_TEST_PATTERN_TYPE;
enum : uint32_t {
    CAM_TEST_PATTERN_OFF = 0,
    CAM_TEST_PATTERN_BLACK = 1,
    CAM_TEST_PATTERN_WHITE = 2,
    CAM_TEST_PATTERN_BRIGHT_GREY = 3,
    CAM_TEST_PATTERN_DARK_GREY = 4,
    CAM_TEST_PATTERN_GREY_HORIZONTAL_RAMP = 5,
    CAM_TEST_PATTERN_GREY_SCALE = 6,
    CAM_TEST_PATTERN_COLOR_BAR = 7,
    CAM_TEST_PATTERN_GREY_VERTICAL_RAMP = 8,
};

typedef uint32_t CAM_IMAGE_BUFFER_MODE_TYPE;
enum : uint32_t { CAM_IMAGE_BUFFER_MODE_OFF = 0, CAM_IMAGE_BUFFER_MODE_ON = 1 };

typedef uint32_t CAM_TRIGGER_SEQUENCE_TYPE;
enum : uint32_t {
    CAM_TRIGGER_SEQUENCE_0 = 0,  // timed exposure, one frame per trigger
    CAM_TRIGGER_SEQUENCE_1 = 1,  // exposure as long as the trigger signal lasts
    CAM_TRIGGER_SEQUENCE_6 = 6,  // timed exposure, a burst of frames per trigger
};

typedef uint32_t CAM_TRIGGER_SOURCE_TYPE;  // any register value; these two have node entries
enum : uint32_t { CAM_TRIGGER_SOURCE_LINE0 = 0, CAM_TRIGGER_SOURCE_SOFTWARE = 64 };

typedef uint32_t CAM_TRIGGER_ACTIVATION_TYPE;
enum : uint32_t { CAM_TRIGGER_ACTIVATION_FALLING_EDGE = 0, CAM_TRIGGER_ACTIVATION_RISING_EDGE = 1 };

typedef uint32_t CAM_LINE_SELECTOR_TYPE;
enum : uint32_t { CAM_LINE_SELECTOR_LINE0 = 0, CAM_LINE_SELECTOR_LINE1 = 1, CAM_LINE_SELECTOR_LINE2 = 2 };

typedef uint32_t CAM_LINE_SOURCE_TYPE;
enum : uint32_t {
    CAM_LINE_SOURCE_OFF = 0,
    CAM_LINE_SOURCE_VD = 17,
    CAM_LINE_SOURCE_USER_OUTPUT = 32,
    CAM_LINE_SOURCE_TIMER0_ACTIVE = 64,
    CAM_LINE_SOURCE_ACQUISITION_ACTIVE = 99,
    CAM_LINE_SOURCE_FRAME_TRIGGER_WAIT = 106,
    CAM_LINE_SOURCE_FRAME_ACTIVE = 107,
    CAM_LINE_SOURCE_FRAME_TRANSFER_ACTIVE = 115,
    CAM_LINE_SOURCE_EXPOSURE_ACTIVE = 123,
};

typedef uint32_t CAM_TIMER_TRIGGER_SOURCE_TYPE;
enum : uint32_t {
    CAM_TIMER_TRIGGER_SOURCE_OFF = 0,
    CAM_TIMER_TRIGGER_SOURCE_LINE0_ACTIVE = 32,
    CAM_TIMER_TRIGGER_SOURCE_FRAME_TRIGGER = 104,
    CAM_TIMER_TRIGGER_SOURCE_EXPOSURE_START = 124,
    CAM_TIMER_TRIGGER_SOURCE_EXPOSURE_END = 125,
};

typedef uint32_t CAM_BALANCE_RATIO_SELECTOR_TYPE;
enum : uint32_t { CAM_BALANCE_RATIO_SELECTOR_RED = 1, CAM_BALANCE_RATIO_SELECTOR_BLUE = 2 };

// One off-diagonal element of the 3x3 colour correction matrix, by row and column colour.
typedef uint32_t CAM_COLOR_CORRECTION_MATRIX_TYPE;
enum : uint32_t {
    CAM_COLOR_CORRECTION_MATRIX_RG = 0,
    CAM_COLOR_CORRECTION_MATRIX_RB = 1,
    CAM_COLOR_CORRECTION_MATRIX_GR = 2,
    CAM_COLOR_CORRECTION_MATRIX_GB = 3,
    CAM_COLOR_CORRECTION_MATRIX_BR = 4,
    CAM_COLOR_CORRECTION_MATRIX_BG = 5,
};

// 0 the factory set ("Default"), 1 to 15 the user sets.
typedef uint32_t CAM_USER_SET_SELECTOR_TYPE;
enum : uint32_t { CAM_USER_SET_SELECTOR_DEFAULT = 0, CAM_USER_SET_SELECTOR_USER_SET1 = 1 };

typedef uint32_t CAM_FRAME_SYNCHRONIZATION_TYPE;
enum : uint32_t { CAM_FRAME_SYNCHRONIZATION_OFF = 0, CAM_FRAME_SYNCHRONIZATION_BUS = 1 };

// Stream payload and event transfer sizes, streaming state. The event transfer size keeps
// its C++ name (Orvu::GetCamEventTransferSize).
extern "C" {
CAMAPI_EXPORT CAM_API_STATUS GetCamStreamPayloadSize(CAM_HANDLE hCam, uint32_t* puiPayloadSize);
CAMAPI_EXPORT CAM_API_STATUS GetCamStreamEnable(CAM_HANDLE hCam, bool* pbEnable);
}
CAMAPI_EXPORT CAM_API_STATUS GetCamEventTransferSize(CAM_HANDLE hCam, uint32_t* puiTransferSize);


}  // namespace Orvu

#endif
