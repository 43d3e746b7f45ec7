// One-call feature functions of the camera API (GetCam*, SetCam*, ExecuteCam*). Included by
// OrvuCamApi.h; not meant to be included on its own.
//
// Each takes an open camera's handle first and reaches the camera through the feature's IIDC2
// register block (USB3 Vision cameras) or, where a group says so, its GenICam node; none keeps
// state. Out-values are written only on success. Times (exposure, trigger delay, timer
// duration and delay) are in microseconds; other values are in the camera's own units (those
// of its GenICam node). Statuses they share:
// - CAM_API_STS_INVALID_CAMERA_HANDLE: handle 0 or not open (they make no initialised test, so
//   before Sys_Initialize every handle is unknown; the node-based functions answer
//   CAM_API_STS_NOT_INITIALIZED there);
// - CAM_API_STS_INVALID_PARAMETER: a null out-pointer; a value outside the feature's range or off
//   its step; an enumeration value the function does not know;
// - register block (the camera's inquiry word): CAM_API_STS_NOT_IMPLEMENTED when the camera
//   lacks the feature, CAM_API_STS_ACCESS_DENIED when it is not accessible now,
//   CAM_API_STS_NOT_READABLE / CAM_API_STS_NOT_WRITABLE for a read / write it does not allow;
//   CAM_API_STS_NOT_AVAILABLE for an enumeration value or control mode the camera does not offer
//   (CAM_API_STS_UNSUCCESSFUL for a value above 127);
// - node: the statuses of Nd_GetNode (CAM_API_STS_NOT_IMPLEMENTED for a node the camera does not
//   have, CAM_API_STS_NOT_AVAILABLE for a camera opened without GenICam), then by the node's
//   access: not implemented CAM_API_STS_NOT_IMPLEMENTED, not available CAM_API_STS_NOT_AVAILABLE,
//   CAM_API_STS_NOT_READABLE / CAM_API_STS_NOT_WRITABLE; an entry name outside the function's
//   list CAM_API_STS_UNSUCCESSFUL;
// - the register access's own failures (CAM_API_STS_TIMEOUT, CAM_API_STS_CAMERA_NOT_RESPONDING,
//   ...) and the engine's (CAM_API_STS_GENICAM_ERR) pass through.
// Setters marked "not while streaming" answer CAM_API_STS_NOT_WRITABLE and write nothing while
// the camera streams. A setter that fails midway leaves the steps before it written.
#ifndef ORVU_CAM_FEATURE_H
#define ORVU_CAM_FEATURE_H

#include "OrvuCamApi.h"

