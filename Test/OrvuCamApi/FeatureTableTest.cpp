// Every feature function through one table: its export, the handle and null-pointer
// statuses, the status before initialisation, and its trace lines.
#include <dlfcn.h>

#include <functional>
#include <string>

#include "FeatureTest.h"

using namespace Orvu;

namespace {

// Before Sys_Initialize no handle is known (camera type 0): a function whose path has no
// branch for that type answers 7, one that goes to the node functions passes on their 1.
enum Uninit : CAM_API_STATUS { kNoBranch = CAM_API_STS_INVALID_CAMERA_HANDLE, kNodes = CAM_API_STS_NOT_INITIALIZED };
// kOutFirst: the pointers are tested before the handle.
enum Pointers { kNoOut, kOut, kOutFirst };

// One row of the table; each of the three tests iterates all rows, so a new feature function needs
// only a row here (and the count below updated).
struct FeatureFunction {
    // The function's text as written in the row, stringized by the macros; it is the symbol looked
    // up by the export test, and unless traceName is set, the name expected in the trace lines.
    const char* name;
    Uninit uninit;
    // kNoOut rows skip both null-pointer checks; kOutFirst rows expect INVALID_PARAMETER even when
    // the handle is 0 as well.
    Pointers pointers;
    // Calls the function; nullOut: with null out-pointers (for setters of texts: a null text).
    std::function<CAM_API_STATUS(CAM_HANDLE, bool nullOut)> call;
    // Only the user-defined name rows set it; TraceName() falls back to name otherwise.
    const char* traceName = nullptr;  // when it traces under another name
};

// Gives a call either the address of a local of the calling lambda or null, so one lambda covers
// both the valid-pointer and the null-pointer call; the local lives until the call returns.
template <class T>
T* P(bool null, T& v)
{
    return null ? nullptr : &v;
}

// T a{} is value-initialised (0, false or 0.0), and pointers is always kOut here.
#define GET(fn, T, u) {#fn, u, kOut, [](CAM_HANDLE h, bool n) { T a{}; return fn(h, P(n, a)); }}
// Both out-pointers go null together, so a function that tests only one of them still answers
// INVALID_PARAMETER.
#define GET2(fn, T, u) {#fn, u, kOut, [](CAM_HANDLE h, bool n) { T a{}, b{}; return fn(h, P(n, a), P(n, b)); }}
// The only getter macro taking its pointer mode as an argument, because GetCamWidthMinMax tests
// its pointers before the handle while the other MinMax functions with three outputs test the
// handle first.
#define GET3(fn, u, p) {#fn, u, p, [](CAM_HANDLE h, bool n) { uint32_t a = 0, b = 0, c = 0; return fn(h, P(n, a), P(n, b), P(n, c)); }}
// The selector is a fixed argument placed before the out-pointer; only the out-pointer goes null.
#define GETSEL(fn, sel, T, u) {#fn, u, kOut, [](CAM_HANDLE h, bool n) { T a{}; return fn(h, sel, P(n, a)); }}
#define GETSEL2(fn, sel, T, u) {#fn, u, kOut, [](CAM_HANDLE h, bool n) { T a{}, b{}; return fn(h, sel, P(n, a), P(n, b)); }}
// The arguments are fixed values and nullOut is ignored, so these rows take only the handle
// checks; the value itself is never reached with handle 0 or before initialisation.
#define SET(fn, u, ...) {#fn, u, kNoOut, [](CAM_HANDLE h, bool) { return fn(h, __VA_ARGS__); }}
#define EXEC(fn, u) {#fn, u, kNoOut, [](CAM_HANDLE h, bool) { return fn(h); }}
// A MinMax getter is just a pair of outputs of one type.
#define MINMAX_U(fn, u) GET2(fn, uint32_t, u)
#define MINMAX_D(fn, u) GET2(fn, double, u)

// The export test checks that the table holds 144 rows, so adding or removing a row means changing
// that count. Rows written with braces leave traceName at nullptr.
const FeatureFunction kFunctions[] = {
    // Transfer sizes
    GET(GetCamStreamPayloadSize, uint32_t, kNoBranch),
    GET(Orvu::GetCamEventTransferSize, uint32_t, kNoBranch),
    GET(GetCamStreamEnable, bool, kNoBranch),
    // Image size, region and format
    GET(GetCamImageFormatSelector, uint32_t, kNoBranch),
    SET(SetCamImageFormatSelector, kNoBranch, 0),
    GET(GetCamSensorWidth, uint32_t, kNoBranch),
    GET(GetCamSensorHeight, uint32_t, kNoBranch),
    GET3(GetCamWidthMinMax, kNoBranch, kOutFirst),
    GET(GetCamWidth, uint32_t, kNoBranch),
    SET(SetCamWidth, kNoBranch, 64),
    GET3(GetCamHeightMinMax, kNoBranch, kOut),
    GET(GetCamHeight, uint32_t, kNoBranch),
    SET(SetCamHeight, kNoBranch, 64),
    GET3(GetCamOffsetXMinMax, kNoBranch, kOut),
    GET(GetCamOffsetX, uint32_t, kNoBranch),
    SET(SetCamOffsetX, kNoBranch, 0),
    GET3(GetCamOffsetYMinMax, kNoBranch, kOut),
    GET(GetCamOffsetY, uint32_t, kNoBranch),
    SET(SetCamOffsetY, kNoBranch, 0),
    {"GetCamRoi", kNoBranch, kOutFirst,
     [](CAM_HANDLE h, bool n) {
         // Four outputs, and like GetCamWidthMinMax the row is kOutFirst: null pointers with
         // handle 0 answer INVALID_PARAMETER.
         uint32_t a = 0, b = 0, c = 0, d = 0;
         return GetCamRoi(h, P(n, a), P(n, b), P(n, c), P(n, d));
     }},
    SET(SetCamRoi, kNoBranch, 64, 64, 0, 0),
    MINMAX_U(GetCamBinningHorizontalMinMax, kNodes),
    GET(GetCamBinningHorizontal, uint32_t, kNodes),
    SET(SetCamBinningHorizontal, kNodes, 1),
    MINMAX_U(GetCamBinningVerticalMinMax, kNodes),
    GET(GetCamBinningVertical, uint32_t, kNodes),
    SET(SetCamBinningVertical, kNodes, 1),
    MINMAX_U(GetCamDecimationHorizontalMinMax, kNodes),
    GET(GetCamDecimationHorizontal, uint32_t, kNodes),
    SET(SetCamDecimationHorizontal, kNodes, 1),
    MINMAX_U(GetCamDecimationVerticalMinMax, kNodes),
    GET(GetCamDecimationVertical, uint32_t, kNodes),
    SET(SetCamDecimationVertical, kNodes, 1),
    GET(GetCamReverseX, bool, kNodes),
    SET(SetCamReverseX, kNodes, false),
    GET(GetCamReverseY, bool, kNodes),
    SET(SetCamReverseY, kNodes, false),
    GET(GetCamPixelFormat, uint32_t, kNodes),
    SET(SetCamPixelFormat, kNoBranch, Mono8),
    GET(GetCamTestPattern, uint32_t, kNoBranch),
    SET(SetCamTestPattern, kNoBranch, 0),
    // Acquisition and trigger
    MINMAX_U(GetCamAcquisitionFrameCountMinMax, kNodes),
    GET(GetCamAcquisitionFrameCount, uint32_t, kNodes),
    SET(SetCamAcquisitionFrameCount, kNodes, 1),
    GET(GetCamAcquisitionFrameRateControl, uint32_t, kNoBranch),
    SET(SetCamAcquisitionFrameRateControl, kNoBranch, 1),
    MINMAX_D(GetCamAcquisitionFrameRateMinMax, kNodes),
    GET(GetCamAcquisitionFrameRate, double, kNodes),
    SET(SetCamAcquisitionFrameRate, kNodes, 10.0),
    GET(GetCamImageBufferMode, uint32_t, kNoBranch),
    SET(SetCamImageBufferMode, kNoBranch, 0),
    GET(GetCamImageBufferFrameCount, uint32_t, kNodes),
    EXEC(ExecuteCamImageBufferRead, kNoBranch),
    GET(GetCamTriggerMode, bool, kNodes),
    SET(SetCamTriggerMode, kNodes, false),
    GET(GetCamTriggerSequence, uint32_t, kNoBranch),
    SET(SetCamTriggerSequence, kNoBranch, 0),
    GET(GetCamTriggerSource, uint32_t, kNoBranch),
    SET(SetCamTriggerSource, kNoBranch, 64),
    MINMAX_U(GetCamTriggerAdditionalParameterMinMax, kNoBranch),
    GET(GetCamTriggerAdditionalParameter, uint32_t, kNoBranch),
    SET(SetCamTriggerAdditionalParameter, kNoBranch, 1),
    MINMAX_D(GetCamTriggerDelayMinMax, kNodes),
    GET(GetCamTriggerDelay, double, kNodes),
    SET(SetCamTriggerDelay, kNodes, 0.0),
    EXEC(ExecuteCamSoftwareTrigger, kNoBranch),
    GET(GetCamTriggerActivation, uint32_t, kNodes),
    SET(SetCamTriggerActivation, kNodes, 1),
    // Exposure, digital I/O and timer
    GET(GetCamExposureTimeControl, uint32_t, kNoBranch),
    SET(SetCamExposureTimeControl, kNoBranch, 1),
    MINMAX_D(GetCamExposureTimeMinMax, kNodes),
    GET(GetCamExposureTime, double, kNodes),
    SET(SetCamExposureTime, kNodes, 1000.0),
    GET(GetCamLineModeAll, uint32_t, kNoBranch),
    GET(GetCamLineInverterAll, uint32_t, kNoBranch),
    SET(SetCamLineInverterAll, kNoBranch, 0),
    GET(GetCamLineStatusAll, uint32_t, kNoBranch),
    GET(GetCamUserOutputValueAll, uint32_t, kNoBranch),
    SET(SetCamUserOutputValueAll, kNoBranch, 0),
    GETSEL(GetCamLineSource, 1, uint32_t, kNodes),
    SET(SetCamLineSource, kNodes, 1, 0),
    MINMAX_D(GetCamTimerDurationMinMax, kNodes),
    GET(GetCamTimerDuration, double, kNodes),
    SET(SetCamTimerDuration, kNodes, 1000.0),
    MINMAX_D(GetCamTimerDelayMinMax, kNodes),
    GET(GetCamTimerDelay, double, kNodes),
    SET(SetCamTimerDelay, kNodes, 0.0),
    GET(GetCamTimerTriggerSource, uint32_t, kNoBranch),
    SET(SetCamTimerTriggerSource, kNoBranch, 0),
    // Gain, colour and lookup table
    MINMAX_D(GetCamGainMinMax, kNodes),
    GET(GetCamGain, double, kNodes),
    SET(SetCamGain, kNodes, 0.0),
    GET(GetCamGainAuto, uint32_t, kNoBranch),
    SET(SetCamGainAuto, kNoBranch, 1),
    MINMAX_D(GetCamBlackLevelMinMax, kNodes),
    GET(GetCamBlackLevel, double, kNodes),
    SET(SetCamBlackLevel, kNodes, 0.0),
    MINMAX_D(GetCamGammaMinMax, kNodes),
    GET(GetCamGamma, double, kNodes),
    SET(SetCamGamma, kNodes, 1.0),
    GETSEL2(GetCamBalanceRatioMinMax, 1, double, kNodes),
    GETSEL(GetCamBalanceRatio, 1, double, kNodes),
    SET(SetCamBalanceRatio, kNodes, 1, 1.0),
    GET(GetCamBalanceWhiteAuto, uint32_t, kNodes),
    SET(SetCamBalanceWhiteAuto, kNoBranch, 1),
    MINMAX_D(GetCamHueMinMax, kNodes),
    GET(GetCamHue, double, kNodes),
    SET(SetCamHue, kNodes, 0.0),
    MINMAX_D(GetCamSaturationMinMax, kNodes),
    GET(GetCamSaturation, double, kNodes),
    SET(SetCamSaturation, kNodes, 1.0),
    MINMAX_U(GetCamSharpnessMinMax, kNodes),
    GET(GetCamSharpness, uint32_t, kNodes),
    SET(SetCamSharpness, kNodes, 0),
    GETSEL2(GetCamColorCorrectionMatrixMinMax, 0, double, kNodes),
    GETSEL(GetCamColorCorrectionMatrix, 0, double, kNodes),
    SET(SetCamColorCorrectionMatrix, kNodes, 0, 0.0),
    GET(GetCamLutEnable, bool, kNodes),
    SET(SetCamLutEnable, kNodes, false),
    GETSEL(GetCamLutValue, 0, uint32_t, kNodes),
    SET(SetCamLutValue, kNodes, 0, 0),
    // User sets and the features only nodes offer
    SET(ExecuteCamUserSetLoad, kNodes, 1),
    SET(ExecuteCamUserSetSave, kNodes, 1),
    SET(ExecuteCamUserSetSaveAndSetDefault, kNodes, 1),
    GET(GetCamFrameSynchronization, uint32_t, kNodes),
    SET(SetCamFrameSynchronization, kNodes, 0),
    GET(GetCamDpcEnable, bool, kNodes),
    SET(SetCamDpcEnable, kNodes, false),
    GET(GetCamDpcNumber, uint32_t, kNodes),
    SET(SetCamDpcNumber, kNodes, 0),
    GETSEL2(GetCamDpcPosition, 0, uint32_t, kNodes),
    SET(SetCamDpcPosition, kNodes, 0, 0, 0),
    GET(GetCamSequentialShutterEnable, bool, kNodes),
    SET(SetCamSequentialShutterEnable, kNodes, false),
    MINMAX_U(GetCamSequentialShutterTerminateAtMinMax, kNodes),
    GET(GetCamSequentialShutterTerminateAt, uint32_t, kNodes),
    SET(SetCamSequentialShutterTerminateAt, kNodes, 1),
    MINMAX_U(GetCamSequentialShutterIndexMinMax, kNodes),
    MINMAX_U(GetCamSequentialShutterEntryMinMax, kNodes),
    GETSEL(GetCamSequentialShutterEntry, 1, uint32_t, kNodes),
    SET(SetCamSequentialShutterEntry, kNodes, 1, 0),
    GET(GetCamTLParamsLocked, uint32_t, kNodes),
    {"GetCamUserDefinedName", kNodes, kOutFirst,
     [](CAM_HANDLE h, bool n) {
         // The text buffer is never null; only the size pointer is nulled, so the null case covers
         // the size argument alone. size starts at 64, the buffer's capacity.
         char name[64];
         uint32_t size = sizeof name;
         return GetCamUserDefinedName(h, name, P(n, size));
     },
     "Cam_GetUserDefinedName"},
    {"SetCamUserDefinedName", kNodes, kOutFirst, [](CAM_HANDLE h, bool n) { return SetCamUserDefinedName(h, n ? nullptr : "cam"); },
     "Cam_SetUserDefinedName"},
};

// traceName wins when set; otherwise a leading "Orvu::" is dropped. rfind with start 0 only
// matches at position 0, a prefix test, and substr(6) skips those six characters:
// "Orvu::GetCamEventTransferSize" gives "GetCamEventTransferSize".
std::string TraceName(const FeatureFunction& f)
{
    if (f.traceName != nullptr)
        return f.traceName;
    const std::string name = f.name;
    return name.rfind("Orvu::", 0) == 0 ? name.substr(6) : name;
}

}  // namespace

