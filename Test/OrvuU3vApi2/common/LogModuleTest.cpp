/*
 * Tests LogModule, which logs either to a file or to an in-memory ring that OutMemToFile dumps; it
 * also tests CheckAndMakeDirectory and OutStatusLine. A module starts stopped; InitializeFile or
 * InitializeMem starts it with a minimum level, and Terminate stops it. MemFlush and OutMemToFile
 * are refused when stopped or in file mode. Calls return 0 on success and codes otherwise:
 * kLogStsUnsuccessful in the wrong state, kLogStsAlreadyInitialized for a second start, a
 * bad-parameter code set by the library's LogNames, and 15 when the free-space guard refuses.
 */
#include "LogModule.h"
#include "StatusTrace.h"
#include "TestDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace orvu;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each line feed and gives no empty last entry for text that ends in one, while
    // a final line without a feed still counts.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Dump = three header lines (version, start, now + empty line) and the ring's bytes.
std::string DumpBody(const std::string& dump)
{
    size_t at = 0;
    // Skips past the fourth line feed, where the ring's bytes begin.
    for (int i = 0; i < 4; ++i)
        at = dump.find('\n', at) + 1;
    return dump.substr(at);
}

class LogModuleTest : public ::testing::Test {
protected:
    TestDir dir_;
    // Each test gets its own stopped module with the transport library's names.
    LogModule log_{kTransportLogNames};
};

}  // namespace

TEST_F(LogModuleTest, LinesBelowTheMinimumLevelAreDroppedAndBadLevelsRefused)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    const std::string file = dir_ / "levels.txt";
    // A second argument of false starts the file empty, and true appends, as
    // FileStartEmptiesOrAppends shows.
    ASSERT_EQ(log_.InitializeFile(file.c_str(), false, LOG_LEVEL_WARN), 0u);
    EXPECT_EQ(log_.GetLogLevel(), LOG_LEVEL_WARN);
    struct Case {
        uint32_t level;
        uint32_t status;
        bool written;
    };
    // Lines below WARN are dropped yet still return 0. Level 5 is out of range and returns 8, the
    // transport library's bad-parameter code.
    const Case cases[] = {
        {LOG_LEVEL_DEBUG, 0, false}, {LOG_LEVEL_INFO, 0, false}, {LOG_LEVEL_WARN, 0, true},
        {LOG_LEVEL_ERROR, 0, true},  {LOG_LEVEL_FATAL, 0, true}, {5, 8, false},
    };
    for (const Case& c : cases) {
        const std::string text = "level" + std::to_string(c.level);
        EXPECT_EQ(log_.Write(c.level, text.c_str()), c.status) << c.level;
        // The whole file is reread after each write to see whether that level's text arrived.
        EXPECT_EQ(ReadFile(file).find(text) != std::string::npos, c.written) << c.level;
    }
}

TEST_F(LogModuleTest, LineFormatOfLibraryAndApplicationLines)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    const std::string file = dir_ / "format.txt";
    ASSERT_EQ(log_.InitializeFile(file.c_str(), false, LOG_LEVEL_DEBUG), 0u);
    EXPECT_EQ(log_.WriteLogApi(LOG_LEVEL_ERROR, "EXIT: U3vDevClose"), 0u);
    EXPECT_EQ(log_.Write(LOG_LEVEL_INFO, "from the application"), 0u);
    EXPECT_EQ(log_.WriteLogApiF(LOG_LEVEL_DEBUG, "ENTER: %s,iIdx=%d", "U3vDevOpen", 3), 0u);
    EXPECT_EQ(log_.Write(LOG_LEVEL_WARN, std::string(300, 'x').c_str()), 0u);
    EXPECT_EQ(log_.WriteLog2(LOG_LEVEL_FATAL, " raw\n text"), 0u);

    const auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 6u);
    // Each headed line holds seconds with six decimals, then API for WriteLogApi and WriteLogApiF
    // or APL for Write, then the level padded to five characters, then the thread id in eight hex
    // digits.
    const std::string tid = "ThreadId:0x[0-9a-f]{8},";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("[0-9]+\\.[0-9]{6},API ERROR," + tid + "EXIT: U3vDevClose")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("[0-9]+\\.[0-9]{6},APL INFO ," + tid + "from the application")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("[0-9]+\\.[0-9]{6},API DEBUG," + tid + "ENTER: U3vDevOpen,iIdx=3")))
        << lines[2];
    // Texts are cut at 254 characters.
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("[0-9]+\\.[0-9]{6},APL WARN ," + tid + "x{254}"))) << lines[3];
    // Raw text: no head, no added line feed.
    EXPECT_EQ(lines[4], " raw");
    // WriteLog2 writes the text as given, so its inner line feed splits it into these last two
    // lines.
    EXPECT_EQ(lines[5], " text");
}

