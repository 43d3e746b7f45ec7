/*
 * Tests the configuration-file side of logging: ParseLogLine's grammar for a single log line,
 * ReadConfigLines' splitting of the file into lines, and LogConfig. LogConfig finds OrvuCamSDK.cfg
 * in ORVUCAMSDK's lib folder and starts the named log from its matching line; on Close it dumps a
 * ring and stops the log. ConfigTest gives each test a TestDir with a lib folder for the file, and
 * it skips when a configuration file lies next to the test program. Each LogConfig test runs Load,
 * then checks Configured and the module, then Close.
 */
#include "ConfigFile.h"
#include "LogConfig.h"
#include "LogModule.h"
#include "TestDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace orvu;

namespace {

// The file may also lie next to the test program; these tests rely on ORVUCAMSDK alone.
bool ConfigNextToProgram()
{
    // readlink does not NUL-terminate, so the string is built from the returned length; a failure
    // counts as no file there.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return false;
    std::string folder(exe, static_cast<size_t>(n));
    // The link target is an absolute path, so it holds a slash and the erase leaves the program's
    // folder.
    folder.erase(folder.rfind('/'));
    struct stat st;
    return stat((folder + "/" + kConfigFileName).c_str(), &st) == 0;
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (ConfigNextToProgram())
            GTEST_SKIP() << "an OrvuCamSDK.cfg next to the test program would be read first";
        std::filesystem::create_directories(dir_ / "lib");
    }

    void WriteConfig(const std::string& text) { WriteFile(dir_ / "lib/OrvuCamSDK.cfg", text); }

    // Log files the configuration created in `folder`, by name.
    std::vector<std::string> LogFiles(const std::string& folder, const std::string& key)
    {
        std::vector<std::string> found;
        // Matches the key, an underscore, eight digits, an underscore, six digits and .txt. The
        // error_code form of the iterator yields nothing for a missing folder instead of throwing.
        const std::regex name(key + "_[0-9]{8}_[0-9]{6}\\.txt");
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (std::regex_match(entry.path().filename().string(), name))
                found.push_back(entry.path().string());
        }
        return found;
    }

    TestDir dir_;
};

}  // namespace

TEST(LogLineGrammar, TableOfLines)
{
    setenv("ORVU_TEST_LOGS", "/var/logs", 1);
    unsetenv("ORVU_TEST_UNSET");
    // A fixed time is formatted in the machine's local zone, so the expected file name matches
    // whatever zone the test runs in.
    const std::time_t now = 1700000000;
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H%M%S.txt", &local);
    const std::string file = std::string("OrvuU3vApi2") + stamp;

    struct Case {
        const char* line;
        bool valid;
        bool memory;
        uint32_t size;
        uint32_t level;
        std::string path;  // expected path ("" = none)
    };
    // Per the table, levels DEBUG to FATAL map to 0 to 4, and a ring of 16 bytes or a non-number
    // is refused while 32 is accepted. Quotes, blanks and CR LF around values are dropped, a
    // trailing slash is not doubled, and several refused lines still report their path.
    const Case cases[] = {
        {"OrvuU3vApi2,MEMORY,65536,DEBUG,PATH=\"${ORVU_TEST_LOGS}/cam\"\n", true, true, 65536, 0,
         "/var/logs/cam/" + file},
        {"OrvuU3vApi2,MEMORY, 4096 , WARN , PATH=/tmp/x\r\n", true, true, 4096, 2, "/tmp/x/" + file},
        {"OrvuU3vApi2,MEMORY,32,ERROR,PATH=/tmp/x/", true, true, 32, 3, "/tmp/x/" + file},
        {"OrvuU3vApi2,MEMORY,16,DEBUG,PATH=/tmp/x", false, true, 0, 0, "/tmp/x/" + file},
        {"OrvuU3vApi2,MEMORY,lots,DEBUG,PATH=/tmp/x", false, true, 0, 0, "/tmp/x/" + file},
        {"OrvuU3vApi2,FILE,INFO,PATH=/tmp/x", true, false, 0, 1, "/tmp/x/" + file},
        {"OrvuU3vApi2,FILE,INFO,PATH= \"/tmp/x\"  \n", true, false, 0, 1, "/tmp/x/" + file},
        {"OrvuU3vApi2,FILE,FATAL,PATH=/tmp/x", true, false, 0, 4, "/tmp/x/" + file},
        // DEBUG is looked for first, also inside the path.
        {"OrvuU3vApi2,FILE,INFO,PATH=/data/DEBUGDATA", true, false, 0, 0, "/data/DEBUGDATA/" + file},
        // An unset variable stays as written.
        {"OrvuU3vApi2,FILE,INFO,PATH=${ORVU_TEST_UNSET}/x", true, false, 0, 1, "${ORVU_TEST_UNSET}/x/" + file},
        {"OrvuU3vApi2,FILE,PATH=/tmp/x", false, false, 0, 0, "/tmp/x/" + file},  // no level
        {"OrvuU3vApi2,FILE,INFO", false, false, 0, 0, ""},                       // no path
        {"OrvuU3vApi2,FILE,INFO,PATH=\"\"", false, false, 0, 0, ""},             // empty path
        {"OrvuU3vApi2,STDOUT,INFO,PATH=/tmp/x", false, false, 0, 0, ""},         // no mode
        {"OrvuU3vCamApi,FILE,INFO,PATH=/tmp/x", false, false, 0, 0, ""},         // another key
        // The key must start the line: leading blanks shift what is dropped.
        {"  OrvuU3vApi2,MEMORY,65536,DEBUG,PATH=/tmp/x", false, true, 0, 0, "/tmp/x/" + file},
    };
    for (const Case& c : cases) {
        const LogLine got = ParseLogLine(c.line, "OrvuU3vApi2", now);
        EXPECT_EQ(got.valid, c.valid) << c.line;
        EXPECT_EQ(got.path, c.path) << c.line;
        // The path is compared for every line, valid or not; the other fields only for valid
        // lines, and size only for MEMORY lines.
        if (!c.valid)
            continue;
        EXPECT_EQ(got.memory, c.memory) << c.line;
        EXPECT_EQ(got.level, c.level) << c.line;
        if (c.memory) {
            EXPECT_EQ(got.size, c.size) << c.line;
        }
    }
}

