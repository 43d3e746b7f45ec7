// What a camera keeps across unplug and re-plug (what a real one keeps in flash: saved
// user sets, user-defined name) and what starts again at power-up, and how a frame's
// block id and timestamp line up with its events.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SimHarness.h"

namespace simtest {
namespace {

constexpr uint64_t kWidth = 0x202098;
constexpr uint64_t kUserSetSelector = 0x220040, kUserSetLoad = 0x220044, kUserSetSave = 0x220048;
constexpr uint64_t kUserDefinedName = 0x184;

class CameraSimReplug : public SimTest {
protected:
    int write32(uint64_t address, uint32_t value) { return sim_->writeMemory(0, address, &value, 4); }
    uint32_t read32(uint64_t address) {
        uint32_t v = 0;
        EXPECT_EQ(sim_->readMemory(0, address, &v, 4), 0) << std::hex << address;
        return v;
    }
    void replug() {
        ASSERT_EQ(sim_->unplug(0), CAMSIM_OK);
        ASSERT_EQ(sim_->plug(0), CAMSIM_OK);
    }
};

// The threads of this process whose names begin "camsim " (this program's own name begins
// "camsim_"), sorted.
std::vector<int> threadsNamedCamsim() {
    std::vector<int> ids;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return ids;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        std::string name;
        std::getline(std::ifstream(std::string("/proc/self/task/") + e->d_name + "/comm"), name);
        if (name.rfind("camsim ", 0) == 0) ids.push_back(std::stoi(e->d_name));
    }
    closedir(tasks);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<int> listedThreads(const Api* sim) {
    std::vector<int> ids(8);
    const int n = sim->threadIds(0, ids.data(), int(ids.size()));
    ids.resize(size_t(std::max(n, 0)));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A benchmark places the camera's threads on a processor of their own as soon as the camera
// is plugged: by then each of them runs, is listed and carries its name (the stream and event
// senders once named themselves only when they first ran, often after the plug returned).
TEST_F(CameraSimReplug, APluggedCameraListsItsNamedThreadsAtOnce) {
    for (const char* step : {"reload", "replug"}) {
        SCOPED_TRACE(step);
        if (std::string(step) == "reload")
            ASSERT_EQ(sim_->reloadConfig(), CAMSIM_OK);
        else
            replug();
        const std::vector<int> listed = listedThreads(sim_);
        EXPECT_EQ(listed.size(), 3u) << "control, stream and event";
        // The unplugged camera's threads have been joined, but may still be ending.
        const std::vector<int> named = threadsNamedCamsim();
        EXPECT_TRUE(std::includes(named.begin(), named.end(), listed.begin(), listed.end()));
    }
    ASSERT_EQ(sim_->unplug(0), CAMSIM_OK);
    EXPECT_EQ(sim_->threadIds(0, nullptr, 0), 0);
    EXPECT_EQ(sim_->threadIds(1, nullptr, 0), CAMSIM_ERR_NO_CAMERA);
    ASSERT_EQ(sim_->plug(0), CAMSIM_OK);
}

TEST_F(CameraSimReplug, SavedUserSetsSurviveAReplugButNotAReset) {
    const uint32_t factoryWidth = read32(kWidth);
    ASSERT_EQ(write32(kWidth, 320), 0);
    ASSERT_EQ(write32(kUserSetSelector, 1), 0);
    ASSERT_EQ(write32(kUserSetSave, 1), 0);

    replug();
    EXPECT_EQ(read32(kWidth), factoryWidth) << "power-up loads the default set";
    ASSERT_EQ(write32(kUserSetSelector, 1), 0);
    ASSERT_EQ(write32(kUserSetLoad, 1), 0);
    EXPECT_EQ(read32(kWidth), 320u) << "user set 1 kept in flash";

    ASSERT_EQ(sim_->reset(), CAMSIM_OK);
    ASSERT_EQ(write32(kUserSetSelector, 1), 0);
    ASSERT_EQ(write32(kUserSetLoad, 1), 0);
    EXPECT_EQ(read32(kWidth), factoryWidth) << "a reset gives a factory-fresh camera";
}

TEST_F(CameraSimReplug, UserDefinedNameSurvivesAReplugButNotAReset) {
    char name[64] = "Line 3 left";
    ASSERT_EQ(sim_->writeMemory(0, kUserDefinedName, name, sizeof name), 0);
    replug();
    char back[64] = {};
    ASSERT_EQ(sim_->readMemory(0, kUserDefinedName, back, sizeof back), 0);
    EXPECT_STREQ(back, "Line 3 left");

    // Discovery reads it from the device-info descriptor.
    auto devs = listDevices(ctx_);
    ASSERT_EQ(devs.size(), 1u);
    libusb_config_descriptor* config = nullptr;
    ASSERT_EQ(libusb_get_config_descriptor(devs[0], 0, &config), 0);
    const uint8_t nameIndex = config->interface[0].altsetting[0].extra[18];
    libusb_free_config_descriptor(config);
    libusb_device_handle* h = nullptr;
    ASSERT_EQ(libusb_open(devs[0], &h), 0);
    unsigned char text[64] = {};
    EXPECT_GT(libusb_get_string_descriptor_ascii(h, nameIndex, text, sizeof text), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "Line 3 left");
    libusb_close(h);
    unrefAll(devs);

    ASSERT_EQ(sim_->reset(), CAMSIM_OK);
    ASSERT_EQ(sim_->readMemory(0, kUserDefinedName, back, sizeof back), 0);
    EXPECT_STREQ(back, "") << "the configured name";
}

// After a re-plug (a new power-up) and a frame the camera drops because the stream
// interface is off, the next frame's leader carries the FrameID of its ExposureEnd
// event, and its timestamp counts from the same power-up as the event's.
TEST_F(CameraSimReplug, LeaderAndEventsShareFrameIdAndClock) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // an old origin would show
    replug();
    Host host(ctx_);
    ASSERT_TRUE(host.open());
    ASSERT_EQ(libusb_claim_interface(host.handle(), 1), 0);
    ASSERT_EQ(libusb_claim_interface(host.handle(), 2), 0);
    ASSERT_EQ(host.write32(0x220000, 0x01080001), 0);  // Mono8
    ASSERT_EQ(host.write32(kWidth, 64), 0);
    ASSERT_EQ(host.write32(0x2020A0, 8), 0);            // height
    host.programStream(1024, 0, 512, 0);
    ASSERT_EQ(host.write32(kEirm, 1), 0);
    ASSERT_EQ(host.write32(0x2200C0, 4), 0);  // event selector: ExposureEnd
    ASSERT_EQ(host.write32(0x2200C4, 1), 0);  // its notification on
    ASSERT_EQ(host.write32(0x20703C, 1), 0);  // software trigger mode
    ASSERT_EQ(host.write32(kAcquisitionCommand, 8), 0);

    struct Stamp {
        uint64_t id = 0, timestamp = 0;
    };
    // An event packet: timestamp at 16, the frame id as its data at 24.
    auto exposureEnd = [&](Stamp* s) {
        uint8_t b[1024];
        int done = 0;
        const int r = libusb_bulk_transfer(host.handle(), 0x82, b, sizeof b, &done, 5000);
        if (r != 0 || done != 32) return ::testing::AssertionFailure() << "event: " << r << ", " << done << " bytes";
        std::memcpy(&s->timestamp, b + 16, 8);
        std::memcpy(&s->id, b + 24, 8);
        return ::testing::AssertionSuccess();
    };

    Stamp dropped, event, leader;
    ASSERT_EQ(host.write32(0x2070DC, 8), 0);  // trigger, stream interface off
    ASSERT_TRUE(exposureEnd(&dropped));
    ASSERT_EQ(host.write32(kSirm + 0x04, 1), 0);
    ASSERT_EQ(host.write32(0x2070DC, 8), 0);  // trigger, streaming
    uint8_t b[1024];
    int done = 0;
    ASSERT_EQ(libusb_bulk_transfer(host.handle(), 0x83, b, sizeof b, &done, 5000), 0);
    ASSERT_EQ(done, 52) << "leader";
    std::memcpy(&leader.id, b + 8, 8);
    std::memcpy(&leader.timestamp, b + 20, 8);
    ASSERT_TRUE(exposureEnd(&event));

    EXPECT_EQ(event.id, dropped.id + 1);
    EXPECT_EQ(leader.id, event.id) << "the dropped frame's block id is skipped";
    EXPECT_LE(event.timestamp, leader.timestamp) << "exposure ends before the leader goes out";

    host.write32(kAcquisitionCommand, 0);
    host.write32(kSirm + 0x04, 0);
    host.write32(kEirm, 0);
}

}  // namespace
}  // namespace simtest
