// The API's configuration keys and the environment Sys_Initialize prepares: the configured
// log, the GenICam cache folder and its switch.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "CamApiTest.h"

namespace Orvu {
// Exported by the library: the API log runs.
extern std::atomic<bool> g_bUniLogInit;
}  // namespace Orvu

using namespace Orvu;

namespace {

class ConfigTest : public CamApiTest {
protected:
    // The folder Sys_Initialize is expected to create and to put into GENICAM_CACHE_V3_0.
    std::string CacheFolder() const { return sdk.Dir() + "/home/OrvuCamSDK/genicam/cache"; }

    static bool Exists(const std::string& path)
    {
        struct stat st;
        // stat follows symlinks, so a link counts as existing only when its target does.
        return stat(path.c_str(), &st) == 0;
    }

    static mode_t Mode(const std::string& path)
    {
        struct stat st = {};
        stat(path.c_str(), &st);
        // Keeps permission, setuid, setgid and sticky bits. A failed stat leaves st zeroed, so the
        // result is 0.
        return st.st_mode & 07777;
    }

    // The text of the one log file in `folder` whose name starts with "OrvuCamApi_".
    static std::string ConfiguredLog(const std::string& folder)
    {
        std::string text;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir)) {
                // rfind at position 0 tests for the prefix. If several files match, the last one
                // read wins; no folder or no match gives an empty text.
                if (std::string(entry->d_name).rfind("OrvuCamApi_", 0) == 0)
                    text = ReadFile(folder + "/" + entry->d_name);
            }
            closedir(dir);
        }
        return text;
    }
};

}  // namespace

TEST_F(ConfigTest, ConfiguredLogCarriesInitialisationAndTermination)
{
    if (!DiskHasRoomForLogs())
        GTEST_SKIP() << "too little free disk space for the log module";
    const std::string logs = sdk.Dir() + "/logs";
    // The line names the module, file output, DEBUG level and the log folder.
    sdk.WriteConfig("OrvuCamApi,FILE,DEBUG,PATH=" + logs + "\n");
    Start();
    EXPECT_TRUE(g_bUniLogInit);
    std::string text = ConfiguredLog(logs);
    EXPECT_NE(text.find("ENTER: Sys_Initialize"), std::string::npos);
    EXPECT_NE(text.find("EXIT: Sys_GetNumOfCameras, *puiNum=1"), std::string::npos);
    ASSERT_EQ(Sys_Terminate(), 0u);
    // Cleared after the explicit Sys_Terminate so TearDown does not terminate a second time.
    terminateAtEnd = false;
    EXPECT_FALSE(g_bUniLogInit);
    text = ConfiguredLog(logs);
    EXPECT_NE(text.find("EXIT: Sys_Terminate"), std::string::npos);
}

TEST_F(ConfigTest, SecondInitialisationRereadsTheConfiguration)
{
    if (!DiskHasRoomForLogs())
        GTEST_SKIP() << "too little free disk space for the log module";
    Start();
    const std::string logs = sdk.Dir() + "/logs";
    // Written after the first Sys_Initialize, with a whole comment line and a trailing comment.
    // The second call still fails as already initialized, but its exit line reaches the new log
    // file, which shows the configuration was read again.
    sdk.WriteConfig("// a comment line\nOrvuCamApi,FILE,INFO,PATH=" + logs + " // the API log\n");
    EXPECT_EQ(Sys_Initialize(0xFFFF), CAM_API_STS_ALREADY_INITIALIZED);
    EXPECT_NE(ConfiguredLog(logs).find("EXIT: Sys_Initialize(CAM_API_STS_ALREADY_INITIALIZED)"), std::string::npos);
}

TEST_F(ConfigTest, CacheFolderIsMadeAndNamedButItsFilesKeepTheirModes)
{
    // Unset so that any value seen afterwards was set by Sys_Initialize.
    unsetenv("GENICAM_CACHE_V3_0");
    Start();
    ASSERT_TRUE(Exists(CacheFolder()));
    ASSERT_NE(getenv("GENICAM_CACHE_V3_0"), nullptr);
    EXPECT_EQ(std::string(getenv("GENICAM_CACHE_V3_0")), CacheFolder());

    // A cached file and a link to a file elsewhere: neither becomes world-writable.
    const std::string cached = CacheFolder() + "/cached-description.xml";
    const std::string outside = sdk.Dir() + "/outside-file.txt";
    std::ofstream(cached) << "x";
    std::ofstream(outside) << "y";
    ASSERT_EQ(chmod(cached.c_str(), 0600), 0);
    ASSERT_EQ(chmod(outside.c_str(), 0600), 0);
    // A link inside the cache folder to a file outside it; after Sys_Terminate both files must
    // still be 0600.
    ASSERT_EQ(symlink(outside.c_str(), (CacheFolder() + "/linked-file").c_str()), 0);
    ASSERT_EQ(Sys_Terminate(), 0u);
    terminateAtEnd = false;
    EXPECT_EQ(Mode(cached), 0600u);
    EXPECT_EQ(Mode(outside), 0600u);
}

