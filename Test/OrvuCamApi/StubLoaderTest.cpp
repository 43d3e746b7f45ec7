// Loading and binding the camera library: where it is looked for, what makes it unusable,
// and that nothing stays loaded after a failure.
#include <unistd.h>

#include <cstdlib>

#include "CamLibLoader.h"
#include "StubCamLib.h"

using namespace Orvu;

namespace {

// These tests call Sys_Terminate themselves wherever they start something, so terminateAtEnd is
// cleared.
class StubLoader : public StubTest {
protected:
    StubLoader() { terminateAtEnd = false; }
};

class StubWithoutRequiredName : public StubTest {
protected:
    // The stub is built without a required export. Sys_Initialize then never succeeds, so there is
    // nothing to terminate at the end.
    StubWithoutRequiredName() : StubTest(CAMAPI_STUB_NO_EVT_REGISTER_CB) { terminateAtEnd = false; }
};

class StubWithoutOptionalName : public StubTest {
protected:
    // The stub is missing only the optional Cam_AbortPipe export. Initialisation still succeeds,
    // so terminateAtEnd keeps the fixture's setting.
    StubWithoutOptionalName() : StubTest(CAMAPI_STUB_NO_CAM_ABORT_PIPE) {}
};

}  // namespace

TEST_F(StubLoader, SdkFolderIsUsedOnlyWhenAbsolute)
{
    const bool logging = StartApiLog();
    const std::string dir = sdk.Dir();
    // Working in the SDK folder itself means "." and "./" name the right folder. Their refusal
    // therefore comes from the form of the path, not from a missing library.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const struct {
        std::string sdk;
        CAM_API_STATUS status;
    } cases[] = {
        {dir, CAM_API_STS_SUCCESS},
        {dir + "/", CAM_API_STS_SUCCESS},
        {dir + "//", CAM_API_STS_SUCCESS},
        // Relative folders would make the loaded code depend on the working folder.
        {".", CAM_API_STS_DLL_LOAD_ERR},
        {"./", CAM_API_STS_DLL_LOAD_ERR},
        {"", CAM_API_STS_DLL_LOAD_ERR},
        {dir + "/home", CAM_API_STS_DLL_LOAD_ERR},
        {"/" + std::string(5000, 'x'), CAM_API_STS_DLL_LOAD_ERR},
    };
    // Each case sets ORVUCAMSDK and initialises camera kind 1. Sys_Terminate returns 0 after a
    // failed load as well as after a good one.
    for (const auto& c : cases) {
        setenv("ORVUCAMSDK", c.sdk.c_str(), 1);
        EXPECT_EQ(Sys_Initialize(1), c.status) << "ORVUCAMSDK=" << c.sdk;
        EXPECT_EQ(Sys_Terminate(), 0u);
    }
    // The log is checked only when StartApiLog managed to start it.
    if (!logging)
        return;
    const std::string log = ApiLog();
    // The refused folders leave a "not exist" line for the library and an ERROR exit line of
    // Sys_Initialize naming CAM_API_STS_UNSUCCESSFUL.
    EXPECT_NE(log.find("  OrvuU3vCamApi.dll not exist."), std::string::npos);
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Sys_Initialize (U3v)(CAM_API_STS_UNSUCCESSFUL)"));
}