#ifdef __cplusplus
namespace Orvu {
#endif

// Control mode of a numeric feature (frame rate, exposure, gain, white balance).
typedef uint32_t CAM_CONTROL_MODE_TYPE;
ORVU_ENUM(uint32_t) {
    CAM_CONTROL_MODE_NOSPECIFY = 0,
    CAM_CONTROL_MODE_MANUAL = 1,
    CAM_CONTROL_MODE_AUTO = 2,
    CAM_CONTROL_MODE_AUTOONCE = 3,
};

typedef uint32_t CAM_IMAGE_FORMAT_SELECTOR_TYPE;
ORVU_ENUM(uint32_t) { CAM_IMAGE_FORMAT_SELECTOR_FORMAT0 = 0, CAM_IMAGE_FORMAT_SELECTOR_FORMAT1 = 1,
                  CAM_IMAGE_FORMAT_SELECTOR_FORMAT2 = 2 };

typedef uint32_t CAM_TEST_PATTERN_TYPE;
ORVU_ENUM(uint32_t) {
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
ORVU_ENUM(uint32_t) { CAM_IMAGE_BUFFER_MODE_OFF = 0, CAM_IMAGE_BUFFER_MODE_ON = 1 };

typedef uint32_t CAM_TRIGGER_SEQUENCE_TYPE;
ORVU_ENUM(uint32_t) {
    CAM_TRIGGER_SEQUENCE_0 = 0,  // timed exposure, one frame per trigger
    CAM_TRIGGER_SEQUENCE_1 = 1,  // exposure as long as the trigger signal lasts
    CAM_TRIGGER_SEQUENCE_6 = 6,  // timed exposure, a burst of frames per trigger
};

typedef uint32_t CAM_TRIGGER_SOURCE_TYPE;  // any register value; these two have node entries
ORVU_ENUM(uint32_t) { CAM_TRIGGER_SOURCE_LINE0 = 0, CAM_TRIGGER_SOURCE_SOFTWARE = 64 };

typedef uint32_t CAM_TRIGGER_ACTIVATION_TYPE;
ORVU_ENUM(uint32_t) { CAM_TRIGGER_ACTIVATION_FALLING_EDGE = 0, CAM_TRIGGER_ACTIVATION_RISING_EDGE = 1 };

typedef uint32_t CAM_LINE_SELECTOR_TYPE;
ORVU_ENUM(uint32_t) { CAM_LINE_SELECTOR_LINE0 = 0, CAM_LINE_SELECTOR_LINE1 = 1, CAM_LINE_SELECTOR_LINE2 = 2 };

typedef uint32_t CAM_LINE_SOURCE_TYPE;
ORVU_ENUM(uint32_t) {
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
ORVU_ENUM(uint32_t) {
    CAM_TIMER_TRIGGER_SOURCE_OFF = 0,
    CAM_TIMER_TRIGGER_SOURCE_LINE0_ACTIVE = 32,
    CAM_TIMER_TRIGGER_SOURCE_FRAME_TRIGGER = 104,
    CAM_TIMER_TRIGGER_SOURCE_EXPOSURE_START = 124,
    CAM_TIMER_TRIGGER_SOURCE_EXPOSURE_END = 125,
};

typedef uint32_t CAM_BALANCE_RATIO_SELECTOR_TYPE;
ORVU_ENUM(uint32_t) { CAM_BALANCE_RATIO_SELECTOR_RED = 1, CAM_BALANCE_RATIO_SELECTOR_BLUE = 2 };

// One off-diagonal element of the 3x3 colour correction matrix, by row and column colour.
typedef uint32_t CAM_COLOR_CORRECTION_MATRIX_TYPE;
ORVU_ENUM(uint32_t) {
    CAM_COLOR_CORRECTION_MATRIX_RG = 0,
    CAM_COLOR_CORRECTION_MATRIX_RB = 1,
    CAM_COLOR_CORRECTION_MATRIX_GR = 2,
    CAM_COLOR_CORRECTION_MATRIX_GB = 3,
    CAM_COLOR_CORRECTION_MATRIX_BR = 4,
    CAM_COLOR_CORRECTION_MATRIX_BG = 5,
};

// 0 the factory set ("Default"), 1 to 15 the user sets.
typedef uint32_t CAM_USER_SET_SELECTOR_TYPE;
ORVU_ENUM(uint32_t) { CAM_USER_SET_SELECTOR_DEFAULT = 0, CAM_USER_SET_SELECTOR_USER_SET1 = 1 };

typedef uint32_t CAM_FRAME_SYNCHRONIZATION_TYPE;
ORVU_ENUM(uint32_t) { CAM_FRAME_SYNCHRONIZATION_OFF = 0, CAM_FRAME_SYNCHRONIZATION_BUS = 1 };

// Stream payload and event transfer sizes in bytes, streaming state: each reads the camera's
// register and, when that fails, its node (SIRequiredPayloadSize, MaximumEventTransferLength,
// StreamEnable); when both fail, the register's status. The event transfer size keeps its C++
// name (Orvu::GetCamEventTransferSize).
ORVU_EXTERN_C_BEGIN
CAMAPI_EXPORT CAM_API_STATUS GetCamStreamPayloadSize(CAM_HANDLE hCam, uint32_t* puiPayloadSize);
CAMAPI_EXPORT CAM_API_STATUS GetCamStreamEnable(CAM_HANDLE hCam, bool* pbEnable);
ORVU_EXTERN_C_END
#ifdef __cplusplus
CAMAPI_EXPORT CAM_API_STATUS GetCamEventTransferSize(CAM_HANDLE hCam, uint32_t* puiTransferSize);
#endif

ORVU_EXTERN_C_BEGIN
// ---- Image size, region and format ----
// Sizes and offsets in pixels. The size, offset, binning and decimation setters: not while
// streaming; a size or offset below its minimum, off its increment, or not fitting beside the
// current offset (size) or size (offset) answers CAM_API_STS_INVALID_PARAMETER. Pixel formats
// without a camera equivalent (RGB10, RGB12) answer CAM_API_STS_INVALID_PARAMETER; so do
// selector and test pattern values outside their enumeration. A read that finds a node entry
// the function does not know answers CAM_API_STS_UNSUCCESSFUL.
CAMAPI_EXPORT CAM_API_STATUS GetCamImageFormatSelector(CAM_HANDLE hCam, CAM_IMAGE_FORMAT_SELECTOR_TYPE* peFormat);
CAMAPI_EXPORT CAM_API_STATUS SetCamImageFormatSelector(CAM_HANDLE hCam, CAM_IMAGE_FORMAT_SELECTOR_TYPE eFormat);
CAMAPI_EXPORT CAM_API_STATUS GetCamSensorWidth(CAM_HANDLE hCam, uint32_t* puiSensorWidth);
CAMAPI_EXPORT CAM_API_STATUS GetCamSensorHeight(CAM_HANDLE hCam, uint32_t* puiSensorHeight);
// Maximum: what fits beside the current offset (for the offsets: beside the current size).
CAMAPI_EXPORT CAM_API_STATUS GetCamWidthMinMax(CAM_HANDLE hCam, uint32_t* puiWidthMin, uint32_t* puiWidthMax,
                                               uint32_t* puiWidthInc);
CAMAPI_EXPORT CAM_API_STATUS GetCamWidth(CAM_HANDLE hCam, uint32_t* puiWidth);
CAMAPI_EXPORT CAM_API_STATUS SetCamWidth(CAM_HANDLE hCam, uint32_t uiWidth);
CAMAPI_EXPORT CAM_API_STATUS GetCamHeightMinMax(CAM_HANDLE hCam, uint32_t* puiHeightMin, uint32_t* puiHeightMax,
                                                uint32_t* puiHeightInc);
CAMAPI_EXPORT CAM_API_STATUS GetCamHeight(CAM_HANDLE hCam, uint32_t* puiHeight);
CAMAPI_EXPORT CAM_API_STATUS SetCamHeight(CAM_HANDLE hCam, uint32_t uiHeight);
CAMAPI_EXPORT CAM_API_STATUS GetCamOffsetXMinMax(CAM_HANDLE hCam, uint32_t* puiOffsetXMin, uint32_t* puiOffsetXMax,
                                                 uint32_t* puiOffsetXInc);
CAMAPI_EXPORT CAM_API_STATUS GetCamOffsetX(CAM_HANDLE hCam, uint32_t* puiOffsetX);
CAMAPI_EXPORT CAM_API_STATUS SetCamOffsetX(CAM_HANDLE hCam, uint32_t uiOffsetX);
CAMAPI_EXPORT CAM_API_STATUS GetCamOffsetYMinMax(CAM_HANDLE hCam, uint32_t* puiOffsetYMin, uint32_t* puiOffsetYMax,
                                                 uint32_t* puiOffsetYInc);
CAMAPI_EXPORT CAM_API_STATUS GetCamOffsetY(CAM_HANDLE hCam, uint32_t* puiOffsetY);
CAMAPI_EXPORT CAM_API_STATUS SetCamOffsetY(CAM_HANDLE hCam, uint32_t uiOffsetY);
CAMAPI_EXPORT CAM_API_STATUS GetCamRoi(CAM_HANDLE hCam, uint32_t* puiWidth, uint32_t* puiHeight, uint32_t* puiOffsetX,
                                       uint32_t* puiOffsetY);
// Writes the sizes and offsets in an order in which the region fits at every step; a failed
// step leaves the steps before it written.
CAMAPI_EXPORT CAM_API_STATUS SetCamRoi(CAM_HANDLE hCam, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiOffsetX,
                                       uint32_t uiOffsetY);
CAMAPI_EXPORT CAM_API_STATUS GetCamBinningHorizontalMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamBinningHorizontal(CAM_HANDLE hCam, uint32_t* puiValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamBinningHorizontal(CAM_HANDLE hCam, uint32_t uiValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamBinningVerticalMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamBinningVertical(CAM_HANDLE hCam, uint32_t* puiValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamBinningVertical(CAM_HANDLE hCam, uint32_t uiValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamDecimationHorizontalMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamDecimationHorizontal(CAM_HANDLE hCam, uint32_t* puiValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamDecimationHorizontal(CAM_HANDLE hCam, uint32_t uiValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamDecimationVerticalMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamDecimationVertical(CAM_HANDLE hCam, uint32_t* puiValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamDecimationVertical(CAM_HANDLE hCam, uint32_t uiValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamReverseX(CAM_HANDLE hCam, bool* pbValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamReverseX(CAM_HANDLE hCam, bool bValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamReverseY(CAM_HANDLE hCam, bool* pbValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamReverseY(CAM_HANDLE hCam, bool bValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamPixelFormat(CAM_HANDLE hCam, CAM_PIXEL_FORMAT* pePixelFormat);
CAMAPI_EXPORT CAM_API_STATUS SetCamPixelFormat(CAM_HANDLE hCam, CAM_PIXEL_FORMAT ePixelFormat);
CAMAPI_EXPORT CAM_API_STATUS GetCamTestPattern(CAM_HANDLE hCam, CAM_TEST_PATTERN_TYPE* peTestPattern);
CAMAPI_EXPORT CAM_API_STATUS SetCamTestPattern(CAM_HANDLE hCam, CAM_TEST_PATTERN_TYPE eTestPattern);

// ---- Acquisition and trigger ----
// SetCamAcquisitionFrameCount and SetCamImageBufferMode: not while streaming. The two commands
// (ExecuteCamImageBufferRead, ExecuteCamSoftwareTrigger) answer CAM_API_STS_TIMEOUT when the
// camera does not report them done within about a second. The trigger delay is in
// microseconds. A control mode the camera does not offer answers CAM_API_STS_NOT_AVAILABLE.
CAMAPI_EXPORT CAM_API_STATUS GetCamAcquisitionFrameCountMinMax(CAM_HANDLE hCam, uint32_t* puiAcqFrameCountMin,
                                                               uint32_t* puiAcqFrameCountMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamAcquisitionFrameCount(CAM_HANDLE hCam, uint32_t* puiAcqFrameCount);
CAMAPI_EXPORT CAM_API_STATUS SetCamAcquisitionFrameCount(CAM_HANDLE hCam, uint32_t uiAcqFrameCount);
CAMAPI_EXPORT CAM_API_STATUS GetCamAcquisitionFrameRateControl(CAM_HANDLE hCam,
                                                               CAM_CONTROL_MODE_TYPE* peFrameRateControl);
CAMAPI_EXPORT CAM_API_STATUS SetCamAcquisitionFrameRateControl(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE eFrameRateControl);
CAMAPI_EXPORT CAM_API_STATUS GetCamAcquisitionFrameRateMinMax(CAM_HANDLE hCam, double* pdAcqFrameRateMin,
                                                              double* pdAcqFrameRateMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamAcquisitionFrameRate(CAM_HANDLE hCam, double* pdAcqFrameRate);
CAMAPI_EXPORT CAM_API_STATUS SetCamAcquisitionFrameRate(CAM_HANDLE hCam, double dAcqFrameRate);
CAMAPI_EXPORT CAM_API_STATUS GetCamImageBufferMode(CAM_HANDLE hCam, CAM_IMAGE_BUFFER_MODE_TYPE* peMode);
CAMAPI_EXPORT CAM_API_STATUS SetCamImageBufferMode(CAM_HANDLE hCam, CAM_IMAGE_BUFFER_MODE_TYPE eMode);
CAMAPI_EXPORT CAM_API_STATUS GetCamImageBufferFrameCount(CAM_HANDLE hCam, uint32_t* puiCount);
CAMAPI_EXPORT CAM_API_STATUS ExecuteCamImageBufferRead(CAM_HANDLE hCam);
CAMAPI_EXPORT CAM_API_STATUS GetCamTriggerMode(CAM_HANDLE hCam, bool* pbValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamTriggerMode(CAM_HANDLE hCam, bool bValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamTriggerSequence(CAM_HANDLE hCam, CAM_TRIGGER_SEQUENCE_TYPE* peTriggerSequence);
CAMAPI_EXPORT CAM_API_STATUS SetCamTriggerSequence(CAM_HANDLE hCam, CAM_TRIGGER_SEQUENCE_TYPE eTriggerSequence);
CAMAPI_EXPORT CAM_API_STATUS GetCamTriggerSource(CAM_HANDLE hCam, CAM_TRIGGER_SOURCE_TYPE* peTriggerSource);
CAMAPI_EXPORT CAM_API_STATUS SetCamTriggerSource(CAM_HANDLE hCam, CAM_TRIGGER_SOURCE_TYPE eTriggerSource);
CAMAPI_EXPORT CAM_API_STATUS GetCamTriggerAdditionalParameterMinMax(CAM_HANDLE hCam, uint32_t* puiAdditionalParameterMin,
                                                                    uint32_t* puiAdditionalParameterMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamTriggerAdditionalParameter(CAM_HANDLE hCam, uint32_t* puiAdditionalParameter);
CAMAPI_EXPORT CAM_API_STATUS SetCamTriggerAdditionalParameter(CAM_HANDLE hCam, uint32_t uiAdditionalParameter);
CAMAPI_EXPORT CAM_API_STATUS GetCamTriggerDelayMinMax(CAM_HANDLE hCam, double* pdDealyUsMin, double* pdDealyUsMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamTriggerDelay(CAM_HANDLE hCam, double* pdDealyUs);
CAMAPI_EXPORT CAM_API_STATUS SetCamTriggerDelay(CAM_HANDLE hCam, double dDealyUs);
CAMAPI_EXPORT CAM_API_STATUS ExecuteCamSoftwareTrigger(CAM_HANDLE hCam);
CAMAPI_EXPORT CAM_API_STATUS GetCamTriggerActivation(CAM_HANDLE hCam, CAM_TRIGGER_ACTIVATION_TYPE* peTriggerActivation);
CAMAPI_EXPORT CAM_API_STATUS SetCamTriggerActivation(CAM_HANDLE hCam, CAM_TRIGGER_ACTIVATION_TYPE eTriggerActivation);

// ---- Exposure, digital I/O and timer ----
// Exposure time, timer duration and timer delay in microseconds. eLineSelector names the line
// (CAM_LINE_SELECTOR_*); a selector-then-value pair runs under the camera's node map lock, so
// that no other thread's selector comes between.
CAMAPI_EXPORT CAM_API_STATUS GetCamExposureTimeControl(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE* peExpControl);
CAMAPI_EXPORT CAM_API_STATUS SetCamExposureTimeControl(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE eExpControl);
CAMAPI_EXPORT CAM_API_STATUS GetCamExposureTimeMinMax(CAM_HANDLE hCam, double* pdExpTimeMin, double* pdExpTimeMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamExposureTime(CAM_HANDLE hCam, double* pdExpTimeUs);
CAMAPI_EXPORT CAM_API_STATUS SetCamExposureTime(CAM_HANDLE hCam, double dExpTimeUs);
// Bit n of the line values is line n.
CAMAPI_EXPORT CAM_API_STATUS GetCamLineModeAll(CAM_HANDLE hCam, uint32_t* puiValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamLineInverterAll(CAM_HANDLE hCam, uint32_t* puiValue);
// Bits of lines the camera does not list are dropped.
CAMAPI_EXPORT CAM_API_STATUS SetCamLineInverterAll(CAM_HANDLE hCam, uint32_t uiValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamLineStatusAll(CAM_HANDLE hCam, uint32_t* puiValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamUserOutputValueAll(CAM_HANDLE hCam, uint32_t* puiValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamUserOutputValueAll(CAM_HANDLE hCam, uint32_t uiValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamLineSource(CAM_HANDLE hCam, CAM_LINE_SELECTOR_TYPE eLineSelector,
                                              CAM_LINE_SOURCE_TYPE* peLineSource);
CAMAPI_EXPORT CAM_API_STATUS SetCamLineSource(CAM_HANDLE hCam, CAM_LINE_SELECTOR_TYPE eLineSelector,
                                              CAM_LINE_SOURCE_TYPE eLineSource);
CAMAPI_EXPORT CAM_API_STATUS GetCamTimerDurationMinMax(CAM_HANDLE hCam, double* pdTimerDurationMin,
                                                       double* pdTimerDurationMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamTimerDuration(CAM_HANDLE hCam, double* pdTimerDuration);
CAMAPI_EXPORT CAM_API_STATUS SetCamTimerDuration(CAM_HANDLE hCam, double dTimerDuration);
CAMAPI_EXPORT CAM_API_STATUS GetCamTimerDelayMinMax(CAM_HANDLE hCam, double* pdTimerDelayMin, double* pdTimerDelayMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamTimerDelay(CAM_HANDLE hCam, double* pdTimerDelay);
CAMAPI_EXPORT CAM_API_STATUS SetCamTimerDelay(CAM_HANDLE hCam, double dTimerDelay);
CAMAPI_EXPORT CAM_API_STATUS GetCamTimerTriggerSource(CAM_HANDLE hCam, CAM_TIMER_TRIGGER_SOURCE_TYPE* peTimerTriggerSource);
CAMAPI_EXPORT CAM_API_STATUS SetCamTimerTriggerSource(CAM_HANDLE hCam, CAM_TIMER_TRIGGER_SOURCE_TYPE eTimerTriggerSource);

// ---- Gain, colour and lookup table ----
// eSelector and eType outside their enumerations answer CAM_API_STS_INVALID_PARAMETER without
// touching the camera. The lookup table functions use the nodes only (LUTEnable, LUTIndex,
// LUTValue or LUTEntry); an index outside LUTIndex's range answers
// CAM_API_STS_INVALID_PARAMETER, and the index-then-value pair runs under the camera's node map
// lock.
CAMAPI_EXPORT CAM_API_STATUS GetCamGainMinMax(CAM_HANDLE hCam, double* pdGainMin, double* pdGainMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamGain(CAM_HANDLE hCam, double* pdGain);
CAMAPI_EXPORT CAM_API_STATUS SetCamGain(CAM_HANDLE hCam, double dGain);
CAMAPI_EXPORT CAM_API_STATUS GetCamGainAuto(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE* peGainAuto);
CAMAPI_EXPORT CAM_API_STATUS SetCamGainAuto(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE eGainAuto);
CAMAPI_EXPORT CAM_API_STATUS GetCamBlackLevelMinMax(CAM_HANDLE hCam, double* pdBlackLevelMin, double* pdBlackLevelMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamBlackLevel(CAM_HANDLE hCam, double* pdBlackLevel);
CAMAPI_EXPORT CAM_API_STATUS SetCamBlackLevel(CAM_HANDLE hCam, double dBlackLevel);
CAMAPI_EXPORT CAM_API_STATUS GetCamGammaMinMax(CAM_HANDLE hCam, double* pdGammaMin, double* pdGammaMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamGamma(CAM_HANDLE hCam, double* pdGamma);
CAMAPI_EXPORT CAM_API_STATUS SetCamGamma(CAM_HANDLE hCam, double dGamma);
CAMAPI_EXPORT CAM_API_STATUS GetCamBalanceRatioMinMax(CAM_HANDLE hCam, CAM_BALANCE_RATIO_SELECTOR_TYPE eSelector,
                                                      double* pdBalanceRatioMin, double* pdBalanceRatioMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamBalanceRatio(CAM_HANDLE hCam, CAM_BALANCE_RATIO_SELECTOR_TYPE eSelector,
                                                double* pdBalanceRatio);
CAMAPI_EXPORT CAM_API_STATUS SetCamBalanceRatio(CAM_HANDLE hCam, CAM_BALANCE_RATIO_SELECTOR_TYPE eSelector,
                                                double dBalanceRatio);
CAMAPI_EXPORT CAM_API_STATUS GetCamBalanceWhiteAuto(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE* peBalanceWhiteAuto);
CAMAPI_EXPORT CAM_API_STATUS SetCamBalanceWhiteAuto(CAM_HANDLE hCam, CAM_CONTROL_MODE_TYPE eBalanceWhiteAuto);
CAMAPI_EXPORT CAM_API_STATUS GetCamHueMinMax(CAM_HANDLE hCam, double* pdHueMin, double* pdHueMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamHue(CAM_HANDLE hCam, double* pdHue);
CAMAPI_EXPORT CAM_API_STATUS SetCamHue(CAM_HANDLE hCam, double dHue);
CAMAPI_EXPORT CAM_API_STATUS GetCamSaturationMinMax(CAM_HANDLE hCam, double* pdSaturationMin, double* pdSaturationMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamSaturation(CAM_HANDLE hCam, double* pdSaturation);
CAMAPI_EXPORT CAM_API_STATUS SetCamSaturation(CAM_HANDLE hCam, double dSaturation);
CAMAPI_EXPORT CAM_API_STATUS GetCamSharpnessMinMax(CAM_HANDLE hCam, uint32_t* puiSharpnessMin, uint32_t* puiSharpnessMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamSharpness(CAM_HANDLE hCam, uint32_t* puiSharpness);
CAMAPI_EXPORT CAM_API_STATUS SetCamSharpness(CAM_HANDLE hCam, uint32_t uiSharpness);
CAMAPI_EXPORT CAM_API_STATUS GetCamColorCorrectionMatrixMinMax(CAM_HANDLE hCam, CAM_COLOR_CORRECTION_MATRIX_TYPE eType,
                                                               double* pdMatrixMin, double* pdMatrixMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamColorCorrectionMatrix(CAM_HANDLE hCam, CAM_COLOR_CORRECTION_MATRIX_TYPE eType,
                                                         double* pdMatrix);
CAMAPI_EXPORT CAM_API_STATUS SetCamColorCorrectionMatrix(CAM_HANDLE hCam, CAM_COLOR_CORRECTION_MATRIX_TYPE eType,
                                                         double dMatrix);
CAMAPI_EXPORT CAM_API_STATUS GetCamLutEnable(CAM_HANDLE hCam, bool* pbEnable);
CAMAPI_EXPORT CAM_API_STATUS SetCamLutEnable(CAM_HANDLE hCam, bool bEnable);
CAMAPI_EXPORT CAM_API_STATUS GetCamLutValue(CAM_HANDLE hCam, int32_t uiLutIndex, uint32_t* puiLutValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamLutValue(CAM_HANDLE hCam, int32_t uiLutIndex, uint32_t uiLutValue);

// ---- User sets, frame synchronization, defect pixels, sequential shutter, others ----
// These use the camera's GenICam nodes only. An index (DPC entry, sequential shutter entry)
// outside its index node's range answers CAM_API_STS_INVALID_PARAMETER; the index-then-value
// pair runs under the camera's node map lock.
// A command that the camera never reports done answers CAM_API_STS_TIMEOUT. A user set
// operation holds the camera's node map lock until the camera reports it done (up to 2 s for
// a load, 5 s for a save), so that no other thread's selector comes between its steps: node
// calls of other threads and the delivery of that camera's events wait meanwhile.
CAMAPI_EXPORT CAM_API_STATUS ExecuteCamUserSetLoad(CAM_HANDLE hCam, CAM_USER_SET_SELECTOR_TYPE eSelector);
CAMAPI_EXPORT CAM_API_STATUS ExecuteCamUserSetSave(CAM_HANDLE hCam, CAM_USER_SET_SELECTOR_TYPE eSelector);
CAMAPI_EXPORT CAM_API_STATUS ExecuteCamUserSetSaveAndSetDefault(CAM_HANDLE hCam, CAM_USER_SET_SELECTOR_TYPE eSelector);
CAMAPI_EXPORT CAM_API_STATUS GetCamFrameSynchronization(CAM_HANDLE hCam, CAM_FRAME_SYNCHRONIZATION_TYPE* peSync);
CAMAPI_EXPORT CAM_API_STATUS SetCamFrameSynchronization(CAM_HANDLE hCam, CAM_FRAME_SYNCHRONIZATION_TYPE eSync);
CAMAPI_EXPORT CAM_API_STATUS GetCamDpcEnable(CAM_HANDLE hCam, bool* pbEnable);
CAMAPI_EXPORT CAM_API_STATUS SetCamDpcEnable(CAM_HANDLE hCam, bool bEnable);
CAMAPI_EXPORT CAM_API_STATUS GetCamDpcNumber(CAM_HANDLE hCam, uint32_t* puiNumber);
CAMAPI_EXPORT CAM_API_STATUS SetCamDpcNumber(CAM_HANDLE hCam, int32_t uiNumber);
CAMAPI_EXPORT CAM_API_STATUS GetCamDpcPosition(CAM_HANDLE hCam, int32_t uiDpcIndex, uint32_t* puiEntryX,
                                               uint32_t* puiEntryY);
CAMAPI_EXPORT CAM_API_STATUS SetCamDpcPosition(CAM_HANDLE hCam, int32_t uiDpcIndex, uint32_t uiEntryX, uint32_t uiEntryY);
CAMAPI_EXPORT CAM_API_STATUS GetCamSequentialShutterEnable(CAM_HANDLE hCam, bool* pbEnable);
CAMAPI_EXPORT CAM_API_STATUS SetCamSequentialShutterEnable(CAM_HANDLE hCam, bool bEnable);
CAMAPI_EXPORT CAM_API_STATUS GetCamSequentialShutterTerminateAtMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamSequentialShutterTerminateAt(CAM_HANDLE hCam, uint32_t* puiValue);
CAMAPI_EXPORT CAM_API_STATUS SetCamSequentialShutterTerminateAt(CAM_HANDLE hCam, int32_t uiValue);
CAMAPI_EXPORT CAM_API_STATUS GetCamSequentialShutterIndexMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamSequentialShutterEntryMinMax(CAM_HANDLE hCam, uint32_t* puiMin, uint32_t* puiMax);
CAMAPI_EXPORT CAM_API_STATUS GetCamSequentialShutterEntry(CAM_HANDLE hCam, int32_t uiIndex, uint32_t* puiEntry);
CAMAPI_EXPORT CAM_API_STATUS SetCamSequentialShutterEntry(CAM_HANDLE hCam, int32_t uiIndex, uint32_t uiEntry);
CAMAPI_EXPORT CAM_API_STATUS GetCamTLParamsLocked(CAM_HANDLE hCam, uint32_t* puiValue);
// The camera's user-defined name. pszName NULL puts the size needed (length plus terminator) into
// *puiSize; a smaller *puiSize answers CAM_API_STS_BUFFER_TOO_SMALL. Names are at most 63
// characters (a longer one to set: CAM_API_STS_INVALID_PARAMETER). Unlike the other feature functions these two answer CAM_API_STS_NOT_INITIALIZED
// before Sys_Initialize, and a CAM_API_STS_GENICAM_ERR keeps its text for
// Misc_GetLastGenICamError.
CAMAPI_EXPORT CAM_API_STATUS GetCamUserDefinedName(CAM_HANDLE hCam, char* pszName, uint32_t* puiSize);
CAMAPI_EXPORT CAM_API_STATUS SetCamUserDefinedName(CAM_HANDLE hCam, const char* pszName);
ORVU_EXTERN_C_END


#ifdef __cplusplus
}  // namespace Orvu
#endif

#endif