TEST_F(ConfigTest, NoCacheLineTurnsTheCacheOffForTheProcess)
{
    unsetenv("GENICAM_CACHE_V3_0");
    sdk.WriteConfig("GENICAM_CACHE = NO_CACHE\n");
    Start();
    EXPECT_FALSE(Exists(sdk.Dir() + "/home/OrvuCamSDK"));
    EXPECT_EQ(getenv("GENICAM_CACHE_V3_0"), nullptr);
    ASSERT_EQ(Sys_Terminate(), 0u);
    // With the cache line gone, a new Sys_Initialize in the same process still makes no folder and
    // sets no variable.
    sdk.WriteConfig("// no cache line any more\n");
    ASSERT_EQ(Sys_Initialize(0xFFFF), 0u);
    EXPECT_FALSE(Exists(sdk.Dir() + "/home/OrvuCamSDK"));
    EXPECT_EQ(getenv("GENICAM_CACHE_V3_0"), nullptr);
}

TEST_F(ConfigTest, CacheFolderThatCannotBeMadeIsNotedAndInitialisationGoesOn)
{
    // The log lines are checked only when the log actually started.
    const bool logging = StartApiLog();
    // HOME names a file, so no folder can be made under it.
    const std::string home = sdk.Dir() + "/home-file";
    std::ofstream(home) << "";
    setenv("HOME", home.c_str(), 1);
    // A value already present must be left as it is when the folder cannot be made.
    setenv("GENICAM_CACHE_V3_0", "/left/alone", 1);
    Start();
    if (logging) {
        EXPECT_NE(ApiLog().find("  genicam cache folder not exist."), std::string::npos);
    }
    EXPECT_STREQ(getenv("GENICAM_CACHE_V3_0"), "/left/alone");
}

TEST_F(ConfigTest, ApiLogInMemoryIsWrittenOutWithItsHeader)
{
    if (!DiskHasRoomForLogs())
        GTEST_SKIP() << "too little free disk space for the log module";
    terminateAtEnd = false;
    // No Sys_Initialize runs in this test, so TearDown must not call Sys_Terminate.
    EXPECT_EQ(Log_InitializeMem(0xFFFFFFFF, 1), 13u);  // beyond the ring's bound
    EXPECT_FALSE(g_bUniLogInit);
    ASSERT_EQ(Log_InitializeMem(65536, 1), 0u);
    // A second start while the memory log runs returns 2 and leaves it running.
    EXPECT_EQ(Log_InitializeMem(65536, 1), 2u);
    EXPECT_TRUE(g_bUniLogInit);
    CAM_SIGNAL_HANDLE h = 0;
    ASSERT_EQ(Sys_CreateSignal(&h), 0u);
    EXPECT_EQ(Log_Write(2, "application line"), 0u);
    // Of the two application lines, only the level-2 one, tagged APL WARN, reaches the dump; the
    // level-0 one falls below the log's level.
    EXPECT_EQ(Log_Write(0, "below the level"), 0u);
    const std::string dump = sdk.Dir() + "/api-dump.txt";
    ASSERT_EQ(Log_OutMemToFile(dump.c_str()), 0u);
    const std::string text = ReadFile(dump);
    // The dump begins with the version header line.
    EXPECT_EQ(text.rfind("OrvuCamApi Ver.: 1.1.0\n", 0), 0u);
    EXPECT_NE(text.find(",APL WARN ,"), std::string::npos);
    EXPECT_NE(text.find("application line"), std::string::npos);
    EXPECT_EQ(text.find("below the level"), std::string::npos);
    EXPECT_NE(text.find(",API INFO ,"), std::string::npos);
    EXPECT_NE(text.find("ENTER: Sys_CreateSignal"), std::string::npos);
    EXPECT_EQ(Log_Terminate(), 0u);
    EXPECT_FALSE(g_bUniLogInit);
    // The signal is closed after the log stopped, so that call is not logged.
    EXPECT_EQ(Sys_CloseSignal(h), 0u);
}