TEST_F(LogModuleTest, RingKeepsTheNewestBytesOldestFirst)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    ASSERT_EQ(log_.InitializeMem(64, LOG_LEVEL_DEBUG), 0u);
    std::string written;
    for (int i = 0; i < 10; ++i) {
        // Ten 11-byte chunks put 110 bytes into a 64-byte ring, so the dump must hold bytes 46 to
        // 109. It starts inside the fifth chunk with ne4-abcd and ends with the whole tenth chunk.
        const std::string chunk = "line" + std::to_string(i) + "-abcd\n";  // 11 bytes
        written += chunk;
        ASSERT_EQ(log_.WriteLog2(LOG_LEVEL_INFO, chunk.c_str()), 0u);
    }
    ASSERT_EQ(written.size(), 110u);
    const std::string dumpFile = dir_ / "dump.txt";
    ASSERT_EQ(log_.OutMemToFile(dumpFile.c_str()), 0u);
    const std::string dump = ReadFile(dumpFile);
    EXPECT_EQ(DumpBody(dump), written.substr(written.size() - 64));

    // Before wrapping only what was written comes out; a dump does not empty the ring.
    LogModule small(kTransportLogNames);
    ASSERT_EQ(small.InitializeMem(1024, LOG_LEVEL_DEBUG), 0u);
    ASSERT_EQ(small.WriteLog2(LOG_LEVEL_INFO, "short"), 0u);
    ASSERT_EQ(small.OutMemToFile(dumpFile.c_str()), 0u);
    // Two dumps into the same file still give one "short", so a dump rewrites the file rather than
    // appending, and it leaves the ring as it was.
    ASSERT_EQ(small.OutMemToFile(dumpFile.c_str()), 0u);
    EXPECT_EQ(DumpBody(ReadFile(dumpFile)), "short");
}

TEST_F(LogModuleTest, DumpHeaderAndFlush)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    ASSERT_EQ(log_.InitializeMem(4096, LOG_LEVEL_DEBUG), 0u);
    ASSERT_EQ(log_.WriteLogApi(LOG_LEVEL_INFO, "before flush"), 0u);
    const std::string dumpFile = dir_ / "dump.txt";
    ASSERT_EQ(log_.OutMemToFile(dumpFile.c_str()), 0u);
    const auto lines = Lines(ReadFile(dumpFile));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "OrvuU3vApi2 Ver.: 1.0.1");
    // Both time lines use ctime's fixed layout of weekday, month, day, time and year.
    const std::string ctimeText = "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Start time      : " + ctimeText))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("Now   time      : " + ctimeText))) << lines[2];
    EXPECT_EQ(lines[3], "");
    EXPECT_NE(lines[4].find("before flush"), std::string::npos);

    // MemFlush empties the ring, so the next dump holds only the four header lines.
    ASSERT_EQ(log_.MemFlush(), 0u);
    ASSERT_EQ(log_.OutMemToFile(dumpFile.c_str()), 0u);
    EXPECT_EQ(DumpBody(ReadFile(dumpFile)), "");
    EXPECT_EQ(Lines(ReadFile(dumpFile)).size(), 4u);
}

TEST_F(LogModuleTest, RawTextIntoTheRingIsCutAt512Bytes)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    ASSERT_EQ(log_.InitializeMem(4096, LOG_LEVEL_DEBUG), 0u);
    // 600 bytes go in and 512 come out, while a headed line's text is cut at 254.
    ASSERT_EQ(log_.WriteLog2(LOG_LEVEL_INFO, std::string(600, 'r').c_str()), 0u);
    const std::string dumpFile = dir_ / "dump.txt";
    ASSERT_EQ(log_.OutMemToFile(dumpFile.c_str()), 0u);
    EXPECT_EQ(DumpBody(ReadFile(dumpFile)), std::string(512, 'r'));
}

