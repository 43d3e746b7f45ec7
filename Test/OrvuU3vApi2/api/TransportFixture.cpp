/*
 * Binds the simulator's test functions by name and implements TransportTest's life cycle and
 * helpers. SetUp builds a fresh temporary tree with sdk/lib and home, and points ORVUCAMSDK and
 * HOME at it. Only when every simulator symbol resolved does it reload and reset the simulator.
 * TearDown terminates the transport library and deletes the tree. The other helpers wrap single
 * exported calls in gtest checks, and the stream and acquisition helpers are sequences of
 * WriteWord register writes.
 */
#include "TransportFixture.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {
// RTLD_DEFAULT searches all objects already loaded, so a name none of them exports leaves fn null
// and returns false.
template <typename Fn>
bool Bind(Fn*& fn, const char* name) {
    fn = reinterpret_cast<Fn*>(dlsym(RTLD_DEFAULT, name));
    return fn != nullptr;
}
}  // namespace

bool Camsim::Load() {
    // The &= operator does not short-circuit, so every Bind runs even after a failure, and ok ends
    // true only if all 39 names resolved.
    bool ok = Bind(reset, "camsim_reset");
    ok &= Bind(camera_count, "camsim_camera_count");
    ok &= Bind(reload_config, "camsim_reload_config");
    ok &= Bind(unplug, "camsim_unplug");
    ok &= Bind(unplug_mid_frame, "camsim_unplug_mid_frame");
    ok &= Bind(plug, "camsim_plug");
    ok &= Bind(set_held_by_other, "camsim_set_held_by_other");
    ok &= Bind(set_access_denied, "camsim_set_access_denied");
    ok &= Bind(set_vendor_string_broken, "camsim_set_vendor_string_broken");
    ok &= Bind(set_gencp_status, "camsim_set_gencp_status");
    ok &= Bind(set_ack_delay, "camsim_set_ack_delay");
    ok &= Bind(drop_acks, "camsim_drop_acks");
    ok &= Bind(set_pending_acks, "camsim_set_pending_acks");
    ok &= Bind(set_ack_length_error, "camsim_set_ack_length_error");
    ok &= Bind(command_count, "camsim_command_count");
    ok &= Bind(stall_event_handling, "camsim_stall_event_handling");
    ok &= Bind(hold_event_handling, "camsim_hold_event_handling");
    ok &= Bind(pass_event_round, "camsim_pass_event_round");
    ok &= Bind(wait_event_round_held, "camsim_wait_event_round_held");
    ok &= Bind(event_interrupts, "camsim_event_interrupts");
    ok &= Bind(wait_event_interrupts, "camsim_wait_event_interrupts");
    ok &= Bind(hold_at, "camsim_hold_at");
    ok &= Bind(wait_held, "camsim_wait_held");
    ok &= Bind(release_hold, "camsim_release_hold");
    ok &= Bind(read_memory, "camsim_read_memory");
    ok &= Bind(write_memory, "camsim_write_memory");
    ok &= Bind(override_register, "camsim_override_register");
    ok &= Bind(set_stream_fault, "camsim_set_stream_fault");
    ok &= Bind(frames_sent, "camsim_frames_sent");
    ok &= Bind(next_block_id, "camsim_next_block_id");
    ok &= Bind(set_link_rate, "camsim_set_link_rate");
    ok &= Bind(payload_size, "camsim_payload_size");
    ok &= Bind(render_frame, "camsim_render_frame");
    ok &= Bind(stamped_block_id, "camsim_stamped_block_id");
    ok &= Bind(set_event_fault, "camsim_set_event_fault");
    ok &= Bind(inject_event, "camsim_inject_event");
    ok &= Bind(events_sent, "camsim_events_sent");
    ok &= Bind(set_usbfs_memory, "camsim_set_usbfs_memory");
    ok &= Bind(usbfs_memory_used, "camsim_usbfs_memory_used");
    return ok;
}

void TransportTest::SetUp() {
    // mkdtemp rewrites the XXXXXX in place, so pattern then names the newly created directory.
    char pattern[] = "/tmp/orvu-transport-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    sdk_ = root_ + "/sdk";
    home_ = root_ + "/home";
    std::filesystem::create_directories(sdk_ + "/lib");
    std::filesystem::create_directories(home_);
    // Overwriting makes the library under test read its SDK folder and home from this test's tree.
    // The simulator's configuration variable stays cleared until UseCameras sets one.
    setenv("ORVUCAMSDK", sdk_.c_str(), 1);
    setenv("HOME", home_.c_str(), 1);
    unsetenv("ORVU_CAMSIM_CONFIG");
    // When haveSim_ is false some pointers may be null, so none of them is called here.
    haveSim_ = sim_.Load();
    if (haveSim_) {
        sim_.reload_config();
        sim_.reset();
    }
}

