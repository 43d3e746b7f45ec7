// The cameras a configuration file declares, and the description file each serves
// through the manifest (plain or ZIP, its own or one from the corpus).
#include <dirent.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "SimHarness.h"

namespace simtest {
namespace {

// Fixture that writes a configuration file, points ORVU_CAMSIM_CONFIG at it and reloads the
// simulator. TearDown unsets the variable and reloads again before deleting the file, so later
// tests do not see this file's cameras.
class CameraSimConfig : public SimTest {
protected:
    void TearDown() override {
        unsetenv("ORVU_CAMSIM_CONFIG");
        // Guarded because sim_ may be null here.
        if (sim_) sim_->reloadConfig();
        std::remove(path_.c_str());
        SimTest::TearDown();
    }
    void useConfig(const std::string& text) {
        // The pid in the name keeps concurrent test processes from sharing one file.
        path_ = ::testing::TempDir() + "camsim_config_" + std::to_string(getpid()) + ".cfg";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // reload reads the file.
        std::ofstream(path_) << text;
        setenv("ORVU_CAMSIM_CONFIG", path_.c_str(), 1);
        ASSERT_EQ(sim_->reloadConfig(), CAMSIM_OK);
    }
    // The description file as the manifest describes it: its bytes and file type.
    static std::vector<uint8_t> fetchDescription(Host& h, uint32_t* fileType) {
        // The word at 0x1D0 gives the manifest table's address; the table's first 64-bit word is
        // the entry count, expected to be one.
        const uint64_t table = h.read64(0x1D0);
        EXPECT_EQ(h.read64(table), 1u);
        uint8_t entry[64];
        // The first 64-byte entry follows the count: info word at offset 4, address at 8, size at
        // 16.
        EXPECT_EQ(h.read(table + 8, entry, 64), 0);
        uint32_t info;
        uint64_t address, size;
        std::memcpy(&info, entry + 4, 4);
        std::memcpy(&address, entry + 8, 8);
        std::memcpy(&size, entry + 16, 8);
        *fileType = (info >> 10) & 0x3F;
        // The size is rounded up to whole quadlets for reading, so 1001 bytes are read as 1004,
        // then trimmed back.
        std::vector<uint8_t> bytes((size + 3) / 4 * 4);
        // Reads go in chunks of at most 1012 bytes, with the remainder last: 2500 bytes are read
        // as 1012, 1012 and 476.
        for (uint64_t at = 0; at < bytes.size(); at += 1012) {
            uint16_t n = uint16_t(std::min<uint64_t>(1012, bytes.size() - at));
            EXPECT_EQ(h.read(address + at, bytes.data() + at, n), 0) << at;
        }
        bytes.resize(size);
        return bytes;
    }
    // Returns the first archive entry's text, or an empty string when the archive cannot be opened
    // or read fully.
    static std::string unzipFirst(const std::vector<uint8_t>& archive) {
        zip_error_t error;
        zip_error_init(&error);
        // The source does not free the vector's bytes. Once the archive opens, zip_close frees the
        // source; otherwise it is freed below.
        zip_source_t* src = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
        zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
        std::string text;
        if (za) {
            zip_stat_t st;
            if (zip_stat_index(za, 0, 0, &st) == 0) {
                text.resize(st.size);
                zip_file_t* f = zip_fopen_index(za, 0, 0);
                // A short read empties the text, so the comparison with the XML fails.
                if (f && zip_fread(f, text.data(), st.size) != zip_int64_t(st.size)) text.clear();
                if (f) zip_fclose(f);
            }
            zip_close(za);
        } else if (src) {
            zip_source_free(src);
        }
        zip_error_fini(&error);
        return text;
    }
    std::string path_;
};

// Counts expand into consecutive cameras: 2 + 1 + 2 gives five, and the trailing number of each
// serial counts up, carrying into a new digit as 99999999999999999999999 becomes
// 100000000000000000000000. Blocks without vendor_id keep the default vendor id.
TEST_F(CameraSimConfig, CountAndIdentityOfTheCameras) {
    useConfig(
        "# two of one model, one of another\n"
        "[camera]\n"
        "count = 2\n"
        "model = OC-U3-500C\n"
        "serial = CAM0098\n"
        "[camera]\n"
        "vendor_id = 0x1234\n"
        "serial = OTHER\n"
        "user_name = left\n"
        "[camera]\n"
        "count = 2\n"
        "serial = 99999999999999999999999\n");
    EXPECT_EQ(sim_->cameraCount(), 5);
    auto devs = listDevices(ctx_);
    ASSERT_EQ(devs.size(), 5u);
    const char* serials[] = {"CAM0098", "CAM0099", "OTHER", "99999999999999999999999", "100000000000000000000000"};
    const uint16_t vendors[] = {ORVU_U3V_VENDOR_ID, ORVU_U3V_VENDOR_ID, 0x1234, ORVU_U3V_VENDOR_ID,
                                ORVU_U3V_VENDOR_ID};
    for (size_t i = 0; i < 5; ++i) {
        libusb_device_descriptor d;
        ASSERT_EQ(libusb_get_device_descriptor(devs[i], &d), 0);
        EXPECT_EQ(d.idVendor, vendors[i]);
        libusb_device_handle* h = nullptr;
        ASSERT_EQ(libusb_open(devs[i], &h), 0);
        unsigned char text[64];
        // Each camera's serial is read back through its USB string descriptor.
        ASSERT_GT(libusb_get_string_descriptor_ascii(h, d.iSerialNumber, text, sizeof text), 0);
        EXPECT_STREQ(reinterpret_cast<char*>(text), serials[i]);
        libusb_close(h);
    }
    unrefAll(devs);
}

TEST_F(CameraSimConfig, SensorAndPixelFormatsReachTheCamera) {
    // Sensor size and the first listed format become the power-up values. The value at kSirm +
    // 0x08 follows from them: 640 × 480 × 2 bytes for Mono16 is 614400.
    useConfig("[camera]\nwidth = 640\nheight = 480\npixel_formats = Mono16, Mono8\n");
    Host h(ctx_);
    ASSERT_TRUE(h.open());
    EXPECT_EQ(h.read32(0x220024), 640u);         // sensor width
    EXPECT_EQ(h.read32(0x220028), 480u);         // sensor height
    EXPECT_EQ(h.read32(0x220000), 0x01100007u);  // the first format: Mono16
    EXPECT_EQ(h.read64(kSirm + 0x08), 640u * 480u * 2u);
}

// Every format the camera streams can be named, not only a few: one camera per name, each
// starting in its format; and a list of colour formats, every one of which the camera takes.
TEST_F(CameraSimConfig, EveryStreamedFormatCanBeNamed) {
    // Each name with the 32-bit code the camera must report in its pixel format register.
    const struct {
        const char* name;
        uint32_t code;
    } formats[] = {
        {"Mono8", 0x01080001},     {"Mono10", 0x01100003},          {"Mono12", 0x01100005},
        {"Mono16", 0x01100007},    {"BayerGR8", 0x01080008},        {"BayerRG8", 0x01080009},
        {"BayerGB8", 0x0108000A},  {"BayerBG8", 0x0108000B},        {"BayerGR10", 0x0110000C},
        {"BayerRG10", 0x0110000D}, {"BayerGB10", 0x0110000E},       {"BayerBG10", 0x0110000F},
        {"BayerGR12", 0x01100010}, {"BayerRG12", 0x01100011},       {"BayerGB12", 0x01100012},
        {"BayerBG12", 0x01100013}, {"RGB8", 0x02180014},            {"BGR8", 0x02180015},
        {"BGR10", 0x02300019},     {"BGR12", 0x0230001B},           {"YUV411_8_UYYVYY", 0x020C001E},
        {"YUV422_8_UYVY", 0x0210001F}, {"YUV8_UYV", 0x02180020},
    };
    std::string text;
    // One camera block per name, so camera i starts in format i.
    for (const auto& f : formats) text += std::string("[camera]\npixel_formats = ") + f.name + "\n";
    useConfig(text);
    ASSERT_EQ(sim_->cameraCount(), int(std::size(formats)));
    for (size_t i = 0; i < std::size(formats); ++i) {
        Host h(ctx_);
        // open(i) opens the i-th listed camera.
        ASSERT_TRUE(h.open(int(i))) << formats[i].name;
        EXPECT_EQ(h.read32(0x220000), formats[i].code) << formats[i].name;
    }

    // A list limits the formats: each listed one can be written and read back, and one outside the
    // list is refused with a nonzero status.
    useConfig("[camera]\npixel_formats = BayerRG8, BayerRG12, RGB8, BGR8, YUV422_8_UYVY\n");
    Host h(ctx_);
    ASSERT_TRUE(h.open());
    EXPECT_EQ(h.read32(0x220000), 0x01080009u);
    // The loop ends back on BayerRG8, so every code is both set and then left.
    for (uint32_t code : {0x01100011u, 0x02180014u, 0x02180015u, 0x0210001Fu, 0x01080009u}) {
        EXPECT_EQ(h.write32(0x220000, code), 0) << std::hex << code;
        EXPECT_EQ(h.read32(0x220000), code);
    }
    EXPECT_NE(h.write32(0x220000, 0x01080001u), 0) << "Mono8 is not in the list";
}

TEST_F(CameraSimConfig, BrokenLinesAreSkipped) {
    // A value that does not parse and a line without '=' are ignored, while later keys in the same
    // block still apply.
    useConfig("[camera]\nwidth = lots\nnonsense\nserial = KEPT\n");
    ASSERT_EQ(sim_->cameraCount(), 1);
    Host h(ctx_);
    ASSERT_TRUE(h.open());
    char serial[64] = {};
    // The serial is expected as 64 zero-padded bytes at 0x144.
    ASSERT_EQ(h.read(0x144, serial, 64), 0);
    EXPECT_STREQ(serial, "KEPT");
}

TEST_F(CameraSimConfig, DescriptionFileServedPlainOrZipped) {
    // description = zip makes the second camera serve the same XML compressed.
    useConfig("[camera]\nserial = PLAIN\n[camera]\nserial = ZIPPED\ndescription = zip\n");
    Host plain(ctx_), zipped(ctx_);
    ASSERT_TRUE(plain.open(0));
    ASSERT_TRUE(zipped.open(1));
    uint32_t type = 99;
    std::vector<uint8_t> xml = fetchDescription(plain, &type);
    EXPECT_EQ(type, 0u);
    ASSERT_GT(xml.size(), 100u);
    EXPECT_EQ(std::string(xml.begin(), xml.begin() + 5), "<?xml");
    std::vector<uint8_t> archive = fetchDescription(zipped, &type);
    EXPECT_EQ(type, 1u);
    ASSERT_GT(archive.size(), 4u);
    EXPECT_EQ(std::memcmp(archive.data(), "PK\x03\x04", 4), 0);
    // The archive must be smaller than the XML it holds and unpack to it byte for byte.
    EXPECT_LT(archive.size(), xml.size());
    EXPECT_EQ(unzipFirst(archive), std::string(xml.begin(), xml.end()));
}

TEST_F(CameraSimConfig, CorpusFileServedOverAPlainRegisterSpace) {
    const std::string folder = std::string(ORVU_GENICAM_DIR) + "/corpus";
    const std::string file = folder + "/Basler-a2A2600-20gmBAS.xml";
    // Skipped when the corpus folder is absent; a missing file in a present folder fails instead.
    if (DIR* dir = opendir(folder.c_str())) closedir(dir);
    else GTEST_SKIP() << "corpus folder " << folder << " is absent";
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << "corpus file " << file << " is listed but missing, unreadable or empty";
    useConfig("[camera]\ndescription_file = " + file + "\n");
    Host h(ctx_);
    ASSERT_TRUE(h.open());
    uint32_t type = 99;
    std::vector<uint8_t> served = fetchDescription(h, &type);
    EXPECT_EQ(type, 0u);
    EXPECT_TRUE(std::string(served.begin(), served.end()) == text.str());
    // Addresses of the foreign file's registers behave as plain memory.
    EXPECT_EQ(h.read32(0x1F0000), 0u);
    ASSERT_EQ(h.write32(0x1F0000, 0xCAFE), 0);
    EXPECT_EQ(h.read32(0x1F0000), 0xCAFEu);
}

// plain_memory: every address that neither the bootstrap blocks nor the model implement is
// memory, zero at power-up, at any alignment; what they implement keeps its own rules.
TEST_F(CameraSimConfig, PlainMemoryFillsEveryAddressTheCameraLacks) {
    useConfig("[camera]\nserial = PLAIN\nplain_memory = yes\n[camera]\nserial = STRICT\nplain_memory = no\n");
    // Four addresses the strict camera lacks: two gaps, one address above 32 bits, and the quadlet
    // just before the first block.
    constexpr uint64_t kBootstrapGap = 0x1F0000, kModelGap = 0x300000, kAbove32Bits = 0x100000010ull;
    constexpr uint64_t kBeforeFirstBlock = 0x20201C;  // the quadlet before the first IIDC2 block
    constexpr uint64_t kSensorWidth = 0x220024;       // a read-only model register
    uint32_t v = 0;
    {
        Host strict(ctx_);
        ASSERT_TRUE(strict.open(1));
        for (uint64_t a : {kBootstrapGap, kModelGap, kAbove32Bits, kBeforeFirstBlock}) {
            // The strict camera answers 0x8003 to reads and writes at each of them, and also to an
            // 8-byte read that starts in a gap and ends at the model space's start.
            EXPECT_EQ(strict.read(a, &v, 4), 0x8003) << std::hex << a;
            EXPECT_EQ(strict.write32(a, 1), 0x8003) << std::hex << a;
        }
        uint32_t pair[2];
        EXPECT_EQ(strict.read(0x1FFFFC, pair, 8), 0x8003);
        ASSERT_EQ(strict.read(kBeforeFirstBlock + 4, &v, 4), 0) << "the first block is implemented";
    }
    Host h(ctx_);
    ASSERT_TRUE(h.open(0));
    for (uint64_t a : {kBootstrapGap, kModelGap, kAbove32Bits, kBeforeFirstBlock}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(h.read32(a), 0u);
        // Each address gets a distinct value, so a write that landed at another of them would
        // show.
        ASSERT_EQ(h.write32(a, 0xA5A5A5A5u + uint32_t(a)), 0);
        EXPECT_EQ(h.read32(a), 0xA5A5A5A5u + uint32_t(a));
    }
    const uint8_t odd[3] = {1, 2, 3};
    // An unaligned 3-byte write leaves its neighbours zero: reading 5 bytes from one address
    // before gives 0, 1, 2, 3, 0.
    ASSERT_EQ(h.write(kModelGap + 0x101, odd, 3), 0);
    uint8_t back[5] = {};
    ASSERT_EQ(h.read(kModelGap + 0x100, back, 5), 0);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), (std::vector<uint8_t>{0, 1, 2, 3, 0}));
    // Across the start of the model's space.
    const uint32_t pair[2] = {0x11111111, 0x22222222};
    ASSERT_EQ(h.write(0x1FFFFC, pair, 8), 0);
    EXPECT_EQ(h.read32(0x1FFFFC), pair[0]);
    EXPECT_EQ(h.read32(0x200000), pair[1]);

