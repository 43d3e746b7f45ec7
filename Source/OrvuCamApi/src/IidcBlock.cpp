#include "IidcBlock.h"

#include <cstring>

#include "CamLibLoader.h"

namespace Orvu {

namespace {

constexpr uint32_t kLastControlMode = 3;  // AutoOnce
constexpr uint32_t kLastEnumValue = 127;  // the mask has 128 bits

// Blocks whose write changes a feature that the camera also keeps in registers of its own
// (one line or output at a time under a selector, or in another form), so that the nodes
// over those registers cannot see the write: they are told by name.
struct BlockNodes {
    uint32_t block;
    const char* nodes[2];
};
constexpr BlockNodes kBlockNodes[] = {
    {0x209040, {"LineInverter"}},                     // SetCamLineInverterAll: every line under LineSelector
    {0x209080, {"UserOutputValue"}},                  // SetCamUserOutputValueAll: every output under UserOutputSelector
    {0x2020E0, {"PixelFormat"}},                      // SetCamPixelFormat: its size write ends the coding-size pair
    {0x207040, {"ExposureMode", "TriggerSelector"}},  // SetCamTriggerSequence: the pair it stands for
};

const BlockNodes* NodesChangedBy(uint64_t address)
{
    for (const BlockNodes& b : kBlockNodes)
        if (address >= b.block && address - b.block < sizeof(IIDC_FEATURE_BLOCK))
            return &b;
    return nullptr;
}

uint32_t Quadlet(const IIDC_FEATURE_BLOCK& b, unsigned index)
{
    uint32_t q[8];
    std::memcpy(q, &b, sizeof q);
    return q[index];
}

}  // namespace

CAM_API_STATUS ReadIidcBlock(CAM_HANDLE hCam, uint32_t address, uint32_t quadlets, IidcAccess access,
                             IIDC_FEATURE_BLOCK& block)
{
    block = IIDC_FEATURE_BLOCK{};
    const CAM_API_STATUS status = Cam_ReadReg(hCam, address, quadlets, &block);
    return status != CAM_API_STS_SUCCESS ? status : CheckInquiry(block.inquiry, access);
}

CAM_API_STATUS ReadQuadlet(CAM_HANDLE hCam, uint64_t address, uint32_t& value)
{
    uint32_t v = 0;
    const CAM_API_STATUS status = Cam_ReadReg(hCam, address, 1, &v);
    if (status == CAM_API_STS_SUCCESS)
        value = v;
    return status;
}

CAM_API_STATUS WriteQuadlet(CAM_HANDLE hCam, uint64_t address, uint32_t value)
{
    // The write and the nodes told of it are one step of the node map, held by the feature
    // function's frame: a node that hears of it both ways (over the written register and by
    // name) runs its callbacks once, after the write.
    const CAM_API_STATUS status = Cam_WriteReg(hCam, address, 1, &value);
    const BlockNodes* changed = NodesChangedBy(address);
    // A camera without such a node, or a camera library that cannot tell, has no one to tell.
    if (status == CAM_API_STS_SUCCESS && changed != nullptr)
        for (const char* node : changed->nodes)
            if (node != nullptr)
                _Uc_Nd_NodeChanged(hCam, node);
    return status;
}

CAM_API_STATUS ReadIntValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, int32_t& value)
{
    IIDC_FEATURE_BLOCK b;
    CAM_API_STATUS status = ReadIidcBlock(hCam, address, 8, IidcAccess::Read, b);
    return status != CAM_API_STS_SUCCESS ? status : IidcIntFromRaw(b, b.value, value);
}

CAM_API_STATUS ReadIntMinMaxUseIIDCReg(CAM_HANDLE hCam, uint32_t address, int32_t& min, int32_t& max)
{
    IIDC_FEATURE_BLOCK b;
    CAM_API_STATUS status = ReadIidcBlock(hCam, address, 7, IidcAccess::Read, b);
    if (status == CAM_API_STS_SUCCESS)
        status = IidcIntFromRaw(b, b.min, min);
    if (status == CAM_API_STS_SUCCESS)
        status = IidcIntFromRaw(b, b.max, max);
    return status;
}

