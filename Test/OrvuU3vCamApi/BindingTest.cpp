// Loading and binding the transport library, the system entry points, the configuration
// keys and the exit trace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "FakeTransport.h"
#include "OrvuU3vCamApi.h"
#include "TestSdk.h"

TEST(Binding, CompleteTransportInitialisesOnce)
{
    // The complete build of the fake transport library exports every entry point the camera
    // library binds.
    TestSdk sdk(CAMLIB_FAKE_COMPLETE);
    EXPECT_FALSE(GetInitFlg());
    ASSERT_EQ(UC_Sys_Initialize(), 0u);
    EXPECT_TRUE(GetInitFlg());
    // A second initialisation answers 2 and leaves the library initialised, so one
    // UC_Sys_Terminate is enough to undo both calls.
    EXPECT_EQ(UC_Sys_Initialize(), 2u);
    EXPECT_TRUE(GetInitFlg());
    int32_t count = -1;
    EXPECT_EQ(UC_Sys_GetNumOfCameras(&count), 0u);
    EXPECT_EQ(count, 1);
    // A null count pointer is refused with 13 before anything is written.
    EXPECT_EQ(UC_Sys_GetNumOfCameras(nullptr), 13u);
    EXPECT_EQ(UC_Sys_Terminate(), 0u);
    EXPECT_FALSE(GetInitFlg());
    // Once terminated, the camera count answers 1, which is the same status a system call gets
    // before any initialisation.
    EXPECT_EQ(UC_Sys_GetNumOfCameras(&count), 1u);
}

TEST(Binding, TransportWithoutARequiredEntryPointIsUnloaded)
{
    TestSdk sdk(CAMLIB_FAKE_NO_DEV_RESET);
    EXPECT_EQ(UC_Sys_Initialize(), 0xFFFFFFFFu);
    EXPECT_FALSE(GetInitFlg());
    // Every forwarder answers 0xFFFFFFFF while nothing is bound.
    EXPECT_EQ(UC_LogMemFlush(), 0xFFFFFFFFu);
    // A failed initialisation leaves the library ready for another try.
    TestSdk complete(CAMLIB_FAKE_COMPLETE);
    EXPECT_EQ(UC_Sys_Initialize(), 0u);
    UC_Sys_Terminate();
}

TEST(Binding, MissingOptionalLostCountOnlyDisablesItsOwnEntryPoint)
{
    TestSdk sdk(CAMLIB_FAKE_NO_LOST_COUNT);
    ASSERT_EQ(UC_Sys_Initialize(), 0u);
    uint64_t hCam = 0, hStrm = 0;
    ASSERT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
    ASSERT_EQ(UC_Strm_Open(hCam, nullptr, 4096, 0, &hStrm), 0u);
    uint64_t lost = 0;
    // Only the stream lost count loses its binding here; other forwarders such as UC_LogMemFlush
    // still reach the transport and answer 0.
    EXPECT_EQ(UC_Strm_GetLostCount(hStrm, &lost), 0xFFFFFFFFu);
    EXPECT_EQ(UC_LogMemFlush(), 0u);
    UC_Sys_Terminate();
}

TEST(Binding, OnlyTheSdkFolderIsSearched)
{
    // An SDK folder without a transport library never falls back to another place.
    TestSdk sdk("");
    // The empty argument leaves the SDK folder without a transport library, so initialisation
    // fails even though other folders could hold one.
    EXPECT_EQ(UC_Sys_Initialize(), 0xFFFFFFFFu);
}

TEST(Binding, RelativeSdkFolderIsRefused)
{
    TestSdk sdk(CAMLIB_FAKE_COMPLETE);
    // The working folder becomes the SDK folder, so a relative "." would resolve to a folder that
    // really holds the library; the refusal must come from the relativeness alone.
    ASSERT_EQ(chdir(sdk.Dir().c_str()), 0);
    // "." would name the working folder, which holds lib/ with a usable library.
    setenv("ORVUCAMSDK", ".", 1);
    EXPECT_EQ(UC_Sys_Initialize(), 0xFFFFFFFFu);
    setenv("ORVUCAMSDK", (sdk.Dir() + "/").c_str(), 1);  // a trailing slash is fine
    EXPECT_EQ(UC_Sys_Initialize(), 0u);
    UC_Sys_Terminate();
}

TEST(Binding, SystemInformation)
{
    TestSdk sdk(CAMLIB_FAKE_COMPLETE);
    uint32_t size = 64;
    char text[64];
    // Before initialisation the query answers 1 and writes nothing.
    EXPECT_EQ(UC_Sys_GetInformation(3, text, &size), 1u);
    EXPECT_EQ(UC_Sys_Terminate(), 0u);  // also before any initialisation
    ASSERT_EQ(UC_Sys_Initialize(), 0u);

    size = 0;
    // A null buffer asks for the size only: 6 is the five characters of "1.1.0" plus the
    // terminator.
    EXPECT_EQ(UC_Sys_GetInformation(3, nullptr, &size), 0u);
    EXPECT_EQ(size, 6u);
    memset(text, 'x', sizeof(text));
    // The fake transport answers only types 1 and 2, so the text for type 3 comes from the camera
    // library itself.
    EXPECT_EQ(UC_Sys_GetInformation(3, text, &size), 0u);
    EXPECT_STREQ(text, "1.1.0");
    size = 5;
    memset(text, 'x', sizeof(text));
    // Here 5 is one byte short of the 6 needed, so the call answers 13 and the buffer is left
    // untouched, as text[0] shows.
    EXPECT_EQ(UC_Sys_GetInformation(3, text, &size), 13u);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(UC_Sys_GetInformation(3, text, nullptr), 13u);
    EXPECT_EQ(UC_Sys_GetInformation(4, text, &size), 13u);
    size = sizeof(text);
    // Type 2 is passed through to the transport, whose fake answers "1.0.1".
    EXPECT_EQ(UC_Sys_GetInformation(2, text, &size), 0u);
    EXPECT_STREQ(text, "1.0.1");
    UC_Sys_Terminate();
}

