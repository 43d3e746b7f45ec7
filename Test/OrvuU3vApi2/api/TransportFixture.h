// Shared set-up of the tests that drive the built transport library through its exported
// functions: a private ORVUCAMSDK (with lib/) and HOME per test, the simulated cameras'
// test API, and a terminate after every test. Each test runs in its own process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "U3vApi.h"
#include "camsim.h"

// The simulator's test API, resolved with dlsym so that the test still starts (and skips)
// when the real libusb got loaded.
struct Camsim {
    bool Load();
    int (*reset)() = nullptr;
    int (*camera_count)() = nullptr;
    int (*reload_config)() = nullptr;
    int (*unplug)(int) = nullptr;
    int (*unplug_mid_frame)(int, uint32_t) = nullptr;
    int (*plug)(int) = nullptr;
    int (*set_held_by_other)(int, int) = nullptr;
    int (*set_access_denied)(int, int) = nullptr;
    int (*set_vendor_string_broken)(int, int) = nullptr;
    int (*set_gencp_status)(int, uint64_t, uint32_t, uint16_t) = nullptr;
    int (*set_ack_delay)(int, uint32_t) = nullptr;
    int (*drop_acks)(int, uint32_t) = nullptr;
    int (*set_pending_acks)(int, uint32_t, uint32_t, uint32_t, uint16_t) = nullptr;
    int (*set_ack_length_error)(int, uint32_t, int32_t) = nullptr;
    uint64_t (*command_count)(int) = nullptr;
    int (*stall_event_handling)(uint32_t) = nullptr;
    int (*hold_event_handling)(int) = nullptr;
    int (*pass_event_round)() = nullptr;
    int (*wait_event_round_held)(uint32_t) = nullptr;
    uint64_t (*event_interrupts)() = nullptr;
    int (*wait_event_interrupts)(uint64_t, uint32_t) = nullptr;
    int (*hold_at)(int, int, uint32_t) = nullptr;
    int (*wait_held)(int, uint32_t) = nullptr;
    int (*release_hold)(int) = nullptr;
    int (*read_memory)(int, uint64_t, void*, uint32_t) = nullptr;
    int (*write_memory)(int, uint64_t, const void*, uint32_t) = nullptr;
    int (*override_register)(int, uint64_t, uint32_t) = nullptr;
    int (*set_stream_fault)(int, int, uint32_t, uint64_t) = nullptr;
    uint64_t (*frames_sent)(int) = nullptr;
    uint64_t (*next_block_id)(int) = nullptr;
    int (*set_link_rate)(int, double) = nullptr;
    uint64_t (*payload_size)(int) = nullptr;
    int64_t (*render_frame)(int, uint64_t, void*, uint64_t) = nullptr;
    uint64_t (*stamped_block_id)(const void*, size_t) = nullptr;
    int (*set_event_fault)(int, int, uint32_t, uint32_t) = nullptr;
    int (*inject_event)(int, uint16_t, const void*, uint32_t) = nullptr;
    uint64_t (*events_sent)(int) = nullptr;
    int (*set_usbfs_memory)(uint64_t) = nullptr;
    uint64_t (*usbfs_memory_used)() = nullptr;
};

// Holds the program's event handling while it lives, and lets it go however the test ends
// (a held event thread would keep the terminate from returning).
class EventHandlingHeld {
public:
    explicit EventHandlingHeld(const Camsim& sim) : sim_(sim) { sim_.hold_event_handling(1); }
    ~EventHandlingHeld() { Release(); }
    EventHandlingHeld(const EventHandlingHeld&) = delete;
    EventHandlingHeld& operator=(const EventHandlingHeld&) = delete;
    void Release() { sim_.hold_event_handling(0); }

private:
    const Camsim& sim_;
};

// Bootstrap and camera registers the tests use.
constexpr uint64_t kAbrmManufacturerName = 0x0004;
constexpr uint64_t kSirmBase = 0x20000;
constexpr uint64_t kSiControl = kSirmBase + 0x04;
constexpr uint64_t kSiPayloadTransferSize = kSirmBase + 0x1C;
constexpr uint64_t kSiPayloadTransferCount = kSirmBase + 0x20;
constexpr uint64_t kSiPayloadFinalTransfer1Size = kSirmBase + 0x24;
constexpr uint64_t kSiPayloadFinalTransfer2Size = kSirmBase + 0x28;
constexpr uint64_t kEiControl = 0x30000;
constexpr uint64_t kAcquisitionCommand = 0x20303C;  // 8 start, 1 stop
constexpr uint32_t kAcquisitionStartMultiFrame = 9;        // AcquisitionFrameCount frames
constexpr uint64_t kAcquisitionFrameCountValue = 0x20305C;  // value of the frame count block

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool HaveSimulator() const { return haveSim_; }
    // Declares the cameras in a configuration file and reloads the simulator with it.
    void UseCameras(const std::string& configText);
    // Initialises the library and opens the camera at 1-based list index iIdx.
    U3V_HANDLE InitAndOpen(uint32_t iIdx = 1, _U3V_SIG_HANDLE* removal = nullptr);
    uint32_t DeviceCount();
    uint32_t ReadWord(U3V_HANDLE hDev, uint64_t address, _U3V_CTRL_HDR* header = nullptr);
    std::string Text(U3V_HANDLE hDev, uint32_t iIdx, uint32_t type);
    void WriteWord(U3V_HANDLE hDev, uint64_t address, uint32_t value);

    // Streaming as a host sets it up: SIRM transfer sizes for `payloadSize` bytes in
    // transfers of at most `transferSize`, stream interface enabled, acquisition started.
    void ConfigureStream(U3V_HANDLE hDev, uint64_t payloadSize, uint32_t transferSize = 65536);
    void StartAcquisition(U3V_HANDLE hDev);
    void StopAcquisition(U3V_HANDLE hDev);
    void EnableEvents(U3V_HANDLE hDev);

    std::string root_;
    std::string sdk_;
    std::string home_;
    Camsim sim_;
    bool haveSim_ = false;
};

// Skips the test unless the simulated cameras are loaded.
#define REQUIRE_SIMULATOR()                                                                    \
    do {                                                                                       \
        if (!HaveSimulator()) GTEST_SKIP() << "the simulated cameras are not loaded (LD_LIBRARY_PATH)"; \
    } while (0)

// The library's own copy of an exported variable. (A program linked to the library gets a
// copy of its own for data it names directly; the library, bound symbolically, never sees it.)
template <typename T>
T* LibraryVariable(const char* name);

#ifdef ORVU_UNDER_SANITIZER
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "feeds unreadable pointers on purpose"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif
