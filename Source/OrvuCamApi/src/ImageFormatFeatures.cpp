// Image geometry and format: sensor size, width, height and offsets with their limits, the
// region in one call, binning and decimation, reversal, image format selector, pixel format
// and test pattern.
#include <cstring>

#include "FeatureShapes.h"

namespace Orvu {

namespace {

// Values 0 to 2 of the format selector, each paired with the entry name it has on the
// ImageFormatSelector node; the selector's own feature block sits at 0x202020.
constexpr GenEntry kFormatSelectorEntries[] = {{0, "Format0"}, {1, "Format1"}, {2, "Format2"}};
const EnumFeature kImageFormatSelector{0x202020, "ImageFormatSelector", kFormatSelectorEntries};

const IntFeature kBinningHorizontal{0x21F140, "BinningHorizontal", false, true};
const IntFeature kBinningVertical{0x21F160, "BinningVertical", false, true};
const IntFeature kDecimationHorizontal{0x21F180, "DecimationHorizontal", false, true};
const IntFeature kDecimationVertical{0x21F1A0, "DecimationVertical", false, true};

// ---- Image-size block: 17 quadlets of limits, steps and the current region ----------------

constexpr uint32_t kImageSizeBlock = 0x202060;
// Quadlet 0 is the inquiry word that ReadImageSizeBlock checks; quadlets 3 to 16 hold the minimum,
// increment, maximum and current value of each size and offset, as indexed by the ImageSizeField
// constants below.
constexpr uint32_t kImageSizeQuadlets = 17;

// One value of the image-size block, by its quadlet numbers; `other` is the value that
// shares the maximum with it (the offset of a size, the size of an offset).
struct ImageSizeField {
    // The GenICam node used when the camera takes the node path instead of the block.
    const char* node;
    // Quadlet indexes into the image-size block, not addresses; QuadletAddress turns one into a
    // register address.
    unsigned min, inc, max, other, current;
};
// Width's current value is quadlet 14, at 0x202060 + 4 x 14 = 0x202098, the address GetCamWidth
// reads; its maximum, quadlet 7 at 0x20207C, is what GetCamSensorWidth reads.
const ImageSizeField kWidth{"Width", 5, 6, 7, 13, 14};
const ImageSizeField kHeight{"Height", 10, 11, 12, 15, 16};
// An offset shares its size's maximum (OffsetX and Width both use quadlet 7), and its `other` is
// the size's current value, so each pair is checked against the same bound from either side.
const ImageSizeField kOffsetX{"OffsetX", 3, 4, 7, 14, 13};
const ImageSizeField kOffsetY{"OffsetY", 8, 9, 12, 16, 15};

// For example, quadlet 13 (OffsetX's current value) gives 0x202060 + 52 = 0x202094.
uint32_t QuadletAddress(unsigned quadlet)
{
    return kImageSizeBlock + 4 * quadlet;
}

// All 17 quadlets are read in one call, so limits and current values come from the same read;
// write access checks readable first, then writable.
CAM_API_STATUS ReadImageSizeBlock(CAM_HANDLE hCam, uint32_t (&q)[kImageSizeQuadlets], IidcAccess access)
{
    // Starts zeroed and is copied out even when a check fails, so ImageSizeLimits can build its
    // values from q before its status is looked at.
    uint32_t block[kImageSizeQuadlets] = {};
    CAM_API_STATUS status = Cam_ReadReg(hCam, kImageSizeBlock, kImageSizeQuadlets, block);
    if (status == CAM_API_STS_SUCCESS)
        status = CheckInquiry(block[0], IidcAccess::Read);
    if (status == CAM_API_STS_SUCCESS && access == IidcAccess::Write)
        status = CheckInquiry(block[0], IidcAccess::Write);
    std::memcpy(q, block, sizeof block);
    return status;
}

// Minimum, what fits beside the other value (0 when the other already leaves no room), and
// the increment.
CAM_API_STATUS ImageSizeLimits(const FeatureCam& cam, const ImageSizeField& f, std::array<uint32_t, 3>& v)
{
    // The block side reports the maximum as room left beside the other value; the node side
    // reports what the node gives.
    return Route(
        FeaturePath::BlockOrNode, cam,
        [&]() -> CAM_API_STATUS {
            uint32_t q[kImageSizeQuadlets];
            const CAM_API_STATUS status = ReadImageSizeBlock(cam.h, q, IidcAccess::Read);
            // Example: width maximum 1920 with OffsetX at 100 gives a width maximum of 1820; an
            // OffsetX of 1920 or more gives 0 instead of wrapping below zero.
            v = {q[f.min], q[f.max] > q[f.other] ? q[f.max] - q[f.other] : 0, q[f.inc]};
            return status;
        },
        [&]() -> CAM_API_STATUS {
            int32_t lo = 0, hi = 0, inc = 0;
            const CAM_API_STATUS status = GetGenIntMinMaxInc(cam.h, f.node, lo, hi, inc);
            // Node values are cast to unsigned as they stand, so a negative node limit reaches the
            // caller as a large unsigned number.
            v = {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi), static_cast<uint32_t>(inc)};
            return status;
        });
}

// Checks run in order: handle 0, inquiry bits, the CameraStreams test on a USB3 Vision camera,
// range, a zero increment, then the step; only the one current-value quadlet is written.
CAM_API_STATUS WriteImageSizeIIDCReg(CAM_HANDLE hCam, const ImageSizeField& f, uint32_t value)
{
    if (hCam == 0)
        return CAM_API_STS_INVALID_CAMERA_HANDLE;
    uint32_t q[kImageSizeQuadlets];
    const CAM_API_STATUS status = ReadImageSizeBlock(hCam, q, IidcAccess::Write);
    if (status != CAM_API_STS_SUCCESS)
        return status;
    if (CameraStreams({hCam, CAM_TYPE_U3V}))
        return CAM_API_STS_NOT_WRITABLE;
    // The sum is taken in 64 bits so a value near 2^32 cannot wrap past the check. Example:
    // maximum 1920, OffsetX 100, width 1824 gives 1924, which is refused.
    if (value < q[f.min] || uint64_t{value} + q[f.other] > q[f.max])
        return CAM_API_STS_INVALID_PARAMETER;
    // A zero increment is treated as a fixed value and refused as not writable, which also keeps
    // the modulo below from dividing by zero.
    if (q[f.inc] == 0)
        return CAM_API_STS_NOT_WRITABLE;
    // Example: minimum 16, increment 8, value 100 gives (100 - 16) % 8 = 4, so the value is off
    // the step and refused.
    if ((value - q[f.min]) % q[f.inc] != 0)
        return CAM_API_STS_INVALID_PARAMETER;
    return WriteQuadlet(hCam, QuadletAddress(f.current), value);
}

// The address is one of the current-value or maximum quadlets named by the public getters.
CAM_API_STATUS ImageSizeGet(const FeatureCam& cam, uint32_t address, const char* node, uint32_t& value)
{
    // The current value quadlet alone, without the inquiry checks.
    return Route(
        FeaturePath::RegisterThenNode, cam, [&] { return ReadQuadlet(cam.h, address, value); },
        [&] { return NodeIntGet(cam, node, value); });
}

// Block writes go through WriteImageSizeIIDCReg's checks; the node side passes the value to
// SetGenIntValue as a signed 32-bit integer.
CAM_API_STATUS ImageSizeSet(const FeatureCam& cam, const ImageSizeField& f, uint32_t value)
{
    return Route(
        FeaturePath::BlockOrNode, cam, [&] { return WriteImageSizeIIDCReg(cam.h, f, value); },
        [&] { return SetGenIntValue(cam.h, f.node, static_cast<int32_t>(value)); });
}

// ---- Reversal: Boolean block, Boolean node or an Off/On enumeration node ---------------------

CAM_API_STATUS ReverseGet(const FeatureCam& cam, uint32_t block, const char* node, bool& value)
{
    // Values of the enumeration form: Off reads as false, On as true.
    static const GenEntry kOffOn[] = {{0, "Off"}, {1, "On"}};
    return Route(
        FeaturePath::BlockElseNode, cam, [&] { return ReadBoolValueUseIIDCReg(cam.h, block, value); },
        [&]() -> CAM_API_STATUS {
            // Only an INVALID_NODE_HANDLE answer sends the read on to the enumeration form;
            // success or any other failure of the Boolean node is returned as it is.
            CAM_API_STATUS status = GetGenBoolValue(cam.h, node, value);
            if (status != CAM_API_STS_INVALID_NODE_HANDLE)
                return status;
            uint32_t entry = 0;
            status = GetGenEnumValue(cam.h, node, kOffOn, entry);
            // Any entry other than 0 reads as true.
            value = entry != 0;
            return status;
        });
}

CAM_API_STATUS ReverseSet(const FeatureCam& cam, uint32_t block, const char* node, bool value)
{
    return Route(
        FeaturePath::BlockElseNode, cam, [&] { return WriteBoolValueUseIIDCReg(cam.h, block, value); },
        [&]() -> CAM_API_STATUS {
            // Mirrors ReverseGet: the Off/On enumeration is written only when the Boolean write
            // answers INVALID_NODE_HANDLE.
            const CAM_API_STATUS status = SetGenBoolValue(cam.h, node, value);
            if (status != CAM_API_STS_INVALID_NODE_HANDLE)
                return status;
            return SetGenEnumStrValue(cam.h, node, value ? "On" : "Off");
        });
}

// ---- Pixel format: IIDC2 coding and size pair, or GenICam entries ---------------------------

constexpr uint32_t kPixelCodingBlock = 0x2020C0;
// Block of the pixel size half of the register pair; the coding block is written first and this
// one last.
constexpr uint32_t kPixelSizeBlock = 0x2020E0;
// Marks a format with no register pair: such rows are reached through nodes only and are never
// matched by a register read.
constexpr uint32_t kNoCoding = 0xFFFFFFFF;

// One supported format with every name it may have; the second slot of each pair is an alternative
// name, and an empty formatRead name is skipped when matching.
struct PixelFormatRow {
    CAM_PIXEL_FORMAT code;
    // RGB8 reads back from coding 0x20 or 0x22 with size 24, but is always written as 0x20; the
    // Mono rows all share coding 0 and differ only by size.
    uint32_t coding, codingAlso, size;  // register pair (read: coding or codingAlso); kNoCoding: none
    const char* formatRead[2];          // PixelFormat entries read as this format
    const char* formatWrite[2];         // PixelFormat entries tried when writing
    const char* codingWrite[2];         // PixelCoding entries tried when writing
    const char* sizeEntry;              // PixelSize entry
};

// clang-format off
const PixelFormatRow kPixelFormats[] = {
    {Mono8, 0x00, 0x00, 8, {"Mono8", ""}, {"Mono8", ""}, {"Mono", ""}, "Bpp8"},
    {Mono10, 0x00, 0x00, 10, {"Mono10", ""}, {"Mono10", ""}, {"Mono", ""}, "Bpp10"},
    {Mono12, 0x00, 0x00, 12, {"Mono12", ""}, {"Mono12", ""}, {"Mono", ""}, "Bpp12"},
    {Mono16, 0x00, 0x00, 16, {"Mono16", ""}, {"Mono16", ""}, {"Mono", ""}, "Bpp16"},
    {BayerGR8, 0x60, 0x60, 8, {"BayerGR8", ""}, {"BayerGR8", ""}, {"BayerGR", ""}, "Bpp8"},
    {BayerRG8, 0x63, 0x63, 8, {"BayerRG8", ""}, {"BayerRG8", ""}, {"BayerRG", ""}, "Bpp8"},
    {BayerGB8, 0x66, 0x66, 8, {"BayerGB8", ""}, {"BayerGB8", ""}, {"BayerGB", ""}, "Bpp8"},
    {BayerBG8, 0x69, 0x69, 8, {"BayerBG8", ""}, {"BayerBG8", ""}, {"BayerBG", ""}, "Bpp8"},
    {BayerGR10, 0x60, 0x60, 10, {"BayerGR10", ""}, {"BayerGR10", ""}, {"BayerGR", ""}, "Bpp10"},
    {BayerRG10, 0x63, 0x63, 10, {"BayerRG10", ""}, {"BayerRG10", ""}, {"BayerRG", ""}, "Bpp10"},
    {BayerGB10, 0x66, 0x66, 10, {"BayerGB10", ""}, {"BayerGB10", ""}, {"BayerGB", ""}, "Bpp10"},
    {BayerBG10, 0x69, 0x69, 10, {"BayerBG10", ""}, {"BayerBG10", ""}, {"BayerBG", ""}, "Bpp10"},
    {BayerGR12, 0x60, 0x60, 12, {"BayerGR12", ""}, {"BayerGR12", ""}, {"BayerGR", ""}, "Bpp12"},
    {BayerRG12, 0x63, 0x63, 12, {"BayerRG12", ""}, {"BayerRG12", ""}, {"BayerRG", ""}, "Bpp12"},
    {BayerGB12, 0x66, 0x66, 12, {"BayerGB12", ""}, {"BayerGB12", ""}, {"BayerGB", ""}, "Bpp12"},
    {BayerBG12, 0x69, 0x69, 12, {"BayerBG12", ""}, {"BayerBG12", ""}, {"BayerBG", ""}, "Bpp12"},
    {RGB8, 0x20, 0x22, 24, {"RGB8", "RGB8Packed"}, {"RGB8", "RGB8Packed"}, {"RGB8", "RGB"}, "Bpp24"},
    {BGR8, 0x2A, 0x2A, 24, {"BGR8", "BGR8Packed"}, {"BGR8", "BGR8Packed"}, {"BGR8", "BGR8Packed"}, "Bpp24"},
    {BGR10, kNoCoding, kNoCoding, 0, {"BGR10", ""}, {"BGR10", "BGR10Packed"}, {"BGR10", "BGR10Packed"}, "Bpp48"},
    {BGR12, kNoCoding, kNoCoding, 0, {"BGR12", ""}, {"BGR12", "BGR12Packed"}, {"BGR12", "BGR12Packed"}, "Bpp48"},
    {YUV411_8_UYYVYY, 0x42, 0x42, 12, {"YUV411Packed", "YUV411_8_UYYVYY"}, {"YUV411Packed", "YUV411_8_UYYVYY"},
     {"YUV411Packed", "YUV411_8_UYYVYY"}, "Bpp12"},
    {YUV422_8_UYVY, 0x4A, 0x4A, 16, {"YUV422Packed", "YUV422_8_UYVY"}, {"YUV422Packed", "YUV422_8_UYVY"},
     {"YUV422Packed", "YUV422_8_UYVY"}, "Bpp16"},
    {YUV8_UYV, kNoCoding, kNoCoding, 0, {"YUV444Packed", "YUV8_UYV"}, {"YUV444Packed", "YUV8_UYV"},
     {"YUV444Packed", "YUV8_UYV"}, "Bpp24"},
};
// clang-format on

const PixelFormatRow* RowOfCode(CAM_PIXEL_FORMAT code)
{
    // Linear search by public code; nullptr for a code the table lacks.
    for (const PixelFormatRow& row : kPixelFormats)
        if (row.code == code)
            return &row;
    return nullptr;
}

// On a USB3 Vision camera the coding and size blocks are tried first; any other type, a failed
// read or a pair no row matches falls through to the PixelFormat node.
CAM_API_STATUS PixelFormatGet(const FeatureCam& cam, CAM_PIXEL_FORMAT& format)
{
    CAM_API_STATUS reg = CAM_API_STS_SUCCESS;
    if (cam.type == CAM_TYPE_U3V) {
        uint32_t coding = 0, size = 0;
        reg = ReadEnumValueUseIIDCReg(cam.h, kPixelCodingBlock, coding);
        if (reg == CAM_API_STS_SUCCESS)
            reg = ReadEnumValueUseIIDCReg(cam.h, kPixelSizeBlock, size);
        if (reg == CAM_API_STS_SUCCESS) {
            for (const PixelFormatRow& row : kPixelFormats) {
                // Example: coding 0x63 with size 10 matches BayerRG10. The kNoCoding test keeps a
                // camera reporting coding 0xFFFFFFFF and size 0 from matching the BGR10 row.
                if ((row.coding == coding || row.codingAlso == coding) && row.size == size && row.coding != kNoCoding) {
                    format = row.code;
                    return CAM_API_STS_SUCCESS;
                }
            }
        }
    }
    // The node's current entry name, compared below with each row's formatRead names.
    char entry[kGenEntryNameSize];
    const CAM_API_STATUS node = GetGenEnumStrValue(cam.h, "PixelFormat", entry);
    if (node != CAM_API_STS_SUCCESS) {
        // Neither side gave a format: the registers' failure when they failed, else the node's.
        return reg != CAM_API_STS_SUCCESS ? reg : node;
    }
    for (const PixelFormatRow& row : kPixelFormats) {
        for (const char* name : row.formatRead) {
            if (name[0] != '\0' && std::strcmp(name, entry) == 0) {
                format = row.code;
                return CAM_API_STS_SUCCESS;
            }
        }
    }
    // The node answered with an entry that no row reads as this interface's format.
    return CAM_API_STS_UNSUCCESSFUL;
}

// USB3 Vision cameras try the register pair first and fall back to nodes; GigE Vision cameras go
// straight to nodes; any other type is refused.
CAM_API_STATUS PixelFormatSet(const FeatureCam& cam, CAM_PIXEL_FORMAT format)
{
    if (cam.type != CAM_TYPE_U3V && cam.type != CAM_TYPE_GEV)
        return CAM_API_STS_INVALID_CAMERA_HANDLE;
    const PixelFormatRow* row = RowOfCode(format);
    const bool u3v = cam.type == CAM_TYPE_U3V;
    CAM_API_STATUS preset = CAM_API_STS_INVALID_PARAMETER;
    // A failed size write leaves the coding already written; the node path is tried next either
    // way.
    if (u3v && row != nullptr && row->coding != kNoCoding) {
        preset = WriteEnumValueUseIIDCReg(cam.h, kPixelCodingBlock, row->coding);
        if (preset == CAM_API_STS_SUCCESS)
            preset = WriteEnumValueUseIIDCReg(cam.h, kPixelSizeBlock, row->size);
        if (preset == CAM_API_STS_SUCCESS)
            return preset;
    }
    // Checked only after the register path, which needs a row as well.
    if (row == nullptr)
        return CAM_API_STS_INVALID_PARAMETER;
    // Every PixelFormat name is tried in order and the first success returns; failures of this
    // loop are not reported.
    for (const char* name : row->formatWrite)
        if (SetGenEnumStrValue(cam.h, "PixelFormat", name) == CAM_API_STS_SUCCESS)
            return CAM_API_STS_SUCCESS;
    // The second PixelCoding name is tried only when the first fails, and PixelSize is written
    // only after a coding write succeeded.
    CAM_API_STATUS status = SetGenEnumStrValue(cam.h, "PixelCoding", row->codingWrite[0]);
    if (status != CAM_API_STS_SUCCESS)
        status = SetGenEnumStrValue(cam.h, "PixelCoding", row->codingWrite[1]);
    if (status == CAM_API_STS_SUCCESS)
        status = SetGenEnumStrValue(cam.h, "PixelSize", row->sizeEntry);
    // When the node path fails, a USB3 Vision camera reports the register failure instead, which
    // stays INVALID_PARAMETER when the row has no coding and the registers were never tried.
    // Example: BGR10 on such a camera skips the registers, then tries BGR10, BGR10Packed, the two
    // PixelCoding names and Bpp48.
    return status == CAM_API_STS_SUCCESS || !u3v ? status : preset;
}

// ---- Test pattern ----------------------------------------------------------------------------

constexpr uint32_t kTestPatternBlock = 0x21F120;
// Values 0 to 8 of the pattern, paired with their TestImageSelector entry names.
constexpr GenEntry kTestPatternEntries[] = {
    {0, "Off"},       {1, "Black"},     {2, "White"},    {3, "BrightGrey"},      {4, "DarkGrey"},
    {5, "GreyHorizontalRamp"}, {6, "GreyScale"}, {7, "ColorBar"}, {8, "GreyVerticalRamp"},
};
// Older cameras name two of the patterns on another node.
constexpr GenEntry kOlderTestPatternEntries[] = {{3, "GreyA"}, {4, "GreyB"}};

// The block path writes the value with the enumeration mask check; the node path uses
// TestImageSelector.
CAM_API_STATUS TestPatternSet(const FeatureCam& cam, uint32_t pattern)
{
    return Route(
        FeaturePath::BlockOrNode, cam, [&] { return WriteEnumValueUseIIDCReg(cam.h, kTestPatternBlock, pattern); },
        [&]() -> CAM_API_STATUS {
            const CAM_API_STATUS status = SetGenEnumValue(cam.h, "TestImageSelector", kTestPatternEntries, pattern);
            // Only a NOT_IMPLEMENTED answer for pattern 3 or 4 moves on to the TestPattern node
            // with the GreyA and GreyB names; every other pattern or status is returned as it is.
            if (status != CAM_API_STS_NOT_IMPLEMENTED || (pattern != 3 && pattern != 4))
                return status;
            return SetGenEnumValue(cam.h, "TestPattern", kOlderTestPatternEntries, pattern);
        });
}

}  // namespace