TEST_F(LogModuleTest, FileStartEmptiesOrAppends)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    const std::string file = dir_ / "log.txt";
    WriteFile(file, "old line\n");
    ASSERT_EQ(log_.InitializeFile(file.c_str(), true, LOG_LEVEL_DEBUG), 0u);
    ASSERT_EQ(log_.Write(LOG_LEVEL_INFO, "appended"), 0u);
    ASSERT_EQ(log_.Terminate(), 0u);
    auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 2u);
    // Append mode keeps the old line and adds one line after it.
    EXPECT_EQ(lines[0], "old line");

    // Restarting with false empties the file at the start, before anything is written.
    ASSERT_EQ(log_.InitializeFile(file.c_str(), false, LOG_LEVEL_DEBUG), 0u);
    EXPECT_EQ(ReadFile(file), "");
    ASSERT_EQ(log_.Write(LOG_LEVEL_INFO, "fresh"), 0u);
    lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("fresh"), std::string::npos);
}

TEST_F(LogModuleTest, StartStopAndStateErrors)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    const std::string file = dir_ / "log.txt";
    // Stopped: everything but a start is refused.
    EXPECT_EQ(log_.Write(LOG_LEVEL_FATAL, "x"), kLogStsUnsuccessful);
    EXPECT_EQ(log_.WriteLog2(LOG_LEVEL_FATAL, "x"), kLogStsUnsuccessful);
    EXPECT_EQ(log_.Terminate(), kLogStsUnsuccessful);
    EXPECT_EQ(log_.MemFlush(), kLogStsUnsuccessful);
    EXPECT_EQ(log_.OutMemToFile(file.c_str()), kLogStsUnsuccessful);
    // A zero ring size, a null path and a file two missing folders deep are each refused with 8,
    // and the module stays stopped.
    EXPECT_EQ(log_.InitializeMem(0, LOG_LEVEL_DEBUG), 8u);
    EXPECT_EQ(log_.InitializeFile(nullptr, false, LOG_LEVEL_DEBUG), 8u);
    EXPECT_EQ(log_.InitializeFile((dir_ / "no/such/log.txt").c_str(), false, 0), 8u);
    EXPECT_FALSE(log_.IsActive());

    // A second start is refused and keeps the first settings.
    ASSERT_EQ(log_.InitializeMem(LogModule::kMaxRingSize, LOG_LEVEL_DEBUG), 0u);  // the largest ring
    ASSERT_EQ(log_.Terminate(), 0u);
    ASSERT_EQ(log_.InitializeMem(256, LOG_LEVEL_WARN), 0u);
    EXPECT_EQ(log_.InitializeMem(1024, LOG_LEVEL_DEBUG), kLogStsAlreadyInitialized);
    EXPECT_EQ(log_.InitializeFile(file.c_str(), false, LOG_LEVEL_DEBUG), kLogStsAlreadyInitialized);
    EXPECT_EQ(log_.GetLogLevel(), LOG_LEVEL_WARN);
    struct stat st;
    EXPECT_NE(stat(file.c_str(), &st), 0);  // the refused file start touched nothing

    ASSERT_EQ(log_.Terminate(), 0u);
    EXPECT_FALSE(log_.IsActive());
    EXPECT_EQ(log_.WriteLogApi(LOG_LEVEL_FATAL, "x"), kLogStsUnsuccessful);

    // In file mode the ring operations are refused.
    ASSERT_EQ(log_.InitializeFile(file.c_str(), false, LOG_LEVEL_DEBUG), 0u);
    EXPECT_EQ(log_.MemFlush(), kLogStsUnsuccessful);
    EXPECT_EQ(log_.OutMemToFile((dir_ / "dump.txt").c_str()), kLogStsUnsuccessful);
}