CAM_API_STATUS WriteIntValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, int64_t value, bool stepCheck)
{
    IIDC_FEATURE_BLOCK b;
    int32_t raw = 0;
    CAM_API_STATUS status = ReadIidcBlock(hCam, address, 7, IidcAccess::Write, b);
    if (status == CAM_API_STS_SUCCESS)
        status = IidcRawFromInt(b, value, stepCheck, raw);
    return status != CAM_API_STS_SUCCESS ? status : WriteQuadlet(hCam, address + kIidcValueOffset, raw);
}

CAM_API_STATUS ReadFloatValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, double& value, bool microseconds)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 8, IidcAccess::Read, b);
    if (status == CAM_API_STS_SUCCESS)
        value = IidcFloatFromRaw(b, b.value, microseconds);
    return status;
}

CAM_API_STATUS GetCamCtrlFloatValueMinMax(CAM_HANDLE hCam, uint32_t address, double& min, double& max,
                                          bool microseconds)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 7, IidcAccess::Read, b);
    if (status == CAM_API_STS_SUCCESS) {
        min = IidcFloatFromRaw(b, b.min, microseconds);
        max = IidcFloatFromRaw(b, b.max, microseconds);
    }
    return status;
}

CAM_API_STATUS WriteFloatValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, double value, bool microseconds)
{
    IIDC_FEATURE_BLOCK b;
    int32_t raw = 0;
    CAM_API_STATUS status = ReadIidcBlock(hCam, address, 7, IidcAccess::Write, b);
    if (status == CAM_API_STS_SUCCESS)
        status = IidcRawFromFloat(b, value, microseconds, raw);
    return status != CAM_API_STS_SUCCESS ? status : WriteQuadlet(hCam, address + kIidcValueOffset, raw);
}

CAM_API_STATUS ReadBoolValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, bool& value)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 5, IidcAccess::Read, b);
    if (status == CAM_API_STS_SUCCESS)
        value = b.d != 0;
    return status;
}

CAM_API_STATUS WriteBoolValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, bool value)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 1, IidcAccess::Write, b);
    return status != CAM_API_STS_SUCCESS ? status : WriteQuadlet(hCam, address + kIidcBoolOffset, value ? 1 : 0);
}

CAM_API_STATUS ReadEnumValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t& value)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 1, IidcAccess::Read, b);
    return status != CAM_API_STS_SUCCESS ? status : ReadQuadlet(hCam, address + kIidcValueOffset, value);
}

CAM_API_STATUS WriteEnumValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t value)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 7, IidcAccess::Write, b);
    if (status != CAM_API_STS_SUCCESS)
        return status;
    if (value > kLastEnumValue)
        return CAM_API_STS_UNSUCCESSFUL;
    // The mask words follow the control mode word: quadlets 3 to 6.
    if ((Quadlet(b, 3 + value / 32) & (1u << (value % 32))) == 0)
        return CAM_API_STS_NOT_AVAILABLE;
    return WriteQuadlet(hCam, address + kIidcValueOffset, value);
}

CAM_API_STATUS ReadControlModeUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t& mode)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 1, IidcAccess::Read, b);
    return status != CAM_API_STS_SUCCESS ? status : ReadQuadlet(hCam, address + kIidcModeOffset, mode);
}

CAM_API_STATUS WriteControlModeUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t mode)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 1, IidcAccess::Write, b);
    if (status != CAM_API_STS_SUCCESS)
        return status;
    // The inquiry word's high bits are its own flags, not modes: only the defined modes
    // may be tested against it.
    if (mode > kLastControlMode || (b.inquiry & (1u << mode)) == 0)
        return CAM_API_STS_NOT_AVAILABLE;
    return WriteQuadlet(hCam, address + kIidcModeOffset, mode);
}

CAM_API_STATUS ReadLineValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t& value)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 5, IidcAccess::Read, b);
    if (status == CAM_API_STS_SUCCESS)
        value = b.d;  // +0x10
    return status;
}

CAM_API_STATUS WriteLineValueUseIIDCReg(CAM_HANDLE hCam, uint32_t address, uint32_t value)
{
    IIDC_FEATURE_BLOCK b;
    const CAM_API_STATUS status = ReadIidcBlock(hCam, address, 4, IidcAccess::Write, b);
    // Bits of lines that the mask does not list are dropped, as the hardware does.
    return status != CAM_API_STS_SUCCESS ? status : WriteQuadlet(hCam, address + kIidcLineValueOffset, value & b.n);
}

}  // namespace Orvu
