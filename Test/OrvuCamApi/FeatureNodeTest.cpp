// The features that reach the camera through GenICam nodes, on the simulated camera: node
// enumerations and integers, selector-then-value pairs (also from two threads), Boolean
// fallbacks, user sets with their completion, and the user-defined name.
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "FeatureTest.h"
#include "GenApi/GenApi.h"

using namespace Orvu;

class FeatureNode : public FeatureTest {
protected:
    void SetUp() override { OpenCamera(); }
};

TEST_F(FeatureNode, NodeEnumerationsAndIntegers)
{
    uint32_t v = 9;
    ASSERT_EQ(SetCamTriggerActivation(hCam, CAM_TRIGGER_ACTIVATION_FALLING_EDGE), 0u);
    EXPECT_EQ(Reg(0x22001C), 0u);
    ASSERT_EQ(GetCamTriggerActivation(hCam, &v), 0u);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(SetCamTriggerActivation(hCam, 2), CAM_API_STS_INVALID_PARAMETER);  // no entry for it
    SetReg(0x22001C, 2);                                                          // "AnyEdge"
    EXPECT_EQ(GetCamTriggerActivation(hCam, &v), CAM_API_STS_UNSUCCESSFUL);

    ASSERT_EQ(SetCamFrameSynchronization(hCam, CAM_FRAME_SYNCHRONIZATION_BUS), 0u);
    EXPECT_EQ(Reg(0x220030), 1u);
    ASSERT_EQ(SetCamDpcNumber(hCam, 5), 0u);
    ASSERT_EQ(GetCamDpcNumber(hCam, &v), 0u);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(SetCamDpcNumber(hCam, -1), CAM_API_STS_INVALID_PARAMETER);
    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(GetCamSequentialShutterTerminateAtMinMax(hCam, &lo, &hi), 0u);
    EXPECT_EQ(lo * 100 + hi, 1u * 100 + 16);
    ASSERT_EQ(GetCamTLParamsLocked(hCam, &v), 0u);
    EXPECT_EQ(v, 0u);
}

TEST_F(FeatureNode, EnableFeaturesFallBackToTheBooleanNode)
{
    // The simulated camera's enable nodes are Booleans, not Off/On enumerations.
    bool on = false;
    ASSERT_EQ(SetCamLutEnable(hCam, true), 0u);
    EXPECT_EQ(Reg(0x220064), 1u);
    ASSERT_EQ(GetCamLutEnable(hCam, &on), 0u);
    EXPECT_TRUE(on);
    ASSERT_EQ(SetCamDpcEnable(hCam, true), 0u);
    ASSERT_EQ(GetCamDpcEnable(hCam, &on), 0u);
    EXPECT_TRUE(on);
    ASSERT_EQ(SetCamSequentialShutterEnable(hCam, true), 0u);
    EXPECT_EQ(Reg(0x220090), 1u);
}

TEST_F(FeatureNode, SelectorThenValue)
{
    ASSERT_EQ(SetCamLutValue(hCam, 10, 100), 0u);
    uint32_t v = 0;
    ASSERT_EQ(GetCamLutValue(hCam, 10, &v), 0u);
    EXPECT_EQ(v, 100u);
    EXPECT_EQ(Reg(0x220068), 10u);  // the index stays selected
    const uint64_t before = Writes(0x220068);
    EXPECT_EQ(SetCamLutValue(hCam, -1, 10), CAM_API_STS_INVALID_PARAMETER);  // below the index minimum
    EXPECT_EQ(Writes(0x220068), before);

    ASSERT_EQ(SetCamDpcPosition(hCam, 3, 40, 50), 0u);
    uint32_t x = 0, y = 0;
    ASSERT_EQ(GetCamDpcPosition(hCam, 3, &x, &y), 0u);
    EXPECT_EQ(x * 1000 + y, 40u * 1000 + 50);
    ASSERT_EQ(SetCamSequentialShutterEntry(hCam, 2, 7), 0u);
    ASSERT_EQ(GetCamSequentialShutterEntry(hCam, 2, &v), 0u);
    EXPECT_EQ(v, 7u);

    double ratio = 0;
    ASSERT_EQ(SetCamBalanceRatio(hCam, CAM_BALANCE_RATIO_SELECTOR_BLUE, 1.5), 0u);
    ASSERT_EQ(GetCamBalanceRatio(hCam, CAM_BALANCE_RATIO_SELECTOR_BLUE, &ratio), 0u);
    EXPECT_DOUBLE_EQ(ratio, 1.5);
    EXPECT_EQ(GetCamBalanceRatio(hCam, 3, &ratio), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(SetCamBalanceRatio(hCam, 0, 1.0), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(Writes(0x2200A0), 2u);  // only the two good calls selected a colour
    EXPECT_EQ(SetCamBalanceRatio(hCam, CAM_BALANCE_RATIO_SELECTOR_RED, std::nan("")), CAM_API_STS_INVALID_PARAMETER);

    ASSERT_EQ(SetCamColorCorrectionMatrix(hCam, CAM_COLOR_CORRECTION_MATRIX_GR, 0.25), 0u);
    EXPECT_EQ(Reg(0x2200B0) * 10 + Reg(0x2200B4), 1u * 10 + 0);  // row G, column R
    double m = 0;
    ASSERT_EQ(GetCamColorCorrectionMatrix(hCam, CAM_COLOR_CORRECTION_MATRIX_GR, &m), 0u);
    EXPECT_DOUBLE_EQ(m, 0.25);
    EXPECT_EQ(SetCamColorCorrectionMatrix(hCam, 6, 1.0), CAM_API_STS_INVALID_PARAMETER);
}

TEST_F(FeatureNode, SelectorPairsOfTwoThreadsNeverMix)
{
    ASSERT_EQ(SetCamLutValue(hCam, 20, 200), 0u);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop)
            SetCamLutValue(hCam, 10, 100);
    });
    int mixed = 0;
    for (int i = 0; i < 300; ++i) {
        uint32_t v = 0;
        ASSERT_EQ(GetCamLutValue(hCam, 20, &v), 0u);
        mixed += v != 200;
    }
    stop = true;
    writer.join();
    uint32_t v = 0;
    ASSERT_EQ(GetCamLutValue(hCam, 20, &v), 0u);
    EXPECT_EQ(v, 200u);
    EXPECT_EQ(mixed, 0);
}