TEST_F(LogModuleTest, StartAndDumpMakeOneMissingFolderLevel)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    const std::string file = dir_ / "logs/log.txt";
    // dir_/logs does not exist, and starting a file log makes that one missing folder level; a
    // dump does the same, but a path two levels deep is refused with 8.
    ASSERT_EQ(log_.InitializeFile(file.c_str(), false, LOG_LEVEL_DEBUG), 0u);
    ASSERT_EQ(log_.Write(LOG_LEVEL_INFO, "in a new folder"), 0u);
    EXPECT_NE(ReadFile(file).find("in a new folder"), std::string::npos);
    ASSERT_EQ(log_.Terminate(), 0u);

    ASSERT_EQ(log_.InitializeMem(256, LOG_LEVEL_DEBUG), 0u);
    EXPECT_EQ(log_.OutMemToFile((dir_ / "dumps/d.txt").c_str()), 0u);
    EXPECT_EQ(log_.OutMemToFile((dir_ / "two/levels/d.txt").c_str()), 8u);
}

TEST_F(LogModuleTest, FreeSpaceGuardRefusesFileWritesAndDumps)
{
    // An instance whose limit lies above any disk's free space shows the refusal.
    LogNames greedy = kCameraLogNames;
    greedy.minFreeKiB = UINT64_MAX;
    LogModule log(greedy);
    const std::string file = dir_ / "guarded.txt";
    // The start itself succeeds; only writes to the file are refused, with 15, and the file stays
    // empty.
    ASSERT_EQ(log.InitializeFile(file.c_str(), false, LOG_LEVEL_DEBUG), 0u);
    EXPECT_EQ(log.Write(LOG_LEVEL_ERROR, "refused"), 15u);
    EXPECT_EQ(log.WriteLog2(LOG_LEVEL_ERROR, "refused"), 15u);
    EXPECT_EQ(ReadFile(file), "");
    ASSERT_EQ(log.Terminate(), 0u);

    ASSERT_EQ(log.InitializeMem(256, LOG_LEVEL_DEBUG), 0u);
    // Writes into the ring are not checked, but writing the dump is, so no dump file is made.
    EXPECT_EQ(log.Write(LOG_LEVEL_ERROR, "the ring is not guarded"), 0u);
    EXPECT_EQ(log.OutMemToFile((dir_ / "dump.txt").c_str()), 15u);
    struct stat st;
    EXPECT_NE(stat((dir_ / "dump.txt").c_str(), &st), 0);
}

TEST_F(LogModuleTest, EachLibraryInstanceUsesItsOwnNamesAndCodes)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    struct Case {
        const LogNames* names;
        const char* versionLine;
        const char* startPrefix;
        uint32_t badParameter;
    };
    // The transport instance's bad-parameter code is 8 and the camera libraries' code is 13. The
    // start line's padding differs per library, so each prefix includes its spaces.
    const Case cases[] = {
        {&kTransportLogNames, "OrvuU3vApi2 Ver.: 1.0.1", "Start time      : ", 8},
        {&kCameraLogNames, "OrvuU3vCamApi Ver.: 1.1.0", "Start time        : ", 13},
        {&kCameraApiLogNames, "OrvuCamApi Ver.: 1.1.0", "Start time     : ", 13},
    };
    for (const Case& c : cases) {
        // exportedFlag, handed to the constructor, is set only by a successful start and cleared
        // by Terminate; refused sizes leave it false.
        std::atomic<bool> exportedFlag{false};
        LogModule log(*c.names, &exportedFlag);
        // Zero, one past kMaxRingSize and the largest 32-bit value are all refused.
        for (uint32_t size : {0u, LogModule::kMaxRingSize + 1, 0xFFFFFFFFu})
            EXPECT_EQ(log.InitializeMem(size, 0), c.badParameter) << size;
        EXPECT_FALSE(exportedFlag.load());
        ASSERT_EQ(log.InitializeMem(128, 0), 0u);
        EXPECT_TRUE(exportedFlag.load());
        // Level 9 is out of range.
        EXPECT_EQ(log.Write(9, "x"), c.badParameter);
        const std::string dumpFile = dir_ / (std::string(c.names->key) + ".txt");
        ASSERT_EQ(log.OutMemToFile(dumpFile.c_str()), 0u);
        const auto lines = Lines(ReadFile(dumpFile));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.versionLine);
        EXPECT_EQ(lines[1].rfind(c.startPrefix, 0), 0u) << lines[1];
        ASSERT_EQ(log.Terminate(), 0u);
        EXPECT_FALSE(exportedFlag.load());
    }
}

