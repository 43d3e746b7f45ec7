// The camera functions' own rules, on the stand-in camera library.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "CamLibLoader.h"

#include "StubCamLib.h"

using namespace Orvu;

namespace {

class StubCam : public StubTest {};

}  // namespace

TEST_F(StubCam, OpenChecksTheIndexAndPassesItDownPlusOne)
{
    ASSERT_EQ(Sys_Initialize(0xFFFF), 0u);
    CAM_HANDLE hCam = 0;
    EXPECT_EQ(Cam_Open(0, &hCam, 0, true, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);  // no enumeration yet
    SetCameras(2);
    uint32_t count = 0;
    ASSERT_EQ(Sys_GetNumOfCameras(&count), 0u);
    EXPECT_EQ(Cam_Open(64, &hCam, 0, true, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Cam_Open(2, &hCam, 0, true, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Cam_Open(0, nullptr, 0, true, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
    Journal();
    ASSERT_EQ(Cam_Open(1, &hCam, 0, true, nullptr, 0), 0u);
    EXPECT_EQ(Journal(), "UC_Cam_Open 2\nUC_Cam_ReadReg 0x20004\n");
    uint32_t index = 9;
    EXPECT_EQ(GetCamIndexFromCamHandle(hCam, &index), 0u);
    EXPECT_EQ(index, 1u);
    CAM_TYPE type = 9;
    EXPECT_EQ(GetCamTypeFromCamHandle(hCam, &type), 0u);
    EXPECT_EQ(type, CAM_TYPE_U3V);
    EXPECT_EQ(GetCamTypeFromCamHandle(0, &type), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(type, CAM_TYPE_NONE);
    EXPECT_EQ(GetCamTypeFromCamHandle(hCam, nullptr), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(GetCamIndexFromCamHandle(hCam, nullptr), CAM_API_STS_INVALID_PARAMETER);

    // Already open below: status 4, the handle the camera library gave (0), no record.
    SetStatus("UC_Cam_Open", 4);
    CAM_HANDLE again = 5;
    EXPECT_EQ(Cam_Open(0, &again, 0, true, nullptr, 0), CAM_API_STS_ALREADY_OPENED);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(GetCamTypeFromCamHandle(0x10100, &type), CAM_API_STS_INVALID_CAMERA_HANDLE);
}

TEST_F(StubCam, OpenStopsACameraLeftStreaming)
{
    StartStub();
    SetRegister(0x20004, 1);
    SetRegister(0x20008, 4096);
    Open(0);
    EXPECT_EQ(Journal(), "UC_Cam_Open 1\nUC_Cam_ReadReg 0x20004\nUC_Cam_ReadReg 0x20008\nUC_Strm_Open\n"
                         "UC_Cam_WriteReg 0x20004=1\nUC_Cam_WriteReg 0x30000=0\nUC_Strm_Close\n");
}

TEST_F(StubCam, RegisterAccessShortOfWordsFails)
{
    StartStub();
    CAM_HANDLE hCam = Open(0);
    uint32_t data[4] = {1, 2, 3, 4};
    Hook<void (*)(uint32_t)>("stub_set_words_done")(3);
    EXPECT_EQ(Cam_ReadReg(hCam, 0x1000, 4, data), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(Cam_WriteReg(hCam, 0x1000, 4, data), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(Cam_ReadReg(hCam, 0x1000, 3, data), 0u);
    EXPECT_EQ(Cam_ReadReg(0, 0x1000, 3, data), CAM_API_STS_INVALID_CAMERA_HANDLE);
}

TEST_F(StubCam, DeadHandleRecordsAreErased)
{
    StartStub(2);
    // A failed close keeps the record.
    Hook<void (*)(uint64_t)>("stub_set_next_handle")(0xABC00);
    CAM_HANDLE hCam = Open(0);
    SetStatus("UC_Cam_Close", 0x805);
    EXPECT_EQ(Cam_Close(hCam), CAM_API_STS_BUSY);
    CAM_TYPE type = 0;
    EXPECT_EQ(GetCamTypeFromCamHandle(hCam, &type), 0u);
    // The camera library hands the same address out for another camera: the old record is
    // gone, so the handle names the new camera.
    SetStatus("UC_Cam_Close", 0);
    ASSERT_EQ(Open(1), hCam);
    uint32_t index = 9;
    EXPECT_EQ(GetCamIndexFromCamHandle(hCam, &index), 0u);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(Cam_Close(hCam), 0u);
    EXPECT_EQ(GetCamTypeFromCamHandle(hCam, &type), CAM_API_STS_INVALID_CAMERA_HANDLE);

    // A port reset closes the camera below: its handle is dead even when the reset failed.
    Hook<void (*)(uint64_t)>("stub_set_next_handle")(0);
    hCam = Open(0);
    SetStatus("UC_Cam_Reset", 19);
    EXPECT_EQ(Cam_ResetPort(hCam), CAM_API_STS_CAMERA_NOT_RESPONDING);
    Journal();
    EXPECT_EQ(Cam_Close(hCam), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(Journal(), "");
}

// A camera that ends takes its streams' and event channels' records with it, also when the
// camera library would still take their handles (as the stand-in does), while another
// camera's stay. A port reset ends the camera when the reset succeeded, although the close
// after it then answers that the camera library no longer knows the camera.
TEST_F(StubCam, AnEndedCameraTakesItsStreamsAndEventChannelsWithIt)
{
    const struct {
        const char* name;
        CAM_API_STATUS (*end)(CAM_HANDLE);
        uint32_t closeStatus;
    } ends[] = {{"close", Cam_Close, 0}, {"reset", Cam_ResetPort, CAM_API_STS_INVALID_CAMERA_HANDLE}};
    StartStub(2);
    auto nextChannel = Hook<void (*)(uint64_t)>("stub_set_next_channel_handle");
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        struct {
            CAM_HANDLE hCam;
            CAM_STRM_HANDLE hStrm;
            CAM_EVENT_HANDLE hEvt;
        } cameras[2] = {};
        for (uint32_t i = 0; i < 2; ++i) {
            cameras[i].hCam = Open(i);
            uint32_t size = 4096;
            nextChannel(0x50000 + i);
            ASSERT_EQ(Strm_Open(cameras[i].hCam, 0, &size, &cameras[i].hStrm, 0), 0u);
            size = 1024;
            nextChannel(0x60000 + i);
            ASSERT_EQ(Evt_Open(cameras[i].hCam, &cameras[i].hEvt, &size, 0), 0u);
        }
        SetStatus("UC_Cam_Close", end.closeStatus);
        ASSERT_EQ(end.end(cameras[0].hCam), 0u);
        SetStatus("UC_Cam_Close", 0);
        Journal();
        CAM_TYPE type = CAM_TYPE_U3V;
        EXPECT_EQ(GetCamTypeFromCamHandle(cameras[0].hCam, &type), CAM_API_STS_INVALID_CAMERA_HANDLE);
        EXPECT_EQ(Strm_Start(cameras[0].hStrm, 0), CAM_API_STS_INVALID_STREAM_HANDLE);
        EXPECT_EQ(Strm_Close(cameras[0].hStrm), CAM_API_STS_INVALID_STREAM_HANDLE);
        EXPECT_EQ(Evt_FlushWaitQueue(cameras[0].hEvt), CAM_API_STS_INVALID_EVENT_HANDLE);
        EXPECT_EQ(Evt_Close(cameras[0].hEvt), CAM_API_STS_INVALID_EVENT_HANDLE);
        EXPECT_EQ(Journal(), "");
        EXPECT_EQ(Strm_Close(cameras[1].hStrm), 0u);
        EXPECT_EQ(Evt_Close(cameras[1].hEvt), 0u);
        EXPECT_EQ(Cam_Close(cameras[1].hCam), 0u);
        EXPECT_EQ(Journal(), "UC_Strm_Close\nUC_Evt_Close\nUC_Cam_Close\n");
    }
}

// The smallest transfer sizes of the stream and event opens are the camera API's own rule
// (the layers below refuse smaller ones too, so a status alone would not tell whose rule
// refused): one byte less is refused with the invalid-parameter status before the camera
// library is asked, the smallest itself is passed down. With or without a log to say why.
TEST_F(StubCam, StreamAndEventOpensTakeTheirSmallestTransferSizeAndRefuseOneByteLess)
{
    StartStub();
    const CAM_HANDLE hCam = Open(0);
    constexpr uint64_t kPayloadSizeRegister = 0x20008;
    constexpr uint64_t kEventTransferLengthRegister = 0x30004;
    SetRegister(kPayloadSizeRegister, 4096);
    const struct {
        const char* lower;  // the camera library's open it leads to
        uint32_t smallest;
        std::function<CAM_API_STATUS(uint32_t size, uint64_t* handle)> open;
        CAM_API_STATUS (*close)(uint64_t);
    } opens[] = {
        {"UC_Strm_Open", 52,
         [&](uint32_t size, uint64_t* h) {
             uint32_t payload = 4096;
             return Strm_Open(hCam, 0, &payload, h, size);
         },
         Strm_Close},
        {"UC_Strm_OpenSimple", 52,
         [&](uint32_t size, uint64_t* h) {
             uint32_t payload = 0;
             return Strm_OpenSimple(hCam, h, &payload, 0, 0, size);
         },
         Strm_Close},
        // An event size bounds the data: 1 byte at least. Evt_Open asks the camera for a size of 0.
        {"UC_Evt_Open", 1,
         [&](uint32_t size, uint64_t* h) {
             SetRegister(kEventTransferLengthRegister, size);
             return Evt_Open(hCam, h, &size, 0);
         },
         Evt_Close},
        // The camera's own maximum event transfer length.
        {"UC_Evt_OpenUsingGenICam", 1,
         [&](uint32_t size, uint64_t* h) {
             SetRegister(kEventTransferLengthRegister, size);
             return Evt_OpenSimple(hCam, h, 0);
         },
         Evt_Close},
    };
    for (const auto& o : opens) {
        SCOPED_TRACE(o.lower);
        const std::string passedDown = std::string(o.lower) + "\n";
        Journal();
        uint64_t handle = 0;
        EXPECT_EQ(o.open(o.smallest - 1, &handle), CAM_API_STS_INVALID_PARAMETER);
        EXPECT_EQ(Journal().find(passedDown), std::string::npos);
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(o.open(o.smallest, &handle), 0u);
        EXPECT_NE(Journal().find(passedDown), std::string::npos);
        if (handle != 0) {
            EXPECT_EQ(o.close(handle), 0u);
        }
    }
}

TEST_F(StubCam, InformationRecords)
{
    CAM_INFO info;
    EXPECT_EQ(Cam_GetInformation(0, 0, nullptr), CAM_API_STS_INVALID_PARAMETER);  // before the initialised test
    EXPECT_EQ(Cam_GetInformation(0, 0, &info), CAM_API_STS_NOT_INITIALIZED);
    StartStub(2);
    ASSERT_EQ(Cam_GetInformation(0, 1, &info), 0u);
    EXPECT_EQ(info.eCamType, CAM_TYPE_U3V);
    EXPECT_STREQ(info.szManufacturer, "StubMaker");
    EXPECT_STREQ(info.szModelName, "StubModel");
    EXPECT_STREQ(info.szSerialNumber, "STUB2");
    EXPECT_STREQ(info.szUserDefinedName, "StubName");
    EXPECT_STREQ(info.szFamilyName, "StubFamily");
    EXPECT_STREQ(info.szDeviceVersion, "1.0.0");
    EXPECT_STREQ(info.szManufacturerInfo, "StubInfo");
    EXPECT_EQ(info.uiMaxTransferSize, 0x400000u);
    // A handle wins over the index.
    CAM_HANDLE hCam = Open(0);
    ASSERT_EQ(Cam_GetInformation(hCam, 5, &info), 0u);
    EXPECT_STREQ(info.szSerialNumber, "STUB1");
    EXPECT_EQ(Cam_GetInformation(0x999, 0, &info), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(Cam_GetInformation(0, 2, &info), CAM_API_STS_INVALID_PARAMETER);

    // A user-defined name of 64 characters arrives as its first 63; a longer one does not fit.
    auto setName = Hook<void (*)(const char*)>("stub_set_user_name");
    const std::string name64(64, 'u');
    setName(name64.c_str());
    ASSERT_EQ(Cam_GetInformation(0, 0, &info), 0u);
    EXPECT_EQ(std::string(info.szUserDefinedName), name64.substr(0, 63));
    setName(std::string(65, 'u').c_str());
    EXPECT_EQ(Cam_GetInformation(0, 0, &info), CAM_API_STS_BUFFER_TOO_SMALL);

    CAM_U3V_INFO_EX usb;
    ASSERT_EQ(Cam_GetU3vInformationEx(hCam, 1, &usb), 0u);
    EXPECT_EQ(usb.uiDeviceAddress, 8u);
    EXPECT_EQ(usb.uiBusNumber, 3u);
    EXPECT_EQ(Cam_GetU3vInformationEx(hCam, 64, &usb), CAM_API_STS_INVALID_PARAMETER);
}

TEST_F(StubCam, OpenFromInfoFindsTheCameraByItsTexts)
{
    StartStub(3);
    CAM_HANDLE hCam = 0;
    EXPECT_EQ(Cam_OpenFromInfo(nullptr, nullptr, nullptr, &hCam, 0, true, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Cam_OpenFromInfo("NOPE", nullptr, nullptr, &hCam, 0, true, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
    Journal();
    ASSERT_EQ(Cam_OpenFromInfo("STUB2", "StubModel", nullptr, &hCam, 0, true, nullptr, 0), 0u);
    EXPECT_NE(Journal().find("UC_Cam_Open 2\n"), std::string::npos);
    uint32_t index = 9;
    EXPECT_EQ(GetCamIndexFromCamHandle(hCam, &index), 0u);
    EXPECT_EQ(index, 1u);
}

TEST_F(StubCam, HeartbeatIsNotOfferedForUsb3Vision)
{
    StartStub();
    CAM_HANDLE hCam = Open(0);
    EXPECT_EQ(Cam_GetHeartbeat(hCam), CAM_API_STS_NOT_IMPLEMENTED);
    EXPECT_EQ(Cam_SetHeartbeat(hCam, true, 1000), CAM_API_STS_NOT_IMPLEMENTED);
    EXPECT_EQ(Cam_GetHeartbeat(0), CAM_API_STS_INVALID_CAMERA_HANDLE);
}

TEST_F(StubCam, EnumerationLimitsAndFailures)
{
    StartStub(2);
    uint32_t count = 9;
    SetCameras(65);
    EXPECT_EQ(Sys_GetNumOfCameras(&count), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(count, 0u);
    CAM_HANDLE hCam = 0;
    EXPECT_EQ(Cam_Open(0, &hCam, 0, true, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
    SetCameras(64);
    EXPECT_EQ(Sys_GetNumOfCameras(&count), 0u);
    EXPECT_EQ(count, 64u);
    SetStatus("UC_Sys_GetNumOfCameras", 19);
    EXPECT_EQ(Sys_GetNumOfCameras(&count), CAM_API_STS_CAMERA_NOT_RESPONDING);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Cam_Open(0, &hCam, 0, true, nullptr, 0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Sys_GetNumOfCameras(nullptr), CAM_API_STS_INVALID_PARAMETER);
}

TEST_F(StubCam, SystemInformationLeavesOverlongVersionsEmpty)
{
    StartStub();
    CAM_SYSTEM_INFO info;
    memset(&info, 'x', sizeof info);
    ASSERT_EQ(Sys_GetInformation(&info), 0u);
    EXPECT_STREQ(info.szUsbLibraryVersion, "1.0.26");
    EXPECT_STREQ(info.szTransportVersion, "1.0.1");
    EXPECT_STREQ(info.szCameraLibraryVersion, "1.1.0");
    EXPECT_STREQ(info.szCameraApiVersion, "1.1.0");
    EXPECT_EQ(info.szReserved[2][63], 0);
    Hook<void (*)(const char*)>("stub_set_library_version")(std::string(64, 'v').c_str());
    ASSERT_EQ(Sys_GetInformation(&info), 0u);
    EXPECT_STREQ(info.szCameraLibraryVersion, "");
    EXPECT_EQ(Sys_GetInformation(nullptr), CAM_API_STS_INVALID_PARAMETER);
}

TEST_F(StubCam, TerminateRefusedByTheCameraLibraryKeepsEverything)
{
    StartStub();
    CAM_HANDLE hCam = Open(0);
    SetStatus("UC_Sys_Terminate", CAM_API_STS_BUSY);
    EXPECT_EQ(Sys_Terminate(), CAM_API_STS_BUSY);
    EXPECT_TRUE(Orvu::GetInitFlg());
    EXPECT_NE(pUc_Cam_Close, nullptr);
    SetStatus("UC_Sys_Terminate", 0);
    EXPECT_EQ(Cam_Close(hCam), 0u);
}

TEST_F(StubCam, LowerLogsAreReachedOnlyForUsb3Vision)
{
    // Before initialisation nothing is loaded: the calls do nothing and answer 0.
    EXPECT_EQ(Log_InitializeMemEx(1, 65536, 0), 0u);
    EXPECT_EQ(Journal(), "");
    StartStub();
    EXPECT_EQ(Log_WriteCamEx(2, 1, "text"), 0u);
    EXPECT_EQ(Log_OutMemToFileEx(2, "/tmp/x"), CAM_API_STS_NOT_IMPLEMENTED);
    EXPECT_EQ(Journal(), "");
    // The lower answer is not passed on.
    SetStatus("UC_LogCamWrite", 0xFFFFFFFF);
    EXPECT_EQ(Log_WriteCamEx(1, 1, "text"), 0u);
    EXPECT_EQ(Log_OutMemToFileEx(1, "/tmp/x"), 0u);
    EXPECT_EQ(Journal(), "UC_LogCamWrite\nUC_LogOutMemToFile\n");
    Hook<void (*)(const char*)>("stub_throw_in")("UC_LogTerminate");
    EXPECT_EQ(Log_TerminateEx(1), CAM_API_STS_UNSUCCESSFUL);
    Hook<void (*)(const char*)>("stub_throw_in")("UC_LogOutMemToFile");
    EXPECT_EQ(Log_OutMemToFileEx(1, "/tmp/x"), 0u);
    Hook<void (*)(const char*)>("stub_throw_in")("");
}

TEST_F(StubCam, HandleLookupsRunWhileCamerasOpenAndClose)
{
    StartStub(2);
    const CAM_HANDLE kept = Open(1);
    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0};
    // As a callback thread of the camera library does while the application opens and closes.
    std::thread reader([&] {
        while (!stop) {
            uint32_t index = 9;
            CAM_TYPE type = 9;
            EXPECT_EQ(GetCamIndexFromCamHandle(kept, &index), 0u);
            EXPECT_EQ(index, 1u);
            const CAM_API_STATUS status = GetCamTypeFromCamHandle(0x10100, &type);
            EXPECT_TRUE(status == 0 ? type == CAM_TYPE_U3V : type == CAM_TYPE_NONE);
            ++lookups;
        }
    });
    for (int i = 0; i < 200; ++i) {
        CAM_HANDLE hCam = Open(0);
        EXPECT_EQ(Cam_Close(hCam), 0u);
    }
    ASSERT_TRUE(WaitFor([&] { return lookups > 100; }));
    stop = true;
    reader.join();
}