    const uint32_t width = h.read32(kSensorWidth);
    EXPECT_GT(width, 0u);
    // Read-only model registers still refuse writes with 0x8004 and keep their value, even with
    // plain memory on.
    EXPECT_EQ(h.write32(kSensorWidth, 7), 0x8004);
    EXPECT_EQ(h.read32(kSensorWidth), width);
    // One access over both: each part keeps its rules; a refused model part writes nothing.
    uint32_t both[2] = {};
    // An 8-byte read over the gap quadlet and the first block joins both parts.
    ASSERT_EQ(h.read(kBeforeFirstBlock, both, 8), 0);
    EXPECT_EQ(both[0], 0xA5A5A5A5u + uint32_t(kBeforeFirstBlock));
    EXPECT_EQ(h.read32(kBeforeFirstBlock + 4), both[1]);
    const uint32_t refused[2] = {0x12345678, 0x9ABCDEF0};
    EXPECT_EQ(h.write(kBeforeFirstBlock, refused, 8), 0x8004);
    // The plain quadlet keeps its earlier value, so the refused write changed neither part.
    EXPECT_EQ(h.read32(kBeforeFirstBlock), 0xA5A5A5A5u + uint32_t(kBeforeFirstBlock));

    // Power-up clears it.
    h.close();
    ASSERT_EQ(sim_->unplug(0), CAMSIM_OK);
    ASSERT_EQ(sim_->plug(0), CAMSIM_OK);
    Host again(ctx_);
    ASSERT_TRUE(again.open(0));
    for (uint64_t a : {kBootstrapGap, kModelGap, kAbove32Bits, kBeforeFirstBlock}) EXPECT_EQ(again.read32(a), 0u) << std::hex << a;
}

TEST_F(CameraSimConfig, RelativeDescriptionFileIsFoundNextToTheConfiguration) {
    // A relative description_file resolves against the configuration file's folder, which here is
    // the test temp directory.
    const std::string name = "camsim_served_" + std::to_string(getpid()) + ".xml";
    const std::string text = "<?xml version=\"1.0\"?>\n<RegisterDescription/>\n";
    std::ofstream(::testing::TempDir() + name) << text;
    useConfig("[camera]\ndescription_file = " + name + "\n");
    Host h(ctx_);
    ASSERT_TRUE(h.open());
    uint32_t type = 99;
    std::vector<uint8_t> served = fetchDescription(h, &type);
    EXPECT_EQ(std::string(served.begin(), served.end()), text);
    std::remove((::testing::TempDir() + name).c_str());
}

}  // namespace
}  // namespace simtest