TEST_F(LogModuleTest, LinesFromManyThreadsDoNotInterleave)
{
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
    // 800 short lines fit in a 1 MiB ring without wrapping, so every line must be present and
    // match the full format; a line mixed with another thread's would fail the count or the regex.
    ASSERT_EQ(log_.InitializeMem(1 << 20, LOG_LEVEL_DEBUG), 0u);
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i)
                log_.WriteLogApiF(LOG_LEVEL_INFO, "writer %d line %d", t, i);
        });
    }
    for (auto& writer : writers)
        writer.join();
    const std::string dumpFile = dir_ / "dump.txt";
    ASSERT_EQ(log_.OutMemToFile(dumpFile.c_str()), 0u);
    const auto lines = Lines(DumpBody(ReadFile(dumpFile)));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    const std::regex line("[0-9]+\\.[0-9]{6},API INFO ,ThreadId:0x[0-9a-f]{8},writer [0-3] line [0-9]+");
    for (const auto& text : lines)
        ASSERT_TRUE(std::regex_match(text, line)) << text;
}

TEST(CheckAndMakeDirectory, MakesOneLevelAndRefusesRootNames)
{
    TestDir dir;
    struct Case {
        std::string path;
        int result;
    };
    const Case cases[] = {
        {"bare-name.txt", 1},
        {"/rootfile", 0},
        {"\\rootfile", 0},
        {dir.Path() + "/existing.txt", 1},
        {dir.Path() + "/made/file.txt", 1},
        {dir.Path() + "/x/y/file.txt", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckAndMakeDirectory(c.path.c_str()), c.result) << c.path;
    struct stat st;
    EXPECT_EQ(stat((dir / "made").c_str(), &st), 0);
    EXPECT_NE(stat((dir / "x").c_str(), &st), 0);
}

TEST(StatusTrace, ExitLinesCarryTheStatusNameAndItsLevel)
{
    TestDir dir;
    SKIP_WITHOUT_ROOM_FOR_LOGS(dir);
    // Each entry maps a status to its name and log level; OutStatusLine's last argument is the
    // table's entry count.
    static const StatusName kTable[] = {
        {2, "U3V_API_STS_ALREADY_INITIALIZED", LOG_LEVEL_WARN},
        {5, "U3V_API_STS_INVALID_DEVICE_HANDLE", LOG_LEVEL_ERROR},
    };
    LogModule log(kTransportLogNames);
    const std::string file = dir / "trace.txt";
    // Nothing while stopped.
    EXPECT_EQ(OutStatusLine(log, 5, "EXIT: U3vDevClose", kTable, 2), 0u);
    ASSERT_EQ(log.InitializeFile(file.c_str(), false, LOG_LEVEL_DEBUG), 0u);
    // Status 0 writes at INFO with the text unchanged, and a status in the table appends its name
    // in parentheses at the table's level. Status 27 is not in the table and writes nothing, which
    // leaves three lines.
    EXPECT_EQ(OutStatusLine(log, 0, "EXIT: U3vDevOpen,iIdx=1", kTable, 2), 0u);
    EXPECT_EQ(OutStatusLine(log, 2, "EXIT: U3vSysInitialize", kTable, 2), 0u);
    EXPECT_EQ(OutStatusLine(log, 5, "EXIT: U3vDevClose,hDev=0x10", kTable, 2), 0u);
    EXPECT_EQ(OutStatusLine(log, 27, "EXIT: unknown status", kTable, 2), 0u);
    const auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("API INFO ,"), std::string::npos);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 23), "EXIT: U3vDevOpen,iIdx=1");
    EXPECT_NE(lines[1].find("API WARN ,"), std::string::npos);
    EXPECT_NE(lines[1].find(",EXIT: U3vSysInitialize(U3V_API_STS_ALREADY_INITIALIZED)"), std::string::npos);
    EXPECT_NE(lines[2].find("API ERROR,"), std::string::npos);
    EXPECT_NE(lines[2].find(",EXIT: U3vDevClose,hDev=0x10(U3V_API_STS_INVALID_DEVICE_HANDLE)"), std::string::npos);
}
