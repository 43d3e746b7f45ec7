// The transport log as the configuration file starts it, the ENTER/EXIT lines of the entry
// points, the diagnostics of a failed stream request, and the warning of a terminate whose
// wait for the transfers of closed channels ran out.
#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TransportFixture.h"

namespace {

bool EnoughDiskForLogs(const std::string& path) {
    struct statvfs fs {};
    if (statvfs(path.c_str(), &fs) != 0) return true;
    return static_cast<uint64_t>(fs.f_frsize) / 1024 * fs.f_bavail >= 204800;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the file at `path` comes to contain `text` within `limit`.
bool WaitForText(const std::string& path, const std::string& text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (ReadAll(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The one log file the library wrote into `folder`.
std::string LogFileIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(folder, ignored))
        if (e.path().filename().string().rfind("OrvuU3vApi2_", 0) == 0) files.push_back(e.path().string());
    return files.size() == 1 ? files[0] : std::string();
}

class TraceLog : public TransportTest {
protected:
    void WriteConfig(const std::string& text) { std::ofstream(sdk_ + "/lib/OrvuCamSDK.cfg") << text; }
};

TEST_F(TraceLog, ConfiguredFileLogRecordsEntryAndExitLines) {
    REQUIRE_SIMULATOR();
    if (!EnoughDiskForLogs(root_)) GTEST_SKIP() << "less than 200 MiB free: the log refuses to write";
    WriteConfig("OrvuU3vApi2,FILE,DEBUG,PATH=\"${HOME}/logs\"  // transport trace\n");
    const U3V_HANDLE hDev = InitAndOpen();
    _U3V_SIG_HANDLE sig;
    U3vSysCreateSignal(&sig);
    _U3V_STRM_BUF_INFO info{1, 4096, 0, 0, 0};
    U3V_HANDLE hStrm = 0;
    ASSERT_EQ(U3vStrmOpen(hDev, &sig, &info, &hStrm), U3V_API_STS_SUCCESS);
    U3V_HANDLE second = 0;
    EXPECT_EQ(U3vStrmOpen(hDev, &sig, &info, &second), U3V_API_STS_ALREADY_OPENED);
    EXPECT_EQ(U3vDevClose(0x1234), U3V_API_STS_INVALID_DEVICE_HANDLE);
    uint32_t word = 0;
    ASSERT_EQ(U3vDevReadMem(hDev, kSiPayloadTransferSize, 1, true, nullptr, &word), U3V_API_STS_SUCCESS);
    ASSERT_EQ(U3vSysTerminate(), U3V_API_STS_SUCCESS);
    U3vSysCloseSignal(&sig);

    const std::string file = LogFileIn(home_ + "/logs");
    ASSERT_FALSE(file.empty()) << "no time-stamped log file in " << home_ << "/logs";
    const std::string log = ReadAll(file);
    char opened[128];
    snprintf(opened, sizeof opened, "EXIT: U3vDevOpen,iIdx=1,*phDev=0x%llX\n", static_cast<unsigned long long>(hDev));
    EXPECT_NE(log.find("ENTER: U3vSysInitialize\n"), std::string::npos);
    EXPECT_NE(log.find(opened), std::string::npos);
    EXPECT_NE(log.find(",U3vStrmOpen,hDev=0x"), std::string::npos) << "stream open is traced without ENTER";
    EXPECT_EQ(log.find("ENTER: U3vStrmOpen"), std::string::npos);
    char streamOpened[128];
    snprintf(streamOpened, sizeof streamOpened, "EXIT: U3vStrmOpen,hDev=0x%llX,*phStrm=0x%llX\n",
             static_cast<unsigned long long>(hDev), static_cast<unsigned long long>(hStrm));
    EXPECT_NE(log.find(streamOpened), std::string::npos);
    // A refused open shows no stream handle.
    EXPECT_NE(log.find("EXIT: U3vStrmOpen(U3V_API_STS_ALREADY_OPENED)\n"), std::string::npos);
    EXPECT_EQ(log.find("*phStrm=0x0("), std::string::npos);
    EXPECT_NE(log.find("EXIT: U3vDevClose,hDev=0x1234(U3V_API_STS_INVALID_DEVICE_HANDLE)\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR,ThreadId:0x"), std::string::npos);
    EXPECT_NE(log.find(",rdata=0x"), std::string::npos);
    EXPECT_NE(log.find("EXIT: U3vSysTerminate\n"), std::string::npos);
    EXPECT_NE(log.find(",API INFO ,ThreadId:0x"), std::string::npos);
}

TEST_F(TraceLog, ConfiguredMemoryLogIsDumpedAtTerminate) {
    if (!EnoughDiskForLogs(root_)) GTEST_SKIP() << "less than 200 MiB free: the log refuses to write";
    WriteConfig("OrvuU3vApi2,MEMORY,65536,INFO,PATH=${HOME}/mem\n");
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    EXPECT_EQ(U3vSysInitialize(), U3V_API_STS_ALREADY_INITIALIZED);
    ASSERT_EQ(U3vSysTerminate(), U3V_API_STS_SUCCESS);
    const std::string file = LogFileIn(home_ + "/mem");
    ASSERT_FALSE(file.empty());
    const std::string log = ReadAll(file);
    EXPECT_EQ(log.rfind("OrvuU3vApi2 Ver.: 1.0.1\n", 0), 0u);
    EXPECT_NE(log.find("EXIT: U3vSysInitialize(U3V_API_STS_ALREADY_INITIALIZED)"), std::string::npos);
}

// The kernel's usbfs memory limit (usbcore.usbfs_memory_mb) bounds the transfers submitted at
// once: a stream whose transfers do not all fit is refused, the log names libusb's
// LIBUSB_ERROR_NO_MEM, nothing of it stays submitted, and with room the same stream opens.
TEST_F(TraceLog, StreamBeyondTheUsbfsMemoryLimitIsRefusedWithNoMem) {
    REQUIRE_SIMULATOR();
    if (!EnoughDiskForLogs(root_)) GTEST_SKIP() << "less than 200 MiB free: the log refuses to write";
    const std::string path = home_ + "/usbfs.txt";
    ASSERT_EQ(U3vLogInitializeFile(path.c_str(), false, 0), 0u);
    const U3V_HANDLE hDev = InitAndOpen();
    _U3V_SIG_HANDLE sig;
    U3vSysCreateSignal(&sig);
    const uint64_t control = sim_.usbfs_memory_used();
    ASSERT_GT(control, 0u) << "the control channel's transfers count too";
    // Room for 10 of the stream's 64 transfers of 64 KiB.
    ASSERT_EQ(sim_.set_usbfs_memory(control + 10 * 65536), 0);
    _U3V_STRM_BUF_INFO info{1, 65536, 0, 0, 0};
    U3V_HANDLE hStrm = 0;
    EXPECT_EQ(U3vStrmOpen(hDev, &sig, &info, &hStrm), U3V_API_STS_UNSUCCESSFUL);
    EXPECT_EQ(hStrm, 0u);
    EXPECT_EQ(sim_.usbfs_memory_used(), control);

    ASSERT_EQ(sim_.set_usbfs_memory(16u << 20), 0);  // the kernel's default
    ASSERT_EQ(U3vStrmOpen(hDev, &sig, &info, &hStrm), U3V_API_STS_SUCCESS);
    EXPECT_EQ(sim_.usbfs_memory_used(), control + 64 * 65536);
    U3vStrmClose(hStrm);
    U3vSysCloseSignal(&sig);
    U3vLogTerminate();
    EXPECT_NE(ReadAll(path).find("  OUVArmPipeRx(libusb_fill_bulk_transfer) Error! : -11(0xFFFFFFF5)\n"),
              std::string::npos);
}

// A channel whose transfers cannot end in time leaves them to end on the event thread; the
// terminate waits for them, a second, before it stops that thread, and says so when they still
// have not ended. The simulator holds the event thread: the close gives up on each cancelled
// transfer of the acknowledge reader, the next round takes all their cancellations and waits,
// and the terminate's wait runs out. Let go afterwards, that round ends them before libusb goes.
TEST_F(TraceLog, TerminateWaitsForTheTransfersOfClosedChannelsAndReportsThoseThatNeverEnded) {
    REQUIRE_SIMULATOR();
    if (!EnoughDiskForLogs(root_)) GTEST_SKIP() << "less than 200 MiB free: the log refuses to write";
    const std::string path = home_ + "/orphans.txt";
    ASSERT_EQ(U3vLogInitializeFile(path.c_str(), false, 0), 0u);
    const U3V_HANDLE hDev = InitAndOpen();
    EventHandlingHeld eventThread(sim_);
    ASSERT_EQ(sim_.wait_event_round_held(30000), 1);
    ASSERT_EQ(U3vDevClose(hDev), U3V_API_STS_SUCCESS);
    sim_.pass_event_round();
    ASSERT_EQ(sim_.wait_event_round_held(30000), 1);
    const auto start = std::chrono::steady_clock::now();
    std::thread terminate([] { U3vSysTerminate(); });
    const bool reported = WaitForText(path, "Transfers of closed channels never ended", std::chrono::seconds(30));
    const auto waited = std::chrono::steady_clock::now() - start;
    eventThread.Release();
    terminate.join();
    U3vLogTerminate();
    EXPECT_TRUE(reported) << "the terminate stopped the event thread without waiting for them";
    EXPECT_GE(waited, std::chrono::seconds(1)) << "the terminate gave them less than its second";
}

TEST_F(TraceLog, FailedStreamRequestWritesItsDiagnostics) {
    REQUIRE_SIMULATOR();
    if (!EnoughDiskForLogs(root_)) GTEST_SKIP() << "less than 200 MiB free: the log refuses to write";
    UseCameras("[camera]\nmax_frame_rate = 25\n");
    const std::string path = home_ + "/diag.txt";
    ASSERT_EQ(U3vLogInitializeFile(path.c_str(), false, 0), 0u);
    const U3V_HANDLE hDev = InitAndOpen();
    const uint64_t payload = sim_.payload_size(0);
    _U3V_SIG_HANDLE sig;
    U3vSysCreateSignal(&sig);
    _U3V_STRM_BUF_INFO info{1, static_cast<uint32_t>(payload), 0, 0, 0};
    U3V_HANDLE hStrm = 0;
    ASSERT_EQ(U3vStrmOpen(hDev, &sig, &info, &hStrm), U3V_API_STS_SUCCESS);
    std::vector<uint8_t> buffer(payload), leader(52), trailer(32);
    _U3V_STRM_REQ req{0, leader.data(), buffer.data(), trailer.data(), 0};
    ASSERT_EQ(U3vStrmPutRequest(hStrm, &req), U3V_API_STS_SUCCESS);
    ConfigureStream(hDev, payload);
    ASSERT_EQ(sim_.set_stream_fault(0, 1 /* trailer status */, 1, 0), 0);
    StartAcquisition(hDev);
    _U3V_STRM_REQ* done = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (U3vStrmGetRequest(hStrm, &done) != U3V_API_STS_SUCCESS && std::chrono::steady_clock::now() < deadline)
        U3vSysWaitForSignal(&sig, 100);
    ASSERT_EQ(done, &req);
    ASSERT_EQ(req.Status, U3V_REQ_STS_PACKET_STATUS_ERROR);
    StopAcquisition(hDev);
    U3vStrmClose(hStrm);
    U3vSysCloseSignal(&sig);
    U3vLogTerminate();

    const std::string log = ReadAll(path);
    EXPECT_NE(log.find("\n Request Status Error! (0x00000004)\n"), std::string::npos);
    char size[64];
    snprintf(size, sizeof size, " PayloadSize=%d\n", static_cast<int>(payload));
    EXPECT_NE(log.find(size), std::string::npos);
    EXPECT_NE(log.find(" SIPayloadTransferSize=65536\n"), std::string::npos);
    EXPECT_NE(log.find(" <LEADER>\n 55 33 56 4C"), std::string::npos);
    EXPECT_NE(log.find("\n <TRAILER>\n 55 33 56 54"), std::string::npos);
    EXPECT_NE(log.find("EXIT: U3vStrmGetRequest,hStrm=0x"), std::string::npos);
}

}  // namespace