void TransportTest::TearDown() {
    // The error_code overload of remove_all reports a failure into ignored instead of throwing
    // from TearDown.
    U3vSysTerminate();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

template <typename T>
T* LibraryVariable(const char* name) {
    // With RTLD_NOLOAD, dlopen never loads the library, so null means it is not in the process;
    // the dlclose only drops the reference this call added.
    void* library = dlopen(ORVU_TRANSPORT_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    T* variable = static_cast<T*>(dlsym(library, name));
    dlclose(library);
    return variable;
}
template uint8_t* LibraryVariable<uint8_t>(const char*);
template void** LibraryVariable<void*>(const char*);

void TransportTest::UseCameras(const std::string& configText) {
    const std::string path = root_ + "/cameras.cfg";
    std::ofstream(path) << configText;
    setenv("ORVU_CAMSIM_CONFIG", path.c_str(), 1);
    // A failed ASSERT returns only from UseCameras and skips reset; the calling test goes on,
    // marked failed.
    ASSERT_EQ(sim_.reload_config(), 0);
    sim_.reset();
}

// EXPECT rather than ASSERT, so the test goes on after a failed open and gets 0 when hDev was not
// set.
U3V_HANDLE TransportTest::InitAndOpen(uint32_t iIdx, _U3V_SIG_HANDLE* removal) {
    EXPECT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    U3V_HANDLE hDev = 0;
    EXPECT_EQ(U3vDevOpen(iIdx, removal, &hDev), U3V_API_STS_SUCCESS);
    EXPECT_NE(hDev, 0u);
    return hDev;
}

uint32_t TransportTest::DeviceCount() {
    uint32_t n = 0;
    EXPECT_EQ(U3vSysGetNumOfDevices(&n), U3V_API_STS_SUCCESS);
    return n;
}

uint32_t TransportTest::ReadWord(U3V_HANDLE hDev, uint64_t address, _U3V_CTRL_HDR* header) {
    // The value is returned unchanged if the read stores nothing; local takes the header when the
    // caller wants none.
    uint32_t value = 0xDEADBEEF;
    _U3V_CTRL_HDR local{};
    EXPECT_EQ(U3vDevReadMem(hDev, address, 1, true, header != nullptr ? header : &local, &value),
              U3V_API_STS_SUCCESS);
    return value;
}

std::string TransportTest::Text(U3V_HANDLE hDev, uint32_t iIdx, uint32_t type) {
    char buffer[80] = {};
    uint64_t size = sizeof buffer;
    EXPECT_EQ(U3vDevGetInformation(hDev, iIdx, type, &size, buffer), U3V_API_STS_SUCCESS);
    return buffer;
}

void TransportTest::WriteWord(U3V_HANDLE hDev, uint64_t address, uint32_t value) {
    _U3V_CTRL_HDR header{};
    uint16_t written = 0;
    // These ASSERTs return only from WriteWord, so ConfigureStream's later writes still run after
    // one fails; written must be 4, the bytes of the one word.
    ASSERT_EQ(U3vDevWriteMem(hDev, address, 1, &value, true, &header, &written), U3V_API_STS_SUCCESS);
    ASSERT_EQ(header.status, 0) << std::hex << address;
    EXPECT_EQ(written, 4);
}

void TransportTest::ConfigureStream(U3V_HANDLE hDev, uint64_t payloadSize, uint32_t transferSize) {
    // As the camera library programs it: the last 32 bytes of a remainder go in a transfer
    // of their own, so every transfer of a block ends on a short packet or a full buffer and
    // never runs on into the trailer.
    const uint32_t count = static_cast<uint32_t>(payloadSize / transferSize);
    const uint32_t rest = static_cast<uint32_t>(payloadSize % transferSize);
    // With the default 65536, a payloadSize of 100000 gives count 1 and rest 34464, split into
    // 34432 and 32. A payloadSize of 65556 gives rest 20, so the final sizes are 20 and 0, and
    // 131072 gives count 2 with both finals 0. transferSize must be non-zero.
    const bool split = (payloadSize & 0xFFFF) != 0 && rest > 32;
    WriteWord(hDev, kSiPayloadTransferSize, transferSize);
    WriteWord(hDev, kSiPayloadTransferCount, count);
    WriteWord(hDev, kSiPayloadFinalTransfer1Size, split ? rest - 32 : rest);
    WriteWord(hDev, kSiPayloadFinalTransfer2Size, split ? 32 : 0);
    WriteWord(hDev, kSiControl, 1);
}

void TransportTest::StartAcquisition(U3V_HANDLE hDev) { WriteWord(hDev, kAcquisitionCommand, 8); }
void TransportTest::StopAcquisition(U3V_HANDLE hDev) { WriteWord(hDev, kAcquisitionCommand, 1); }
void TransportTest::EnableEvents(U3V_HANDLE hDev) { WriteWord(hDev, kEiControl, 1); }