TEST(Binding, ConfiguredLogTracesAFailedInitialisation)
{
    TestSdk sdk(CAMLIB_FAKE_NO_DEV_RESET);
    SKIP_UNLESS_DISK_HAS_ROOM_FOR_LOG(sdk.Dir());
    // The log is looked for under dir/log, so the text after the path on this line must not become
    // part of the path.
    sdk.WriteConfig("OrvuU3vCamApi,FILE,DEBUG,PATH=" + sdk.Dir() + "/log  // the camera library's log\n");
    EXPECT_EQ(UC_Sys_Initialize(), 0xFFFFFFFFu);
    UC_Sys_Terminate();
    std::string log = ReadFile(OnlyLogFile(sdk.Dir() + "/log"));
    EXPECT_NE(log.find("INFO ,"), std::string::npos);
    EXPECT_NE(log.find("ENTER: UC_Sys_Initialize\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR,ThreadId:"), std::string::npos) << log;
    EXPECT_NE(log.find("EXIT:  UC_Sys_Initialize(U3V_CAM_API_STS_UNSUCCESSFUL)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("EXIT:  UC_Sys_Terminate\n"), std::string::npos) << log;
}

namespace {

// Register writes of one acquisition stop, as (address, value) in order.
std::vector<std::pair<uint64_t, uint32_t>> StopWrites(const TestSdk& sdk)
{
    // Each call runs a whole initialise, open, stop and terminate cycle, so the fake transport
    // starts from a freshly reset register map.
    EXPECT_EQ(UC_Sys_Initialize(), 0u);
    uint64_t hCam = 0, hStrm = 0;
    EXPECT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
    EXPECT_EQ(UC_Strm_Open(hCam, nullptr, 4096, 0, &hStrm), 0u);
    auto calls = sdk.Hook<fake_reg_calls_fn>("fake_reg_calls");
    auto word = sdk.Hook<fake_get_word_fn>("fake_get_word");
    FakeRegCall record[64];
    // fake_reg_calls clears the record after copying it, so this first call throws away the
    // transfers of opening and only the stop's transfers are counted below.
    calls(record, 64);
    std::vector<std::pair<uint64_t, uint32_t>> writes;
    UC_Strm_StopAcquisition(hStrm);
    int n = calls(record, 64);
    for (int i = 0; i < n; ++i) {
        if (record[i].write)
            writes.emplace_back(record[i].address, word(record[i].address));
    }
    UC_Sys_Terminate();
    return writes;
}

}  // namespace

TEST(Binding, StreamStopWritesTheAbortCommandFirstByDefault)
{
    TestSdk sdk(CAMLIB_FAKE_COMPLETE);
    auto writes = StopWrites(sdk);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], std::make_pair(uint64_t(0x20303C), 0u));
    EXPECT_EQ(writes[1], std::make_pair(uint64_t(0x20000 + 4), 0u));
}

TEST(Binding, ConfiguredStopAcquisitionDisablesTheStreamFirst)
{
    TestSdk sdk(CAMLIB_FAKE_COMPLETE);
    sdk.WriteConfig("U3V_Strm_Stop=StopAcquisition\n");
    auto writes = StopWrites(sdk);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], std::make_pair(uint64_t(0x20000 + 4), 0u));
    // With the configured order the stream word goes first, and the other address ends holding 1
    // rather than 0.
    EXPECT_EQ(writes[1], std::make_pair(uint64_t(0x20303C), 1u));
}

TEST(Binding, SecondOpenOfACameraIsTracedLikeASuccess)
{
    TestSdk sdk(CAMLIB_FAKE_COMPLETE);
    SKIP_UNLESS_DISK_HAS_ROOM_FOR_LOG(sdk.Dir());
    sdk.WriteConfig("OrvuU3vCamApi,FILE,INFO,PATH=" + sdk.Dir() + "/log\n");
    ASSERT_EQ(UC_Sys_Initialize(), 0u);
    uint64_t hCam = 0, again = 0;
    ASSERT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
    // The fake transport allows one open device, so the second open answers 4; the trace below
    // still logs it like a success, with a zero handle.
    EXPECT_EQ(UC_Cam_Open(1, nullptr, &again, false, nullptr), 4u);
    uint32_t word = 0, size = 1;
    // hCam + 8 is not a handle the library gave out, so the read answers 7 and is traced at ERROR
    // level.
    EXPECT_EQ(UC_Cam_ReadReg(hCam + 8, 0x1D8, &word, &size), 7u);
    UC_Sys_Terminate();
    std::string log = ReadFile(OnlyLogFile(sdk.Dir() + "/log"));
    EXPECT_NE(log.find("INFO ,ThreadId:"), std::string::npos);
    EXPECT_NE(log.find("ENTER: UC_Cam_Open, iIdx=1, bUseGenICam=0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("EXIT:  UC_Cam_Open, *phCam=0x0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR,ThreadId:"), std::string::npos) << log;
    EXPECT_NE(log.find("EXIT:  UC_Cam_ReadReg(U3V_CAM_API_STS_INVALID_CAMERA_HANDLE)\n"), std::string::npos) << log;
    // 0x00010000 is the value the fake's reset places at register 0x1D8.
    EXPECT_NE(log.find("EXIT:  UC_Cam_ReadReg, *(uint32_t*)pData=0x00010000\n"), std::string::npos) << log;
}
