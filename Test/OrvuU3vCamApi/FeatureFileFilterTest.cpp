// Loading a feature file: which lines reach the feature bag.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "FeatureFileFilter.h"

namespace {

const char kSavedFile[] =
    "// This file was created by OrvuCamSDK.\n"
    "// ModelName=OC-U3-2300M\n"
    "// DeviceVersion=1.0.0\n"
    "// SerialNumber=SIM00001\n"
    "# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n"
    "# GenApi persistence file (version 3.0.0)\n"
    "# \n"
    "Width\t640\n"
    "DPCEnable\t1\n"
    "Gain\t3\n";

std::string Filter(const std::string& text, const char* model, const char* serial, bool dpc)
{
    std::istringstream in(text);
    return FilterFeatureFile(in, model, serial, dpc);
}

const char kBody[] = "# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n# GenApi persistence file (version 3.0.0)\n# \n";

}  // namespace

TEST(FeatureFileFilter, SameCameraKeepsDefectPixelLinesOnlyWhenAsked)
{
    EXPECT_EQ(Filter(kSavedFile, "OC-U3-2300M", "SIM00001", true),
              std::string(kBody) + "Width\t640\nDPCEnable\t1\nGain\t3\n");
    EXPECT_EQ(Filter(kSavedFile, "OC-U3-2300M", "SIM00001", false), std::string(kBody) + "Width\t640\nGain\t3\n");
}

TEST(FeatureFileFilter, OtherCameraDropsDefectPixelLines)
{
    const struct {
        const char* model;
        const char* serial;
    } others[] = {{"OC-U3-5000C", "SIM00001"}, {"OC-U3-2300M", "SIM00002"}, {nullptr, "SIM00001"}, {"OC-U3-2300M", nullptr}};
    for (const auto& other : others)
        EXPECT_EQ(Filter(kSavedFile, other.model, other.serial, true), std::string(kBody) + "Width\t640\nGain\t3\n");
}

TEST(FeatureFileFilter, PlainPersistenceTextLoadsWithoutItsDefectPixelLines)
{
    std::string plain = std::string(kBody) + "Width\t640\nDPCEnable\t1\n";
    EXPECT_EQ(Filter(plain, "OC-U3-2300M", "SIM00001", true), std::string(kBody) + "Width\t640\n");
}

TEST(FeatureFileFilter, ForeignCommentInFirstLineIsKept)
{
    std::string foreign = std::string("// written by hand\n") + kBody + "Width\t640\n";
    EXPECT_EQ(Filter(foreign, "M", "S", false), foreign);
}

TEST(FeatureFileFilter, MissingHeaderLineDoesNotPushTheOthersIntoTheBag)
{
    // Saved by a camera whose model name did not fit: the other header lines moved up.
    std::string shifted = "// This file was created by OrvuCamSDK.\n// DeviceVersion=1\n// SerialNumber=S\n" +
                          std::string(kBody) + "Width\t640\nDPCEnable\t1\n";
    EXPECT_EQ(Filter(shifted, "M", "S", true), std::string(kBody) + "Width\t640\n");
}

TEST(FeatureFileFilter, TransportLayerLockIsNeverLoaded)
{
    // Every form in which the bag reader would take the line as this feature.
    std::string file = std::string(kBody) + "TLParamsLocked\t1\nWidth\t640\nTLParamsLocked 1\nTLParamsLocked\r\n" +
                       "TLParamsLockedX\t1\nTLParamsLocked\t0\n";
    std::istringstream in(file);
    FeatureFileSkips skips;
    EXPECT_EQ(FilterFeatureFile(in, "M", "S", false, nullptr, &skips),
              std::string(kBody) + "Width\t640\nTLParamsLockedX\t1\n");
    EXPECT_TRUE(skips.lock);
    std::istringstream clean(kSavedFile);
    FilterFeatureFile(clean, "M", "S", false, nullptr, &skips);
    EXPECT_FALSE(skips.lock);
}

TEST(FeatureFileFilter, CommandLinesAreNeverLoaded)
{
    auto isCommand = [](const std::string& name) { return name == "AcquisitionStart" || name == "UserSetLoad"; };
    std::string file = std::string(kBody) + "AcquisitionStart\t1\nWidth\t640\nAcquisitionStart 1\nUserSetLoad\r\n" +
                       "AcquisitionStartX\t1\nAcquisitionStart\n# AcquisitionStart\t1\n";
    std::istringstream in(file);
    FeatureFileSkips skips;
    EXPECT_EQ(FilterFeatureFile(in, "M", "S", false, isCommand, &skips),
              std::string(kBody) + "Width\t640\nAcquisitionStartX\t1\n# AcquisitionStart\t1\n");
    EXPECT_FALSE(skips.lock);
    EXPECT_EQ(skips.commands, (std::vector<std::string>{"AcquisitionStart", "UserSetLoad"}));
}

namespace {

// A private folder for the files of one test.
class FeatureFileRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvu-featurefile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string dir_;
};

// Lines of `length` bytes (line feed included) filling `size` bytes; the last one may be cut.
std::string Lines(size_t size, size_t length)
{
    std::string line = "Feature\t" + std::string(length - 9, '7') + "\n";
    std::string text;
    text.reserve(size + length);
    while (text.size() < size)
        text += line;
    text.resize(size);
    return text;
}

}  // namespace

TEST_F(FeatureFileRead, FilesAndLinesBeyondTheBoundsAreRefused)
{
    const std::string longest(kFeatureFileMaxLineBytes, 'x');
    const struct {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        {"largest file", Lines(kFeatureFileMaxBytes, 100), true},
        {"one byte more", Lines(kFeatureFileMaxBytes + 1, 100), false},
        {"longest line and a carriage return", kSavedFile + longest + "\r\n", false},
        {"longest line", kSavedFile + longest + "\n" + longest, true},
        {"one byte more", std::string(kSavedFile) + "x" + longest + "\n", false},
        {"last line without feed", std::string(kSavedFile) + "x" + longest, false},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        std::string text = "left over";
        EXPECT_EQ(ReadFeatureFile(Write("features.txt", c.text).c_str(), &text), c.accepted) << c.what;
        EXPECT_TRUE(text == (c.accepted ? c.text : std::string())) << c.what;
    }
}

TEST_F(FeatureFileRead, FilesWithoutASizeAreReadOnlyUpToTheBounds)
{
    std::string text;
    // Endless, without a line feed.
    EXPECT_FALSE(ReadFeatureFile("/dev/zero", &text));
    EXPECT_TRUE(text.empty());
    // A pipe gives what its writer writes...
    std::string piped = dir_ + "/piped";
    ASSERT_EQ(mkfifo(piped.c_str(), 0600), 0);
    std::thread sender([&] {
        int fd = open(piped.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, kSavedFile, sizeof kSavedFile - 1), ssize_t(sizeof kSavedFile - 1));
        close(fd);
    });
    EXPECT_TRUE(ReadFeatureFile(piped.c_str(), &text));
    sender.join();
    EXPECT_EQ(text, kSavedFile);
    // ... and a writer of endless lines is stopped by the file bound.
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);
    std::thread writer([&] {
        int fd = open(piped.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string chunk = Lines(1 << 16, 64);
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        close(fd);
    });
    EXPECT_FALSE(ReadFeatureFile(piped.c_str(), &text));
    writer.join();
    EXPECT_TRUE(text.empty());
    sigaction(SIGPIPE, &before, nullptr);
}