extern "C" {

CAM_API_STATUS GetCamImageFormatSelector(CAM_HANDLE hCam, CAM_IMAGE_FORMAT_SELECTOR_TYPE* peFormat)
{
    return FeatureGet("GetCamImageFormatSelector", hCam, {}, Out("peFormat", peFormat),
                      [](const FeatureCam& cam, uint32_t& v) { return EnumGet(cam, kImageFormatSelector, v); });
}

CAM_API_STATUS SetCamImageFormatSelector(CAM_HANDLE hCam, CAM_IMAGE_FORMAT_SELECTOR_TYPE eFormat)
{
    return FeatureSet("SetCamImageFormatSelector", hCam, {{"eFormat", eFormat}},
                      [&](const FeatureCam& cam) { return EnumSet(cam, kImageFormatSelector, eFormat); });
}

CAM_API_STATUS GetCamSensorWidth(CAM_HANDLE hCam, uint32_t* puiSensorWidth)
{
    // The width maximum is the sensor width.
    return FeatureGet("GetCamSensorWidth", hCam, {}, Out("puiSensorWidth", puiSensorWidth),
                      [](const FeatureCam& cam, uint32_t& v) { return ImageSizeGet(cam, 0x20207C, "SensorWidth", v); });
}

// 0x202090 is quadlet 12 of the image-size block, the height maximum, as the width maximum is for
// the sensor width.
CAM_API_STATUS GetCamSensorHeight(CAM_HANDLE hCam, uint32_t* puiSensorHeight)
{
    return FeatureGet("GetCamSensorHeight", hCam, {}, Out("puiSensorHeight", puiSensorHeight),
                      [](const FeatureCam& cam, uint32_t& v) { return ImageSizeGet(cam, 0x202090, "SensorHeight", v); });
}

CAM_API_STATUS GetCamWidthMinMax(CAM_HANDLE hCam, uint32_t* puiWidthMin, uint32_t* puiWidthMax, uint32_t* puiWidthInc)
{
    // Only the width limits pass PointerTest::BeforeHandle; the height and offset limits take
    // FeatureGetN's default.
    return FeatureGetN<uint32_t, 3>(
        "GetCamWidthMinMax", hCam, {},
        {{{"puiWidthMin", puiWidthMin}, {"puiWidthMax", puiWidthMax}, {"puiWidthInc", puiWidthInc}}},
        [](const FeatureCam& cam, std::array<uint32_t, 3>& v) { return ImageSizeLimits(cam, kWidth, v); },
        PointerTest::BeforeHandle);
}

CAM_API_STATUS GetCamWidth(CAM_HANDLE hCam, uint32_t* puiWidth)
{
    // Quadlet 14 of the image-size block, read without inquiry checks on the block path.
    return FeatureGet("GetCamWidth", hCam, {}, Out("puiWidth", puiWidth),
                      [](const FeatureCam& cam, uint32_t& v) { return ImageSizeGet(cam, 0x202098, "Width", v); });
}

CAM_API_STATUS SetCamWidth(CAM_HANDLE hCam, uint32_t uiWidth)
{
    return FeatureSet("SetCamWidth", hCam, {{"uiWidth", uiWidth}},
                      [&](const FeatureCam& cam) { return ImageSizeSet(cam, kWidth, uiWidth); });
}

CAM_API_STATUS GetCamHeightMinMax(CAM_HANDLE hCam, uint32_t* puiHeightMin, uint32_t* puiHeightMax,
                                  uint32_t* puiHeightInc)
{
    return FeatureGetN<uint32_t, 3>(
        "GetCamHeightMinMax", hCam, {},
        {{{"puiHeightMin", puiHeightMin}, {"puiHeightMax", puiHeightMax}, {"puiHeightInc", puiHeightInc}}},
        [](const FeatureCam& cam, std::array<uint32_t, 3>& v) { return ImageSizeLimits(cam, kHeight, v); });
}

CAM_API_STATUS GetCamHeight(CAM_HANDLE hCam, uint32_t* puiHeight)
{
    // Quadlet 16 of the image-size block, at 0x202060 + 64.
    return FeatureGet("GetCamHeight", hCam, {}, Out("puiHeight", puiHeight),
                      [](const FeatureCam& cam, uint32_t& v) { return ImageSizeGet(cam, 0x2020A0, "Height", v); });
}

CAM_API_STATUS SetCamHeight(CAM_HANDLE hCam, uint32_t uiHeight)
{
    return FeatureSet("SetCamHeight", hCam, {{"uiHeight", uiHeight}},
                      [&](const FeatureCam& cam) { return ImageSizeSet(cam, kHeight, uiHeight); });
}

CAM_API_STATUS GetCamOffsetXMinMax(CAM_HANDLE hCam, uint32_t* puiOffsetXMin, uint32_t* puiOffsetXMax,
                                   uint32_t* puiOffsetXInc)
{
    return FeatureGetN<uint32_t, 3>(
        "GetCamOffsetXMinMax", hCam, {},
        {{{"puiOffsetXMin", puiOffsetXMin}, {"puiOffsetXMax", puiOffsetXMax}, {"puiOffsetXInc", puiOffsetXInc}}},
        [](const FeatureCam& cam, std::array<uint32_t, 3>& v) { return ImageSizeLimits(cam, kOffsetX, v); });
}

CAM_API_STATUS GetCamOffsetX(CAM_HANDLE hCam, uint32_t* puiOffsetX)
{
    // Quadlet 13 of the image-size block.
    return FeatureGet("GetCamOffsetX", hCam, {}, Out("puiOffsetX", puiOffsetX),
                      [](const FeatureCam& cam, uint32_t& v) { return ImageSizeGet(cam, 0x202094, "OffsetX", v); });
}

CAM_API_STATUS SetCamOffsetX(CAM_HANDLE hCam, uint32_t uiOffsetX)
{
    return FeatureSet("SetCamOffsetX", hCam, {{"uiOffsetX", uiOffsetX}},
                      [&](const FeatureCam& cam) { return ImageSizeSet(cam, kOffsetX, uiOffsetX); });
}

CAM_API_STATUS GetCamOffsetYMinMax(CAM_HANDLE hCam, uint32_t* puiOffsetYMin, uint32_t* puiOffsetYMax,
                                   uint32_t* puiOffsetYInc)
{
    return FeatureGetN<uint32_t, 3>(
        "GetCamOffsetYMinMax", hCam, {},
        {{{"puiOffsetYMin", puiOffsetYMin}, {"puiOffsetYMax", puiOffsetYMax}, {"puiOffsetYInc", puiOffsetYInc}}},
        [](const FeatureCam& cam, std::array<uint32_t, 3>& v) { return ImageSizeLimits(cam, kOffsetY, v); });
}

CAM_API_STATUS GetCamOffsetY(CAM_HANDLE hCam, uint32_t* puiOffsetY)
{
    // Quadlet 15 of the image-size block.
    return FeatureGet("GetCamOffsetY", hCam, {}, Out("puiOffsetY", puiOffsetY),
                      [](const FeatureCam& cam, uint32_t& v) { return ImageSizeGet(cam, 0x20209C, "OffsetY", v); });
}

CAM_API_STATUS SetCamOffsetY(CAM_HANDLE hCam, uint32_t uiOffsetY)
{
    return FeatureSet("SetCamOffsetY", hCam, {{"uiOffsetY", uiOffsetY}},
                      [&](const FeatureCam& cam) { return ImageSizeSet(cam, kOffsetY, uiOffsetY); });
}

CAM_API_STATUS GetCamRoi(CAM_HANDLE hCam, uint32_t* puiWidth, uint32_t* puiHeight, uint32_t* puiOffsetX,
                         uint32_t* puiOffsetY)
{
    // Calls the four public getters in turn, each through its own FeatureGet, and stops at the
    // first failure, leaving later values unread.
    return FeatureGetN<uint32_t, 4>(
        "GetCamRoi", hCam, {},
        {{{"puiWidtht", puiWidth}, {"puiHeight", puiHeight}, {"puiOffsetX", puiOffsetX}, {"puiOffsetY", puiOffsetY}}},
        [](const FeatureCam& cam, std::array<uint32_t, 4>& v) {
            CAM_API_STATUS status = GetCamWidth(cam.h, &v[0]);
            if (status == CAM_API_STS_SUCCESS)
                status = GetCamHeight(cam.h, &v[1]);
            if (status == CAM_API_STS_SUCCESS)
                status = GetCamOffsetX(cam.h, &v[2]);
            if (status == CAM_API_STS_SUCCESS)
                status = GetCamOffsetY(cam.h, &v[3]);
            return status;
        },
        PointerTest::Only);
}

CAM_API_STATUS SetCamRoi(CAM_HANDLE hCam, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiOffsetX, uint32_t uiOffsetY)
{
    // A size that grows moves its offset first, one that shrinks is written first, so the
    // region fits at every step. A failed step leaves the earlier ones written.
    auto axis = [](CAM_HANDLE h, uint32_t size, uint32_t offset, uint32_t curSize, uint32_t curOffset,
                   CAM_API_STATUS (*setSize)(CAM_HANDLE, uint32_t), CAM_API_STATUS (*setOffset)(CAM_HANDLE, uint32_t)) {
        CAM_API_STATUS status = CAM_API_STS_SUCCESS;
        // Example with maximum 1920: width 640 at X 1200 changed to 1280 at X 320 sets X first
        // (1280 + 320 fits), whereas writing the width first would give 1280 + 1200 and be
        // refused.
        if (size > curSize) {
            if (offset != curOffset)
                status = setOffset(h, offset);
            return status != CAM_API_STS_SUCCESS ? status : setSize(h, size);
        }
        // Shrinking the other way, 1280 at X 320 to 640 at X 1200, writes the width first, so 640
        // + 320 and then 640 + 1200 both fit.
        if (size != curSize)
            status = setSize(h, size);
        if (status == CAM_API_STS_SUCCESS && offset != curOffset)
            status = setOffset(h, offset);
        return status;
    };
    return FeatureSet("SetCamRoi", hCam,
                      {{"uiWidth", uiWidth}, {"uiHeight", uiHeight}, {"uiOffsetX", uiOffsetX}, {"uiOffsetY", uiOffsetY}},
                      [&](const FeatureCam& cam) {
                          uint32_t w = 0, h = 0, x = 0, y = 0;
                          // The current region decides the order of writes; only values that
                          // differ from it are written.
                          CAM_API_STATUS status = GetCamRoi(cam.h, &w, &h, &x, &y);
                          if (status == CAM_API_STS_SUCCESS)
                              status = axis(cam.h, uiWidth, uiOffsetX, w, x, SetCamWidth, SetCamOffsetX);
                          if (status == CAM_API_STS_SUCCESS)
                              status = axis(cam.h, uiHeight, uiOffsetY, h, y, SetCamHeight, SetCamOffsetY);
                          return status;
                      });
}

ORVU_INT_FEATURE_FUNCTIONS(BinningHorizontal, kBinningHorizontal, puiMin, puiMax, puiValue, uiValue)
ORVU_INT_FEATURE_FUNCTIONS(BinningVertical, kBinningVertical, puiMin, puiMax, puiValue, uiValue)
ORVU_INT_FEATURE_FUNCTIONS(DecimationHorizontal, kDecimationHorizontal, puiMin, puiMax, puiValue, uiValue)
ORVU_INT_FEATURE_FUNCTIONS(DecimationVertical, kDecimationVertical, puiMin, puiMax, puiValue, uiValue)

CAM_API_STATUS GetCamReverseX(CAM_HANDLE hCam, bool* pbValue)
{
    // The X and Y reversal blocks, 0x21F1C0 and 0x21F1E0, lie one 32-byte block apart.
    return FeatureGet("GetCamReverseX", hCam, {}, Out("pbValue", pbValue),
                      [](const FeatureCam& cam, bool& v) { return ReverseGet(cam, 0x21F1C0, "ReverseX", v); });
}

CAM_API_STATUS SetCamReverseX(CAM_HANDLE hCam, bool bValue)
{
    return FeatureSet("SetCamReverseX", hCam, {{"bValue", bValue}},
                      [&](const FeatureCam& cam) { return ReverseSet(cam, 0x21F1C0, "ReverseX", bValue); });
}

CAM_API_STATUS GetCamReverseY(CAM_HANDLE hCam, bool* pbValue)
{
    return FeatureGet("GetCamReverseY", hCam, {}, Out("pbValue", pbValue),
                      [](const FeatureCam& cam, bool& v) { return ReverseGet(cam, 0x21F1E0, "ReverseY", v); });
}

CAM_API_STATUS SetCamReverseY(CAM_HANDLE hCam, bool bValue)
{
    return FeatureSet("SetCamReverseY", hCam, {{"bValue", bValue}},
                      [&](const FeatureCam& cam) { return ReverseSet(cam, 0x21F1E0, "ReverseY", bValue); });
}

CAM_API_STATUS GetCamPixelFormat(CAM_HANDLE hCam, CAM_PIXEL_FORMAT* pePixelFormat)
{
    // PixelFormatGet chooses between registers and node itself rather than through Route.
    return FeatureGet("GetCamPixelFormat", hCam, {}, Out("pePixelFormat", pePixelFormat), PixelFormatGet);
}

CAM_API_STATUS SetCamPixelFormat(CAM_HANDLE hCam, CAM_PIXEL_FORMAT ePixelFormat)
{
    return FeatureSet("SetCamPixelFormat", hCam, {{"ePixelFormat", ePixelFormat}},
                      [&](const FeatureCam& cam) { return PixelFormatSet(cam, ePixelFormat); });
}

CAM_API_STATUS GetCamTestPattern(CAM_HANDLE hCam, CAM_TEST_PATTERN_TYPE* peTestPattern)
{
    return FeatureGet("GetCamTestPattern", hCam, {}, Out("peTestPattern", peTestPattern),
                      [](const FeatureCam& cam, uint32_t& v) {
                          // Reading the pattern has a block path only, while setting it also has a
                          // node path; the second lambda answers INVALID_CAMERA_HANDLE whenever
                          // Route takes it.
                          return Route(FeaturePath::BlockOnly, cam,
                                       [&] { return ReadEnumValueUseIIDCReg(cam.h, kTestPatternBlock, v); },
                                       [] { return CAM_API_STS_INVALID_CAMERA_HANDLE; });
                      });
}

CAM_API_STATUS SetCamTestPattern(CAM_HANDLE hCam, CAM_TEST_PATTERN_TYPE eTestPattern)
{
    // The pattern value goes to TestPatternSet unchanged, so its mask check or node entries decide
    // which values are accepted.
    return FeatureSet("SetCamTestPattern", hCam, {{"eTestPattern", eTestPattern}},
                      [&](const FeatureCam& cam) { return TestPatternSet(cam, eTestPattern); });
}

}  // extern "C"

}  // namespace Orvu
