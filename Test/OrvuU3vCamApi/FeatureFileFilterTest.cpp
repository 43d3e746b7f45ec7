// Loading a feature file: which lines reach the feature bag.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "FeatureFileFilter.h"
#include "FeatureFileReader.h"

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

// What the tests' node map holds: the names below, each as stated, and nothing else.
FeatureFileName Classify(const std::string& name)
{
    static const std::map<std::string, FeatureFileName> kNodes = {
        {"Width", FeatureFileName::Stored},
        {"Gain", FeatureFileName::Stored},
        {"DPCEnable", FeatureFileName::Stored},
        {"TLParamsLockedX", FeatureFileName::Stored},
        {"AcquisitionStartX", FeatureFileName::Stored},
        {"AcquisitionStart", FeatureFileName::Command},
        {"UserSetLoad", FeatureFileName::Command},
        {"AcquisitionCommandReg", FeatureFileName::NotStored},
        {"UserSetSelector", FeatureFileName::NotStored},
    };
    auto found = kNodes.find(name);
    return found != kNodes.end() ? found->second : FeatureFileName::Unknown;
}

std::string Filter(const std::string& text, const char* model, const char* serial, bool dpc,
                   FeatureFileSkips* pSkips = nullptr)
{
    FeatureFileFilter filter(model, serial, dpc, Classify);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        filter.Add(line);
    if (pSkips != nullptr)
        *pSkips = filter.Skips();
    return filter.Text();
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

TEST(FeatureFileFilter, OnlyLinesOfFeaturesThatASaveWritesReachTheBag)
{
    // Every form in which the bag reader would take the line as that name.
    const struct {
        const char* line;
        bool kept;
    } lines[] = {
        {"TLParamsLocked\t1", false},         {"Width\t640", true},
        {"TLParamsLocked 1", false},          {"TLParamsLocked\r", false},
        {"TLParamsLockedX\t1", true},         {"AcquisitionStart\t1", false},
        {"AcquisitionStart 1", false},        {"UserSetLoad\r", false},
        {"AcquisitionStart", false},          {"AcquisitionStartX\t1", true},
        {"AcquisitionCommandReg\t8", false},  {"UserSetSelector\tDefault", false},
        {"a", false},                         {"NoSuchFeature\t1", false},
        {"# AcquisitionStart\t1", true},      {"", true},
        {"AcquisitionCommandReg\t1", false},  {"a", false},
    };
    std::string file = kBody;
    std::string kept = kBody;
    for (const auto& l : lines) {
        file += std::string(l.line) + "\n";
        if (l.kept)
            kept += std::string(l.line) + "\n";
    }
    FeatureFileSkips skips;
    EXPECT_EQ(Filter(file, "M", "S", false, &skips), kept);
    EXPECT_TRUE(skips.lock);
    EXPECT_EQ(skips.commands, (std::vector<std::string>{"AcquisitionStart", "UserSetLoad"}));
    EXPECT_EQ(skips.notStored, (std::vector<std::string>{"AcquisitionCommandReg", "UserSetSelector"}));
    EXPECT_EQ(skips.unknown, (std::vector<std::string>{"a", "NoSuchFeature"}));
    EXPECT_EQ(skips.unknownLines, 3u);

    // A file of the header and good lines skips nothing.
    Filter(kSavedFile, "M", "S", false, &skips);
    EXPECT_FALSE(skips.lock);
    EXPECT_TRUE(skips.commands.empty() && skips.notStored.empty() && skips.unknown.empty());
    EXPECT_EQ(skips.unknownLines, 0u);

    // However many lines name nothing, only a few of their names are held.
    std::string many = kBody;
    for (int i = 0; i < 1000; ++i)
        many += "n" + std::to_string(i) + "\n";
    EXPECT_EQ(Filter(many, "M", "S", false, &skips), kBody);
    EXPECT_EQ(skips.unknownLines, 1000u);
    EXPECT_EQ(skips.unknown.size(), FeatureFileSkips::kMaxUnknownNames);
}

TEST(FeatureFileFilter, FirstLineIsLeftToTheBagWhateverItNames)
{
    // The bag refuses a text whose first line lacks its GUID: a value line there must not be
    // dropped, or the next line would pass the check in its place.
    for (const char* first : {"AcquisitionStart\t1", "a", "Width\t1"}) {
        std::string file = std::string(first) + "\n" + kBody;
        EXPECT_EQ(Filter(file, "M", "S", false), file) << first;
    }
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

// The lines a read hands on, joined again with line feeds.
struct Collected {
    std::string text;
    FeatureFileLine Sink()
    {
        return [this](const std::string& line) { text += line + "\n"; };
    }
};

}  // namespace

TEST_F(FeatureFileRead, FilesAndLinesBeyondTheBoundsAreRefused)
{
    const std::string longest(kFeatureFileMaxLineBytes, 'x');
    const struct {
        const char* what;
        std::string text;
        FeatureFileReadResult answer;
    } cases[] = {
        {"largest file", Lines(kFeatureFileMaxBytes, 100), FeatureFileReadResult::Whole},
        {"one byte more", Lines(kFeatureFileMaxBytes + 1, 100), FeatureFileReadResult::TooLarge},
        {"longest line and a carriage return", kSavedFile + longest + "\r\n", FeatureFileReadResult::TooLarge},
        {"longest line", kSavedFile + longest + "\n" + longest, FeatureFileReadResult::Whole},
        {"one byte more", std::string(kSavedFile) + "x" + longest + "\n", FeatureFileReadResult::TooLarge},
        {"last line without feed", std::string(kSavedFile) + "x" + longest, FeatureFileReadResult::TooLarge},
        {"empty", "", FeatureFileReadResult::Whole},
    };
    for (const auto& c : cases) {
        Collected lines;
        EXPECT_EQ(ReadFeatureFile(Write("features.txt", c.text).c_str(), lines.Sink()), c.answer) << c.what;
        if (c.answer == FeatureFileReadResult::Whole) {
            // Every line, the last one with the feed it may lack.
            std::string whole = c.text;
            if (!whole.empty() && whole.back() != '\n')
                whole += '\n';
            EXPECT_TRUE(lines.text == whole) << c.what;
        }
    }
}

TEST_F(FeatureFileRead, OnlyRegularFilesAreOpened)
{
    // A pipe without a writer would hold the open for ever; a device may never end.
    const std::string piped = dir_ + "/piped";
    ASSERT_EQ(mkfifo(piped.c_str(), 0600), 0);
    const std::string linked = dir_ + "/linked";
    ASSERT_EQ(symlink(piped.c_str(), linked.c_str()), 0);
    for (const std::string& name : {piped, linked, std::string("/dev/zero"), dir_}) {
        // Should the open wait for a writer, one comes after a while and gives it a file.
        std::promise<void> returned;
        std::thread writer([&] {
            if (returned.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
                int fd = open(piped.c_str(), O_WRONLY | O_NONBLOCK);
                EXPECT_EQ(write(fd, kSavedFile, sizeof kSavedFile - 1), ssize_t(sizeof kSavedFile - 1));
                close(fd);
            }
        });
        Collected lines;
        EXPECT_EQ(ReadFeatureFile(name.c_str(), lines.Sink()), FeatureFileReadResult::NotRegular) << name;
        returned.set_value();
        writer.join();
        EXPECT_EQ(lines.text, "") << name;
    }
    Collected lines;
    EXPECT_EQ(ReadFeatureFile((dir_ + "/none").c_str(), lines.Sink()), FeatureFileReadResult::Unreadable);
}

TEST_F(FeatureFileRead, StreamWithoutASizeIsReadUpToTheBoundExactly)
{
    // A file whose size does not tell (one in /proc, one that grows as it is read): a pipe
    // stands in for it, read by the same loop.
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &before), 0);
    const struct {
        size_t size;
        FeatureFileReadResult answer;
    } cases[] = {
        {kFeatureFileMaxBytes, FeatureFileReadResult::Whole},
        {kFeatureFileMaxBytes + 1, FeatureFileReadResult::TooLarge},
    };
    for (const auto& c : cases) {
        const std::string text = Lines(c.size, 64);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::thread writer([&] {
            size_t done = 0;
            while (done < text.size()) {
                ssize_t n = write(ends[1], text.data() + done, text.size() - done);
                if (n <= 0)
                    break;  // the reader stopped at the bound
                done += size_t(n);
            }
            close(ends[1]);
        });
        Collected lines;
        EXPECT_EQ(ReadFeatureLines(ends[0], lines.Sink()), c.answer) << c.size;
        close(ends[0]);
        writer.join();
        if (c.answer == FeatureFileReadResult::Whole) {
            EXPECT_TRUE(lines.text == text) << c.size;
        }
    }
    sigaction(SIGPIPE, &before, nullptr);
}
