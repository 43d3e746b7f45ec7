// System and camera functions on the real camera library and the simulated cameras:
// start and stop cycles, two cameras, unloading, the last GenICam error, lower logs.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <thread>

#include "CamApiTest.h"
#include "CamLibLoader.h"

using namespace Orvu;

namespace {

// SysTest adds two helpers to CamApiTest: a node lookup through the library's wrappers, and a
// check of whether the camera library is mapped in the process.
class SysTest : public CamApiTest {
protected:
    // A node of the camera, through the camera library's own entry points.
    uint64_t Node(CAM_HANDLE hCam, const char* name)
    {
        // The node is fetched through _Uc_Nd_GetNode rather than Nd_GetNode. On failure the
        // expectation fails and 0 is returned.
        uint64_t hNode = 0;
        EXPECT_EQ(_Uc_Nd_GetNode(hCam, name, &hNode), 0u) << name;
        return hNode;
    }

    static bool CameraLibraryLoaded()
    {
        // RTLD_NOLOAD gives a handle only when the library is already loaded, and that handle
        // holds a reference. dlclose returns the reference, so the check leaves the load count as
        // it was.
        void* handle = dlopen(CAMAPI_CAMLIB, RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            dlclose(handle);
        return handle != nullptr;
    }
};

}  // namespace

TEST_F(SysTest, TwoCamerasOpenAndCloseSideBySide)
{
    Start("[camera]\ncount = 2\n", 2);
    CAM_HANDLE first = Open(0);
    CAM_HANDLE second = Open(1);
    ASSERT_NE(first, second);
    uint32_t index = 9;
    EXPECT_EQ(GetCamIndexFromCamHandle(second, &index), 0u);
    EXPECT_EQ(index, 1u);
    CAM_INFO info;
    // The first handle with index 7 still gives the first camera's serial number, and handle 0
    // with index 1 gives the second's. The handle decides when it is nonzero, and the index
    // decides when it is 0.
    ASSERT_EQ(Cam_GetInformation(first, 7, &info), 0u);
    EXPECT_STREQ(info.szSerialNumber, "SIM00001");
    ASSERT_EQ(Cam_GetInformation(0, 1, &info), 0u);
    EXPECT_STREQ(info.szSerialNumber, "SIM00002");
    EXPECT_GT(info.uiMaxTransferSize, 0u);

    // Register access on both, and the description file of each.
    uint32_t magic[2] = {};
    ASSERT_EQ(Cam_ReadReg(first, 0, 1, &magic[0]), 0u);
    ASSERT_EQ(Cam_ReadReg(second, 0, 1, &magic[1]), 0u);
    // Register 0 of both simulated cameras reads the same word.
    EXPECT_EQ(magic[0], magic[1]);
    uint32_t size = 0;
    ASSERT_EQ(Cam_GetXmlData(second, nullptr, &size), 0u);
    EXPECT_GT(size, 0u);
    CAM_U3V_INFO_EX usb;
    ASSERT_EQ(Cam_GetU3vInformationEx(first, 0, &usb), 0u);

    // Opening an index that is already open is refused and sets the output handle to 0,
    // overwriting the 7.
    CAM_HANDLE again = 7;
    EXPECT_EQ(Cam_Open(0, &again, 0, true, nullptr, 0), CAM_API_STS_ALREADY_OPENED);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(Cam_Close(first), 0u);
    // A handle closed once is invalid afterwards, and the other camera keeps answering.
    EXPECT_EQ(Cam_Close(first), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(Cam_ReadReg(second, 0, 1, &magic[1]), 0u);
    EXPECT_EQ(Cam_Close(second), 0u);
}

TEST_F(SysTest, StartStopCyclesUnloadTheCameraLibraryAndForgetHandles)
{
    UseSimulator();
    CAM_HANDLE previous = 0;
    for (int cycle = 0; cycle < 3; ++cycle) {
        // Each cycle loads the library afresh. The handle left from the previous cycle is then
        // unknown, so closing it gives CAM_API_STS_INVALID_CAMERA_HANDLE rather than closing a new
        // camera.
        ASSERT_EQ(Sys_Initialize(0xFFFF), 0u) << cycle;
        EXPECT_TRUE(CameraLibraryLoaded());
        if (previous != 0) {
            EXPECT_EQ(Cam_Close(previous), CAM_API_STS_INVALID_CAMERA_HANDLE);
        }
        uint32_t count = 0;
        ASSERT_EQ(Sys_GetNumOfCameras(&count), 0u);
        ASSERT_EQ(count, 1u);
        previous = Open(0);
        uint32_t value = 0;
        EXPECT_EQ(Cam_ReadReg(previous, 0, 1, &value), 0u);
        // Left open: Sys_Terminate closes it.
        ASSERT_EQ(Sys_Terminate(), 0u);
        // After Sys_Terminate the library is unmapped. Cam_Close reports
        // CAM_API_STS_NOT_INITIALIZED, and the wrapper returns 0xFFFFFFFF.
        EXPECT_FALSE(CameraLibraryLoaded());
        EXPECT_EQ(Cam_Close(previous), CAM_API_STS_NOT_INITIALIZED);
        EXPECT_EQ(_Uc_Nd_GetNode(previous, "Width", nullptr), 0xFFFFFFFFu);
    }
}

TEST_F(SysTest, LoadingTwiceKeepsOneReference)
{
    // Load and free are called directly without Sys_Initialize, so the fixture must not terminate.
    terminateAtEnd = false;
    // The second load adds no reference, so the first free unloads the library. The second free
    // then runs with nothing loaded.
    OrvuU3vCamApiDLL_Load();
    OrvuU3vCamApiDLL_Load();
    EXPECT_TRUE(CameraLibraryLoaded());
    OrvuU3vCamApiDLL_Free();
    EXPECT_FALSE(CameraLibraryLoaded());
    OrvuU3vCamApiDLL_Free();
}

TEST_F(SysTest, LastGenICamErrorOfARefusedWriteOutlivesTheCameraLibrary)
{
    Start();
    CAM_HANDLE hCam = Open(0);
    uint64_t width = Node(hCam, "Width");
    auto setStatus = Sim<int (*)(int, uint64_t, uint32_t, uint16_t)>("camsim_set_gencp_status");
    // The register behind Width in the simulated camera's description answers "read only".
    ASSERT_EQ(setStatus(0, 0x202098, 4, 0x8004), 0);
    // The refused register write fails the node write with CAM_API_STS_GENICAM_ERR.
    // Misc_SetLastGenICamError(1) then copies the library's last error into this thread's record,
    // which Misc_GetLastGenICamError reads.
    ASSERT_EQ(_Uc_Nd_SetIntValue(width, 640, true), CAM_API_STS_GENICAM_ERR);
    ASSERT_EQ(Misc_SetLastGenICamError(1), 0u);
    CAM_GENICAM_ERROR_INFO mine = {};
    ASSERT_EQ(Misc_GetLastGenICamError(&mine), 0u);
    EXPECT_STREQ(mine.pszDescription, "Write register:Read only register.");
    EXPECT_NE(std::string(mine.pszSourceFileName).find("CU3vXml"), std::string::npos);
    EXPECT_GT(mine.uiSourceLine, 0u);

    // Another thread's error is its own.
    std::thread other([&] {
        CAM_GENICAM_ERROR_INFO theirs = {};
        ASSERT_EQ(Misc_GetLastGenICamError(&theirs), 0u);
        EXPECT_EQ(theirs.pszDescription, nullptr);
        int64_t value = 0;
        ASSERT_EQ(_Uc_Nd_GetIntValue(width, &value, false, true), CAM_API_STS_GENICAM_ERR);
        ASSERT_EQ(Misc_SetLastGenICamError(1), 0u);
        ASSERT_EQ(Misc_GetLastGenICamError(&theirs), 0u);
        EXPECT_STREQ(theirs.pszDescription, "Read register:Generic error. sts:2050");
    });
    other.join();
    EXPECT_STREQ(mine.pszDescription, "Write register:Read only register.");

    // Restores a normal answer at that register before terminating.
    ASSERT_EQ(setStatus(0, 0x202098, 4, 0), 0);
    ASSERT_EQ(Sys_Terminate(), 0u);
    // Sys_Terminate has just run, so the fixture must not run it again.
    terminateAtEnd = false;
    EXPECT_FALSE(CameraLibraryLoaded());
    // The strings of the fetched record stay readable after the library is unloaded. A new fetch
    // then fails with 0xFFFFFFFF.
    EXPECT_STREQ(mine.pszDescription, "Write register:Read only register.");
    EXPECT_EQ(Misc_SetLastGenICamError(1), 0xFFFFFFFFu);
}

TEST_F(SysTest, CameraLibraryLogRunsThroughThePassThroughs)
{
    if (!DiskHasRoomForLogs())
        GTEST_SKIP() << "too little free disk space for the log module";
    Start();
    // A ring size outside the bound is refused as Log_InitializeMem refuses it, and starts
    // nothing below, so there is no ring to write out.
    const std::string dump = sdk.Dir() + "/camlib-dump.txt";
    const std::string transportDump = sdk.Dir() + "/transport-dump.txt";
    // 0, one more than 64 MiB, and 0xFFFFFFFF are each refused by the three ring starts. The
    // following writes to file return 0 and create no file.
    for (uint32_t size : {0u, (64u << 20) + 1, 0xFFFFFFFFu}) {
        EXPECT_EQ(Log_InitializeMem(size, 0), CAM_API_STS_INVALID_PARAMETER) << size;
        EXPECT_EQ(Log_InitializeMemCamEx(1, size, 0), CAM_API_STS_INVALID_PARAMETER) << size;
        EXPECT_EQ(Log_InitializeMemEx(1, size, 0), CAM_API_STS_INVALID_PARAMETER) << size;
    }
    EXPECT_EQ(Log_OutMemToFileCamEx(1, dump.c_str()), 0u);
    EXPECT_EQ(Log_OutMemToFileEx(1, transportDump.c_str()), 0u);
    struct stat st;
    EXPECT_NE(stat(dump.c_str(), &st), 0);
    EXPECT_NE(stat(transportDump.c_str(), &st), 0);

    EXPECT_EQ(Log_InitializeMemCamEx(1, 65536, 0), 0u);
    // Starting a ring that is already running below returns 0 again.
    EXPECT_EQ(Log_InitializeMemCamEx(1, 65536, 0), 0u);  // already running below: still 0
    CAM_HANDLE hCam = Open(0);
    EXPECT_EQ(Log_WriteCamEx(1, 1, "application note"), 0u);
    EXPECT_EQ(Log_OutMemToFileCamEx(1, dump.c_str()), 0u);
    // The dump holds the library's version header, the library's own entry line for the open, and
    // the note written through Log_WriteCamEx.
    const std::string text = ReadFile(dump);
    EXPECT_NE(text.find("OrvuU3vCamApi Ver.: "), std::string::npos);
    EXPECT_NE(text.find("ENTER: UC_Cam_Open"), std::string::npos);
    EXPECT_NE(text.find("application note"), std::string::npos);
    EXPECT_EQ(Log_TerminateCamEx(1), 0u);
    EXPECT_EQ(Cam_Close(hCam), 0u);

    // The transport's log, one level further down.
    const std::string transportLog = sdk.Dir() + "/transport.txt";
    EXPECT_EQ(Log_InitializeFileEx(1, transportLog.c_str(), false, 0), 0u);
    EXPECT_EQ(Log_WriteEx(1, 1, "transport note"), 0u);
    EXPECT_EQ(Log_TerminateEx(1), 0u);
    EXPECT_NE(ReadFile(transportLog).find("transport note"), std::string::npos);
}

TEST_F(SysTest, FeatureFileNamesThatCannotBeFoundAreRefusedAsBadParameters)
{
    Start();
    const CAM_HANDLE hCam = Open();
    const std::string saved = sdk.Dir() + "/features.txt";
    // A good save gives the file that the last load reads back.
    ASSERT_EQ(Cam_SaveParameter(hCam, saved.c_str()), 0u);

    const std::string noFolder = sdk.Dir() + "/missing/features.txt";
    const std::string noFile = sdk.Dir() + "/none.txt";
    // Each status is taken when the array is built, in the order of the rows.
    const struct {
        const char* what;
        CAM_API_STATUS status;
    } refused[] = {
        {"save into a missing folder", Cam_SaveParameter(hCam, noFolder.c_str())},
        {"load of a missing file", Cam_LoadParameter(hCam, noFile.c_str(), false)},
        {"save without a name", Cam_SaveParameter(hCam, nullptr)},
        {"load without a name", Cam_LoadParameter(hCam, nullptr, true)},
    };
    for (const auto& r : refused)
        EXPECT_EQ(r.status, CAM_API_STS_INVALID_PARAMETER) << r.what;
    struct stat st;
    // The refused save created no folder, and the refused load created no file.
    EXPECT_NE(stat((sdk.Dir() + "/missing").c_str(), &st), 0) << "the save made the folder";
    EXPECT_NE(stat(noFile.c_str(), &st), 0) << "the load made the file";

    // The refusals leave the camera usable: the file saved first loads back with 0.
    EXPECT_EQ(Cam_LoadParameter(hCam, saved.c_str(), false), 0u);
    EXPECT_EQ(Cam_Close(hCam), 0u);
}