TEST_F(StubLoader, FailedInitialisationUnloadsAndCanBeRetried)
{
    // 0x805 is CAM_API_STS_BUSY in the status table of StubStatusTest. That failure of the
    // library's own UC_Sys_Initialize reaches the caller as CAM_API_STS_DLL_LOAD_ERR.
    SetStatus("UC_Sys_Initialize", 0x805);
    EXPECT_EQ(Sys_Initialize(0xFFFF), CAM_API_STS_DLL_LOAD_ERR);
    // After the failed start the bound pointer is null again, and the _Uc_ wrapper answers
    // 0xFFFFFFFF instead of calling through it.
    EXPECT_EQ(pUc_Sys_Initialize, nullptr);
    EXPECT_EQ(_Uc_Sys_GetNumOfCameras(nullptr), 0xFFFFFFFFu);

    // An exception from the camera library takes the same way out.
    SetStatus("UC_Sys_Initialize", 0);
    // Calls the stub's stub_throw_in entry with the name of the function that is to throw; the
    // empty name further down ends the throwing.
    Hook<void (*)(const char*)>("stub_throw_in")("UC_Sys_Initialize");
    EXPECT_EQ(Sys_Initialize(1), CAM_API_STS_DLL_LOAD_ERR);
    EXPECT_EQ(pUc_Sys_Initialize, nullptr);

    Hook<void (*)(const char*)>("stub_throw_in")("");
    EXPECT_EQ(Sys_Initialize(1), 0u);
    EXPECT_NE(pUc_Sys_Initialize, nullptr);
    // A second Sys_Initialize while loaded is refused with CAM_API_STS_ALREADY_INITIALIZED, and
    // the loaded library stays bound until Sys_Terminate.
    EXPECT_EQ(Sys_Initialize(1), CAM_API_STS_ALREADY_INITIALIZED);
    EXPECT_EQ(Sys_Terminate(), 0u);
    // Sys_Terminate clears bound pointers such as pUc_Nd_GetNode, so the wrapper falls back to
    // 0xFFFFFFFF.
    EXPECT_EQ(pUc_Nd_GetNode, nullptr);
    EXPECT_EQ(_Uc_Nd_GetNode(1, "Width", nullptr), 0xFFFFFFFFu);
}

TEST_F(StubLoader, CameraKindFlags)
{
    // With ORVUCAMSDK unset, Sys_Initialize(3) fills in the default folder before it refuses the
    // two kinds given together.
    unsetenv("ORVUCAMSDK");
    // Both kinds at once is refused, after the environment was prepared.
    EXPECT_EQ(Sys_Initialize(3), CAM_API_STS_INVALID_PARAMETER);
    ASSERT_NE(getenv("ORVUCAMSDK"), nullptr);
    EXPECT_STREQ(getenv("ORVUCAMSDK"), "/opt/OrvuCamSDK/");
    setenv("ORVUCAMSDK", sdk.Dir().c_str(), 1);
    // The second kind has no library: nothing is loaded.
    EXPECT_EQ(Sys_Initialize(2), CAM_API_STS_DLL_LOAD_ERR);
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(Sys_Terminate(), 0u);
    EXPECT_EQ(Sys_Terminate(), 0u);
}

TEST_F(StubWithoutRequiredName, LibraryIsRefusedAsAWhole)
{
    // One missing required name rejects the library before anything in it is called. The journal
    // stays empty, no pointer is left bound, and later calls see the API as not initialised.
    EXPECT_EQ(Sys_Initialize(1), CAM_API_STS_DLL_LOAD_ERR);
    EXPECT_EQ(Journal(), "");
    EXPECT_EQ(pUc_Sys_Initialize, nullptr);
    uint32_t count = 0;
    EXPECT_EQ(Sys_GetNumOfCameras(&count), CAM_API_STS_NOT_INITIALIZED);
}

TEST_F(StubWithoutOptionalName, OnlyItsOwnFunctionFails)
{
    // The Journal call just after the open drains the calls the open made. The last check then
    // sees only what Cam_ResetPipe did.
    StartStub();
    CAM_HANDLE hCam = Open(0);
    Journal();
    EXPECT_EQ(pUc_Cam_AbortPipe, nullptr);
    // Only the missing function fails, with CAM_API_STS_UNSUCCESSFUL; Cam_ResetPipe still reaches
    // the stub.
    EXPECT_EQ(Cam_AbortPipe(hCam, 1), CAM_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(Cam_ResetPipe(hCam, 1), 0u);
    EXPECT_EQ(Journal(), "UC_Cam_ResetPipe\n");
}