TEST(ConfigLines, CommentsAreCutAndLongLinesReadInPieces)
{
    TestDir dir;
    const std::string path = dir / "OrvuCamSDK.cfg";
    const std::string longLine(300, 'a');
    // The first line has text before a comment, the second is all comment, the third is 300
    // characters and the last has no line feed.
    WriteFile(path, "KEY one // comment KEY\n// whole comment\n" + longLine + "\nlast");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadConfigLines(path, [&](const std::string& line) { lines.push_back(line); }));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "KEY one ");
    EXPECT_EQ(lines[1], "");
    // A long line comes out in pieces of at most 255 characters. Only the piece that reached the
    // line feed keeps it, while lines cut at // lose theirs.
    EXPECT_EQ(lines[2], std::string(255, 'a'));
    EXPECT_EQ(lines[3], std::string(45, 'a') + "\n");
    EXPECT_EQ(lines[4], "last");
    // A missing file returns false.
    EXPECT_FALSE(ReadConfigLines(dir / "missing.cfg", [](const std::string&) {}));
}

TEST_F(ConfigTest, MemoryLogIsDumpedToTheConfiguredFolderAtClose)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    std::filesystem::create_directories(dir_ / "logs");
    // Only the OrvuU3vApi2 line belongs to this module; the LogPath check below shows ${HOME}
    // expanding to dir_.
    WriteConfig("// transport log\n"
                "OrvuU3vCamApi,FILE,DEBUG,PATH=${HOME}/camera\n"
                "OrvuU3vApi2,MEMORY,65536,DEBUG,PATH=\"${HOME}/logs\"  // ring\n");
    EXPECT_EQ(FindConfigFile(), dir_ / "lib/" + kConfigFileName);

    LogModule log(kTransportLogNames);
    LogConfig config(log);
    config.Load();
    ASSERT_TRUE(config.Configured());
    EXPECT_TRUE(log.IsActive());
    EXPECT_EQ(log.GetLogLevel(), LOG_LEVEL_DEBUG);
    EXPECT_TRUE(config.MemoryType());
    // The dump's file name is fixed at Load: a timestamped name in the configured folder.
    EXPECT_EQ(config.LogPath().rfind(dir_ / "logs/OrvuU3vApi2_", 0), 0u) << config.LogPath();
    EXPECT_TRUE(LogFiles(dir_ / "logs", "OrvuU3vApi2").empty());  // a ring writes nothing yet

    ASSERT_EQ(log.WriteLogApi(LOG_LEVEL_DEBUG, "ENTER: U3vSysInitialize"), 0u);
    // Close writes the ring to LogPath and stops the log, so exactly one dump file appears and
    // Configured turns false.
    config.Close();
    EXPECT_FALSE(config.Configured());
    EXPECT_FALSE(log.IsActive());
    const auto files = LogFiles(dir_ / "logs", "OrvuU3vApi2");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], config.LogPath());
    const std::string dump = ReadFile(files[0]);
    EXPECT_EQ(dump.rfind("OrvuU3vApi2 Ver.: 1.0.1\n", 0), 0u);
    EXPECT_NE(dump.find("ENTER: U3vSysInitialize"), std::string::npos);
    // The camera library's line belongs to another reader.
    struct stat st;
    EXPECT_NE(stat((dir_ / "camera").c_str(), &st), 0);
}