TEST(FeatureTable, HoldsTheWholeSetAndEachIsExported)
{
    // The row count doubles as a check that no feature function was left out of the table.
    EXPECT_EQ(std::size(kFunctions), 144u);
    // RTLD_NOLOAD returns a handle only if the library is already loaded into the test process,
    // and null otherwise; it loads nothing. The matching dlclose drops the reference this call
    // adds.
    void* library = dlopen(CAMAPI_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    for (const FeatureFunction& f : kFunctions) {
        const std::string name = f.name;
        // The event transfer size is the one feature function under its C++ name; its 64-bit
        // handle is `unsigned long` (m) in the 64-bit build, `unsigned long long` (y) in the 32-bit one.
        const std::string handle = sizeof(unsigned long) == 8 ? "m" : "y";
        // Every other row is looked up by its plain name, so those functions must be exported
        // unmangled; only the namespaced one needs its mangled symbol, ending in Pj for its
        // unsigned int pointer.
        const std::string symbol =
            name == "Orvu::GetCamEventTransferSize" ? "_ZN4Orvu23GetCamEventTransferSizeE" + handle + "Pj" : name;
        // The symbol is streamed so that a failure names the one missing export.
        EXPECT_NE(dlsym(library, symbol.c_str()), nullptr) << symbol;
    }
    dlclose(library);
}

// An empty subclass, so these tests run under their own suite name with FeatureTest's camera
// helpers.
class FeatureTableOnCamera : public FeatureTest {};

TEST_F(FeatureTableOnCamera, HandleZeroAndNullPointers)
{
    // Sets hCam; the null-pointer checks need a handle the library knows.
    OpenCamera();
    for (const FeatureFunction& f : kFunctions) {
        SCOPED_TRACE(f.name);
        // Every row, including setters and executes, must reject handle 0 before doing anything
        // else.
        EXPECT_EQ(f.call(0, false), CAM_API_STS_INVALID_CAMERA_HANDLE);
        if (f.pointers == kNoOut)
            continue;
        // With a real handle, only the null pointers can be at fault.
        EXPECT_EQ(f.call(hCam, true), CAM_API_STS_INVALID_PARAMETER);
        // With both wrong, the first test the function makes decides the answer: the pointers for
        // kOutFirst rows, the handle for kOut rows.
        EXPECT_EQ(f.call(0, true),
                  f.pointers == kOutFirst ? CAM_API_STS_INVALID_PARAMETER : CAM_API_STS_INVALID_CAMERA_HANDLE);
    }
}

TEST_F(FeatureTableOnCamera, TraceLinesNameEachFunction)
{
    // Starts the library without opening a camera; each call below uses handle 0 anyway.
    Start();
    if (!StartApiLog())
        GTEST_SKIP() << "disk too full for the log";
    // The statuses are ignored here; the previous test already checks them, and this one reads
    // only the log they leave.
    for (const FeatureFunction& f : kFunctions)
        f.call(0, false);
    const std::string log = ApiLog();
    for (const FeatureFunction& f : kFunctions) {
        SCOPED_TRACE(f.name);
        // Handle 0 is printed in hex as 0x0 on each function's ENTER line.
        EXPECT_NE(log.find("ENTER: " + TraceName(f) + ", hCam=0x0"), std::string::npos);
        // A failed call logs its EXIT line at ERROR level with the status's name in parentheses.
        EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: " + TraceName(f) + "(CAM_API_STS_INVALID_CAMERA_HANDLE)"));
    }
}

// Derives from CamApiTest instead of FeatureTest, so no simulator is started and no camera opened.
class FeatureTableUninitialised : public CamApiTest {};

TEST_F(FeatureTableUninitialised, UnknownHandleBeforeInitialisation)
{
    // Nothing is initialised, so the fixture must not terminate at the end.
    terminateAtEnd = false;
    for (const FeatureFunction& f : kFunctions) {
        SCOPED_TRACE(f.name);
        // A nonzero handle is used, so the answer shows how each function behaves without
        // initialisation and not how it treats handle 0. The enum's underlying type is
        // CAM_API_STATUS, so the cast recovers the expected status.
        EXPECT_EQ(f.call(0x1234, false), static_cast<CAM_API_STATUS>(f.uninit));
    }
}