TEST_F(FeatureNode, UserSetsSelectCommandAndWaitForCompletion)
{
    ASSERT_EQ(ExecuteCamUserSetSave(hCam, 3), 0u);
    EXPECT_EQ(Reg(0x220040), 3u);
    EXPECT_EQ(Writes(0x220048), 1u);
    ASSERT_EQ(ExecuteCamUserSetLoad(hCam, 3), 0u);
    EXPECT_EQ(ExecuteCamUserSetLoad(hCam, 16), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(ExecuteCamUserSetLoad(hCam, static_cast<uint32_t>(-1)), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(ExecuteCamUserSetLoad(0, 1), CAM_API_STS_INVALID_CAMERA_HANDLE);
    ASSERT_EQ(ExecuteCamUserSetSaveAndSetDefault(hCam, 2), 0u);
    EXPECT_EQ(Reg(0x22004C), 2u);

    // The factory set as power-up set: user set 1 loaded, "Default" saved as power-up set,
    // the factory set selected and loaded.
    ASSERT_EQ(ExecuteCamUserSetSaveAndSetDefault(hCam, 0), 0u);
    EXPECT_EQ(Reg(0x22004C), 0u);
    EXPECT_EQ(Reg(0x220040), 0u);
    EXPECT_EQ(Writes(0x220044), 3u);  // loads: set 3, user set 1, the factory set
}

TEST_F(FeatureNode, AStuckSaveIsATimeOutNotASuccess)
{
    constexpr uint64_t kSave = 0x220048, kDone = 0x220050;
    HoldCommand(kSave, true);  // the save command never reports done
    EXPECT_EQ(ExecuteCamUserSetSave(hCam, 1), CAM_API_STS_TIMEOUT);
    EXPECT_EQ(Writes(kSave), 1u);    // executed once, never again
    EXPECT_GT(Reads(kSave), 1u);     // asked again after the first "not done"
    EXPECT_EQ(Reads(kDone), 1u);     // the set itself was done at the first look
    HoldCommand(kSave, false);
    Override(kDone, 0);  // the command is done but the set never is
    EXPECT_EQ(ExecuteCamUserSetSave(hCam, 1), CAM_API_STS_TIMEOUT);
    EXPECT_EQ(Reads(kDone), 1u + 50);  // all 50 rounds
}

TEST_F(FeatureNode, AStarvedPendingAckSenderDoesNotMakeASaveTimeOut)
{
    // The simulator's thread that sends the save's PENDING_ACKs shares this computer's
    // processors; a camera does not. Starved for 300 ms, past the host's 100 ms, it must not
    // make the host give up on the save (and send it again to a busy camera).
    constexpr uint64_t kSave = 0x220048;
    StallPendingSender(300);
    EXPECT_EQ(ExecuteCamUserSetSave(hCam, 3), 0u);
    EXPECT_EQ(Writes(kSave), 1u);
}

TEST_F(FeatureNode, AFailedUserSetCommand)
{
    constexpr uint64_t kLoad = 0x220044, kSave = 0x220048, kDone = 0x220050;
    constexpr uint16_t kGenCpAccessDenied = 0x8006;
    // A single user set still waits for "UserSetDone" after a failed save: the camera may
    // still be writing the set.
    ForceStatus(kSave, kGenCpAccessDenied);
    EXPECT_NE(ExecuteCamUserSetSave(hCam, 3), 0u);
    EXPECT_EQ(Reads(kDone), 1u);
    // The factory-set sequence ends at a failed load at once, without the wait and
    // without the steps after it.
    ForceStatus(kLoad, kGenCpAccessDenied);
    const uint64_t doneReads = Reads(kDone), selects = Writes(0x220040);
    EXPECT_NE(ExecuteCamUserSetSaveAndSetDefault(hCam, 0), 0u);
    EXPECT_EQ(Reads(kDone), doneReads);
    EXPECT_EQ(Writes(0x220040), selects + 1);  // "UserSet1" only
    EXPECT_EQ(Writes(0x22004C), 0u);           // the power-up set untouched
}

TEST_F(FeatureNode, UserSetPairsOfTwoThreadsNeverMix)
{
    // This thread saves user set 3 while another one saves the factory set, which the camera
    // refuses. The camera holds this thread's save command (it never reports done) until the
    // other thread has started its pair and had a time to write its selector that such a
    // write meets many times over. Only the pair's lock keeps the other thread out of that
    // gap; a save of set 3 that ran under the other thread's selector is refused.
    constexpr uint64_t kSelector = 0x220040, kSave = 0x220048;
    const uint64_t selects = Writes(kSelector), saves = Writes(kSave);
    HoldCommand(kSave, true);
    CAM_API_STATUS save = 0, factorySave = 0;
    std::thread mine([&] { save = ExecuteCamUserSetSave(hCam, 3); });
    const bool inGap = WaitFor([&] { return Writes(kSave) == saves + 1; });  // polling its command
    std::atomic<bool> started{false};
    std::thread other([&] {
        started = true;
        factorySave = ExecuteCamUserSetSave(hCam, 0);
    });
    while (!started)
        std::this_thread::yield();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (Writes(kSelector) == selects + 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    const bool otherWroteInGap = Writes(kSelector) != selects + 1;
    HoldCommand(kSave, false);
    mine.join();
    other.join();
    EXPECT_TRUE(inGap);
    EXPECT_FALSE(otherWroteInGap);
    EXPECT_EQ(save, 0u);
    EXPECT_NE(factorySave, 0u);
    EXPECT_EQ(Writes(kSelector), selects + 2);
}

TEST_F(FeatureNode, UserDefinedName)
{
    const std::string name63(63, 'n');
    ASSERT_EQ(SetCamUserDefinedName(hCam, name63.c_str()), 0u);
    EXPECT_EQ(SetCamUserDefinedName(hCam, std::string(64, 'x').c_str()), CAM_API_STS_INVALID_PARAMETER);
    uint32_t size = 0;
    ASSERT_EQ(GetCamUserDefinedName(hCam, nullptr, &size), 0u);
    EXPECT_EQ(size, 64u);
    char buffer[64] = {};
    size = sizeof buffer;
    ASSERT_EQ(GetCamUserDefinedName(hCam, buffer, &size), 0u);
    EXPECT_EQ(std::string(buffer), name63);
    size = 10;
    EXPECT_EQ(GetCamUserDefinedName(hCam, buffer, &size), CAM_API_STS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 10u);
}

TEST_F(FeatureNode, NameTracesAreBoundedAndShowANullSize)
{
    if (!StartApiLog())
        GTEST_SKIP() << "disk too full for the log";
    const std::string longName(1000, 'q');
    EXPECT_EQ(SetCamUserDefinedName(hCam, longName.c_str()), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(SetCamUserDefinedName(0, longName.c_str()), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_EQ(GetCamUserDefinedName(hCam, nullptr, nullptr), CAM_API_STS_INVALID_PARAMETER);
    const std::string log = ApiLog();
    EXPECT_NE(log.find(", *puiSize=NULL"), std::string::npos);
    EXPECT_NE(log.find("pszName=qqqq"), std::string::npos);
    EXPECT_NE(log.find("hCam=0x0, pszName=" + std::string(201, 'q')), std::string::npos);  // cut with the line
    EXPECT_EQ(log.find(std::string(256, 'q')), std::string::npos);
}

class FeatureNodeUninitialised : public CamApiTest {};

TEST_F(FeatureNodeUninitialised, NameFunctionsTestTheInitialisation)
{
    terminateAtEnd = false;
    uint32_t size = 64;
    char buffer[64];
    EXPECT_EQ(GetCamUserDefinedName(0x1234, buffer, &size), CAM_API_STS_NOT_INITIALIZED);
    EXPECT_EQ(SetCamUserDefinedName(0x1234, "x"), CAM_API_STS_NOT_INITIALIZED);
}