TEST_F(ConfigTest, FileLogInAMissingFolderAndLaterLinesOnlyMoveTheDump)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    // The applog folder does not exist yet; starting the file log creates it.
    WriteConfig("OrvuCamApi,FILE,INFO,PATH=" + (dir_ / "applog") + "\n"
                "OrvuCamApi,MEMORY,1024,DEBUG,PATH=" + (dir_ / "second") + "\n");
    LogModule log(kCameraApiLogNames);
    LogConfig config(log);
    config.Load();
    ASSERT_TRUE(config.Configured());
    // The second line found the log running but replaced the mode and path for the dump.
    EXPECT_TRUE(config.MemoryType());
    EXPECT_EQ(config.LogPath().rfind(dir_ / "second/OrvuCamApi_", 0), 0u);
    // The level stays at the first line's INFO, not the second line's DEBUG.
    EXPECT_EQ(log.GetLogLevel(), LOG_LEVEL_INFO);

    ASSERT_EQ(log.WriteLogApi(LOG_LEVEL_INFO, "EXIT: Sys_Initialize"), 0u);
    // Writes land in the first line's file, so the running log is still the file log.
    const auto files = LogFiles(dir_ / "applog", "OrvuCamApi");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(ReadFile(files[0]).find("EXIT: Sys_Initialize"), std::string::npos);
    config.Close();  // the file log has no ring to dump: the dump is refused, the log stops
    EXPECT_FALSE(log.IsActive());
}

TEST_F(ConfigTest, ExtraKeysOfALibraryAreReadByItsOwnHandler)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    WriteConfig("GENICAM_CACHE,NO_CACHE\n"
                "OrvuCamApi,MEMORY,4096,WARN,PATH=${HOME}\n"
                "U3V_Strm_Stop,StopAcquisition // camera library\n");
    // ConfigLinesWithKey returns the key's lines with the comment cut, keeping the blank before
    // the //.
    EXPECT_EQ(ConfigLinesWithKey("U3V_Strm_Stop"), std::vector<std::string>{"U3V_Strm_Stop,StopAcquisition "});

    LogModule log(kCameraApiLogNames);
    LogConfig config(log);
    bool cacheOff = false;
    // Returning true claims a line. Returning false, as for the OrvuCamApi line, leaves it to
    // LogConfig, which still starts the log at WARN.
    config.Load([&](const std::string& line) {
        if (line.find("GENICAM_CACHE") == std::string::npos)
            return false;
        cacheOff = line.find("NO_CACHE") != std::string::npos;
        return true;
    });
    EXPECT_TRUE(cacheOff);
    ASSERT_TRUE(config.Configured());
    EXPECT_EQ(log.GetLogLevel(), LOG_LEVEL_WARN);
    config.Close();
}

TEST_F(ConfigTest, NothingStartsWithoutAFileOrWithARefusedLine)
{
    LogModule log(kTransportLogNames);
    LogConfig config(log);
    // Without ORVUCAMSDK no file is found and Load starts nothing; the variable is then restored
    // to the test folder.
    unsetenv("ORVUCAMSDK");
    EXPECT_EQ(FindConfigFile(), "");
    config.Load();
    EXPECT_FALSE(config.Configured());
    EXPECT_FALSE(log.IsActive());
    setenv("ORVUCAMSDK", dir_.Path().c_str(), 1);

    // The grammar refuses a 16-byte ring, so the file is found but nothing starts.
    WriteConfig("OrvuU3vApi2,MEMORY,16,DEBUG,PATH=${HOME}\n");
    config.Load();
    EXPECT_FALSE(config.Configured());
    EXPECT_FALSE(log.IsActive());
    config.Close();  // nothing configured: nothing to undo
}

TEST_F(ConfigTest, ALogTheApplicationStartedIsLeftRunning)
{
    LogModule log(kTransportLogNames);
    // The application starts the log first, so Load leaves it alone: not configured, its level
    // still ERROR, and still running after Close.
    ASSERT_EQ(log.InitializeMem(1024, LOG_LEVEL_ERROR), 0u);
    WriteConfig("OrvuU3vApi2,MEMORY,65536,DEBUG,PATH=${HOME}\n");
    LogConfig config(log);
    config.Load();
    EXPECT_FALSE(config.Configured());
    EXPECT_EQ(log.GetLogLevel(), LOG_LEVEL_ERROR);
    config.Close();
    EXPECT_TRUE(log.IsActive());
}
