// Feature files on two simulated cameras of one model: saved with their header lines,
// loaded back on the same camera and on the other, with and without the defect pixel
// correction lines.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "CorpusFileCheck.h"
#include "Emulator.h"
#include "SimCamera.h"

namespace {

class SimFeatureFiles : public SimCamera {
protected:
    void SetUp() override
    {
        Start("[camera]\ncount = 2\n");
        int32_t count = 0;
        ASSERT_EQ(UC_Sys_GetNumOfCameras(&count), 0u);
        ASSERT_EQ(count, 2);
        ASSERT_EQ(UC_Cam_Open(1, nullptr, &first, true, nullptr), 0u);
        ASSERT_EQ(UC_Cam_Open(2, nullptr, &second, true, nullptr), 0u);
        file = sdk.Dir() + "/features.txt";
    }

    void SetBool(uint64_t hCam, const char* name, bool value)
    {
        ASSERT_EQ(UC_Nd_SetBoolValue(Node(hCam, name), value, true), 0u) << name;
    }
    bool GetBool(uint64_t hCam, const char* name)
    {
        bool value = false;
        EXPECT_EQ(UC_Nd_GetBoolValue(Node(hCam, name), &value, false, true), 0u) << name;
        return value;
    }
    void SetInt(uint64_t hCam, const char* name, int64_t value)
    {
        ASSERT_EQ(UC_Nd_SetIntValue(Node(hCam, name), value, true), 0u) << name;
    }

    uint64_t first = 0;
    uint64_t second = 0;
    std::string file;
};

// Files in the test folder besides its own set-up and the feature file: what a failed
// save left behind.
std::vector<std::string> StrayFiles(const std::string& dir)
{
    std::vector<std::string> stray;
    for (const std::string& name : FilesIn(dir)) {
        if (name != "features.txt" && name != "lib" && name != "home" && name != "camsim.cfg")
            stray.push_back(name);
    }
    return stray;
}

struct stat FileStat(const std::string& path)
{
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

std::string Line(const std::string& text, int number)
{
    size_t start = 0;
    for (int i = 1; i < number; ++i)
        start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

TEST_F(SimFeatureFiles, SavedFileStartsWithTheHeaderLines)
{
    ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);
    std::string text = ReadFile(file);
    EXPECT_EQ(Line(text, 1), "// This file was created by OrvuCamSDK.");
    EXPECT_EQ(Line(text, 2), "// ModelName=OC-U3-2300M");
    EXPECT_EQ(Line(text, 3), "// DeviceVersion=1.0.0");
    EXPECT_EQ(Line(text, 4), "// SerialNumber=SIM00001");
    EXPECT_EQ(Line(text, 5), "# {05D8C294-F295-4dfb-9D01-096BD04049F4}");
    EXPECT_EQ(Line(text, 6), "# GenApi persistence file (version 3.0.0)");
    EXPECT_EQ(Line(text, 7), "# ");
    EXPECT_NE(text.find("\nWidth\t"), std::string::npos);
}

TEST_F(SimFeatureFiles, LoadRestoresValuesAndDefectPixelLinesOnlyOnTheSameCamera)
{
    SetInt(first, "Width", 640);
    SetBool(first, "DPCEnable", true);
    ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);

    SetInt(first, "Width", 320);
    SetBool(first, "DPCEnable", false);
    ASSERT_EQ(UC_Cam_LoadParameter(first, file.c_str(), false), 0u);
    EXPECT_EQ(IntValue(first, "Width"), 640);
    EXPECT_FALSE(GetBool(first, "DPCEnable"));
    ASSERT_EQ(UC_Cam_LoadParameter(first, file.c_str(), true), 0u);
    EXPECT_TRUE(GetBool(first, "DPCEnable"));

    // Another serial number: everything but the defect pixel lines.
    ASSERT_EQ(UC_Cam_LoadParameter(second, file.c_str(), true), 0u);
    EXPECT_EQ(IntValue(second, "Width"), 640);
    EXPECT_FALSE(GetBool(second, "DPCEnable"));
}

TEST_F(SimFeatureFiles, FileChecksAndForeignFiles)
{
    EXPECT_EQ(UC_Cam_SaveParameter(first, (sdk.Dir() + "/missing/features.txt").c_str()), 13u);
    EXPECT_EQ(UC_Cam_SaveParameter(first, "/features.txt"), 13u);
    EXPECT_EQ(UC_Cam_SaveParameter(first, nullptr), 13u);
    EXPECT_EQ(UC_Cam_LoadParameter(first, (sdk.Dir() + "/none.txt").c_str(), false), 13u);
    EXPECT_EQ(UC_Cam_SaveParameter(first + 8, file.c_str()), 7u);
    // A folder is no file to replace.
    EXPECT_EQ(UC_Cam_SaveParameter(first, sdk.Dir().c_str()), 13u);

    std::ofstream(file) << "// written by hand\n# {05D8C294-F295-4dfb-9D01-096BD04049F4}\nWidth\t640\n";
    EXPECT_EQ(UC_Cam_LoadParameter(first, file.c_str(), false), 258u);
    _UC_GENICAM_ERROR_INFO error = {};
    ASSERT_EQ(UC_Misc_GetLastGenICamError(&error), 0u);
    EXPECT_NE(std::string(error.pszDescription).find("magic GUID"), std::string::npos) << error.pszDescription;

    std::ofstream(file) << "# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n# GenApi persistence file (version 3.0.0)\n"
                           "# \nWidth\t480\nDPCEnable\t1\n";
    ASSERT_EQ(UC_Cam_LoadParameter(first, file.c_str(), true), 0u);
    EXPECT_EQ(IntValue(first, "Width"), 480);
    EXPECT_FALSE(GetBool(first, "DPCEnable"));
}

TEST_F(SimFeatureFiles, SaveThatCannotReadEveryFeatureFailsAndKeepsTheEarlierFile)
{
    ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);
    const std::string good = ReadFile(file);
    ASSERT_NE(good.find("\nWidth\t"), std::string::npos);

    constexpr uint64_t kWidthRegister = 0x202098;
    auto setStatus = Sim<int (*)(int, uint64_t, uint32_t, uint16_t)>("camsim_set_gencp_status");
    auto dropAcks = Sim<int (*)(int, uint32_t)>("camsim_drop_acks");
    auto ackDelay = Sim<int (*)(int, uint32_t)>("camsim_set_ack_delay");
    auto commands = Sim<uint64_t (*)(int)>("camsim_command_count");
    auto unplug = Sim<int (*)(int)>("camsim_unplug");
    std::thread unplugger;
    const struct {
        const char* what;
        std::function<void()> fault;
        std::function<void()> clear;
    } cases[] = {
        // The value of Width cannot be read, while everything that says Width is readable
        // can (the register behind Width in the simulated camera's description).
        {"refused read", [&] { ASSERT_EQ(setStatus(0, kWidthRegister, 4, 0x8006), 0); },
         [&] { ASSERT_EQ(setStatus(0, kWidthRegister, 4, 0), 0); }},
        {"read time-out", [&] { ASSERT_EQ(setStatus(0, kWidthRegister, 4, 0x800B), 0); },
         [&] { ASSERT_EQ(setStatus(0, kWidthRegister, 4, 0), 0); }},
        // The next read gets no acknowledge on any of its five attempts.
        {"no acknowledge", [&] { ASSERT_EQ(dropAcks(0, 5), 0); }, [] {}},
        // The cable is pulled while the save reads: slowed down, so the save is surely
        // under way when its next command comes.
        {"unplug during the save",
         [&] {
             ASSERT_EQ(ackDelay(0, 20), 0);
             uint64_t start = commands(0);
             unplugger = std::thread([&, start] {
                 WaitFor([&] { return commands(0) > start; });
                 unplug(0);
             });
         },
         [] {}},
    };
    for (const auto& c : cases) {
        c.fault();
        EXPECT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 258u) << c.what;
        if (unplugger.joinable())
            unplugger.join();
        _UC_GENICAM_ERROR_INFO error = {};
        ASSERT_EQ(UC_Misc_GetLastGenICamError(&error), 0u);
        EXPECT_EQ(std::string(error.pszDescription).rfind("Read register:", 0), 0u)
            << c.what << ": " << error.pszDescription;
        EXPECT_TRUE(ReadFile(file) == good) << c.what;
        // Nothing but the earlier file is left behind.
        EXPECT_EQ(StrayFiles(sdk.Dir()), std::vector<std::string>{}) << c.what;
        c.clear();
    }
}

TEST_F(SimFeatureFiles, SaveThatCannotWriteTheWholeFileKeepsTheEarlierFile)
{
    // A file of one name is replaced by a new one beside it, a file of two names is written
    // in place; either way the write fails after the first 1000 bytes.
    const std::string other = sdk.Dir() + "/other-name.txt";
    for (bool linked : {false, true}) {
        SetInt(first, "Width", 640);
        ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);
        const std::string good = ReadFile(file);
        ASSERT_GT(good.size(), 2000u);
        if (linked) {
            ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
        }
        SetInt(first, "Width", 320);
        // The disk takes only the first 1000 bytes of any file.
        struct rlimit before;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0xFFFFFFFFu) << linked;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        EXPECT_TRUE(ReadFile(file) == good) << linked;
        std::vector<std::string> expected;
        if (linked) {
            EXPECT_TRUE(ReadFile(other) == good);
            expected.push_back("other-name.txt");
        }
        EXPECT_EQ(StrayFiles(sdk.Dir()), expected) << linked;
    }
}

namespace {

// One camera whose library log goes to a file, with a good feature file saved at Width 640.
// The log's notes are part of what each test checks, so a disk too full for the log skips
// the test before it starts.
class LoggedLoads : public SimCamera {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_DISK_HAS_ROOM_FOR_LOG(sdk.Dir());
        sdk.WriteConfig("OrvuU3vCamApi,FILE,DEBUG,PATH=" + sdk.Dir() + "/log\n");
        Start();
        ASSERT_EQ(OpenCamera(&hCam), 0u);
        ASSERT_EQ(UC_Nd_SetIntValue(Node(hCam, "Width"), 640, true), 0u);
        ASSERT_EQ(UC_Cam_SaveParameter(hCam, good.c_str()), 0u);
    }

    // Terminates the library and checks that its log holds each line once.
    void ExpectLoggedOnce(const std::vector<std::string>& lines)
    {
        ASSERT_EQ(UC_Sys_Terminate(), 0u);
        const std::string log = ReadFile(OnlyLogFile(sdk.Dir() + "/log"));
        for (const std::string& line : lines) {
            EXPECT_NE(log.find(line), std::string::npos) << line << log;
            EXPECT_EQ(log.find(line), log.rfind(line)) << line << log;
        }
    }

    uint64_t hCam = 0;
    const std::string good = sdk.Dir() + "/good.txt";
};

}  // namespace

TEST_F(LoggedLoads, LinesOfWhatASaveNeverWritesAreSkipped)
{
    // Each would leave the camera locked, acquiring or with a user set overwritten: Width
    // then answers busy, and every later load of the good file fails.
    const std::string kCommand = ": a feature file does not run commands\n";
    const std::string kNotStored = ": a feature file sets only the features a save writes\n";
    const struct {
        const char* what;
        std::string lines;
        std::vector<std::string> notes;
    } cases[] = {
        {"the transport layer lock", "TLParamsLocked\t1\n",
         {"  LoadParameter skipped TLParamsLocked: a feature file does not change the lock\n"}},
        {"commands", "AcquisitionStart\t1\nAcquisitionStart 1\nAcquisitionStart\nUserSetLoad\t1\n",
         {"  LoadParameter skipped AcquisitionStart" + kCommand, "  LoadParameter skipped UserSetLoad" + kCommand}},
        {"the register behind a command", "AcquisitionCommandReg\t8\n",
         {"  LoadParameter skipped AcquisitionCommandReg" + kNotStored}},
        {"the register behind the lock", "TLParamsLockedReg\t1\n",
         {"  LoadParameter skipped TLParamsLockedReg" + kNotStored}},
        {"the register behind a user set save", "UserSetSaveReg\t1\n",
         {"  LoadParameter skipped UserSetSaveReg" + kNotStored}},
    };
    // AcquisitionCommandReg, TLParamsLockedReg, UserSetSaveReg.
    const uint64_t registers[] = {0x20303C, 0x220010, 0x220048};
    auto writes = Sim<uint64_t (*)(int, uint64_t)>("camsim_register_write_count");
    std::vector<std::string> notes;
    for (const auto& c : cases) {
        std::vector<uint64_t> before;
        for (uint64_t address : registers)
            before.push_back(writes(0, address));
        const std::string file = sdk.Dir() + "/skipping.txt";
        std::ofstream(file) << ReadFile(good) << c.lines << "Width\t480\n";
        EXPECT_EQ(UC_Cam_LoadParameter(hCam, file.c_str(), false), 0u) << c.what;
        EXPECT_EQ(IntValue(hCam, "Width"), 480) << c.what;
        for (size_t i = 0; i < std::size(registers); ++i)
            EXPECT_EQ(writes(0, registers[i]), before[i]) << c.what << ": register 0x" << std::hex << registers[i];
        EXPECT_EQ(IntValue(hCam, "TLParamsLocked"), 0) << c.what;
        EXPECT_EQ(UC_Cam_LoadParameter(hCam, good.c_str(), false), 0u) << c.what;
        EXPECT_EQ(IntValue(hCam, "Width"), 640) << c.what;
        notes.insert(notes.end(), c.notes.begin(), c.notes.end());
    }
    ExpectLoggedOnce(notes);
}

TEST_F(LoggedLoads, FilesThatAreNotRegularAreRefusedUntouched)
{
    // Private nodes: a save that replaced them would show it without harm to the system's.
    const std::string device = sdk.Dir() + "/null";
    const bool haveDevice = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (!haveDevice)
        NoteUnchecked("a device node and a link to one (device nodes cannot be made here)");
    const std::string fifo = sdk.Dir() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = sdk.Dir() + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::vector<std::string> names = {fifo, folder, sdk.Dir() + "/fifo-link"};
    ASSERT_EQ(symlink("fifo", names.back().c_str()), 0);
    if (haveDevice) {
        names.push_back(device);
        names.push_back(sdk.Dir() + "/null-link");
        ASSERT_EQ(symlink(device.c_str(), names.back().c_str()), 0);
    }
    std::vector<std::string> notes;
    for (const std::string& name : names) {
        struct stat before, after;
        ASSERT_EQ(stat(name.c_str(), &before), 0) << name;
        EXPECT_EQ(UC_Cam_SaveParameter(hCam, name.c_str()), 13u) << name;
        // Were the open to wait for a writer, one comes after a while and the load reads
        // nothing instead of hanging.
        std::atomic<bool> returned{false};
        std::thread writer([&] {
            if (!WaitFor([&] { return returned.load(); }, 20.0) && S_ISFIFO(before.st_mode))
                close(open(name.c_str(), O_WRONLY | O_NONBLOCK));
        });
        EXPECT_EQ(UC_Cam_LoadParameter(hCam, name.c_str(), false), 13u) << name;
        returned = true;
        writer.join();
        ASSERT_EQ(stat(name.c_str(), &after), 0) << name;
        EXPECT_EQ(after.st_mode, before.st_mode) << name;
        EXPECT_EQ(after.st_rdev, before.st_rdev) << name;
        notes.push_back("  SaveParameter refused " + name + ": not a regular file\n");
        notes.push_back("  LoadParameter refused " + name + ": not a regular file\n");
    }
    ExpectLoggedOnce(notes);
}

TEST_F(LoggedLoads, NamesThatCannotBeFoundAreRefusedWithANote)
{
    const std::string noFolder = sdk.Dir() + "/missing/features.txt";
    const std::string noFile = sdk.Dir() + "/none.txt";
    EXPECT_EQ(UC_Cam_SaveParameter(hCam, noFolder.c_str()), 13u);
    EXPECT_EQ(UC_Cam_LoadParameter(hCam, noFile.c_str(), false), 13u);
    EXPECT_EQ(IntValue(hCam, "Width"), 640);
    ExpectLoggedOnce({"  SaveParameter refused " + noFolder + ": its folder cannot be found (No such file or directory)\n",
                      "  LoadParameter refused " + noFile + ": it cannot be found (No such file or directory)\n"});
}

namespace {

// A description of the corpus served by the simulated camera over plain memory, with the
// library's log in a file.
class CorpusFeatureFiles : public SimCamera {
protected:
    struct Register {
        const char* name;
        uint64_t address;
        const char* value;  // one that the register takes
    };

    // A save of the camera leaves the registers out, and a load of a file that sets them
    // writes none of them, with a note for each.
    void ExpectNeitherSavedNorLoaded(const char* description, const std::vector<Register>& registers)
    {
        RequireCorpusFile(ORVU_GENICAM_CORPUS, description);
        if (IsSkipped() || HasFatalFailure())
            return;
        SKIP_UNLESS_DISK_HAS_ROOM_FOR_LOG(sdk.Dir());
        sdk.WriteConfig("OrvuU3vCamApi,FILE,DEBUG,PATH=" + sdk.Dir() + "/log\n");
        Start(std::string("[camera]\nplain_memory = yes\ndescription_file = ") + ORVU_GENICAM_CORPUS + "/" +
              description + "\n");
        uint64_t hCam = 0;
        ASSERT_EQ(OpenCamera(&hCam), 0u);
        const std::string file = sdk.Dir() + "/features.txt";
        ASSERT_EQ(UC_Cam_SaveParameter(hCam, file.c_str()), 0u);
        const std::string saved = ReadFile(file);
        auto writes = Sim<uint64_t (*)(int, uint64_t)>("camsim_register_write_count");
        std::string lines = "# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n";
        std::vector<uint64_t> before;
        for (const Register& r : registers) {
            EXPECT_EQ(saved.find(std::string("\n") + r.name + "\t"), std::string::npos) << r.name;
            lines += std::string(r.name) + "\t" + r.value + "\n";
            before.push_back(writes(0, r.address));
        }
        std::ofstream(file) << lines;
        EXPECT_EQ(UC_Cam_LoadParameter(hCam, file.c_str(), false), 0u);
        for (size_t i = 0; i < registers.size(); ++i)
            EXPECT_EQ(writes(0, registers[i].address), before[i]) << registers[i].name;
        ASSERT_EQ(UC_Sys_Terminate(), 0u);
        const std::string log = ReadFile(OnlyLogFile(sdk.Dir() + "/log"));
        for (const Register& r : registers) {
            const std::string note = std::string("  LoadParameter skipped ") + r.name +
                                     ": a feature file sets only the features a save writes\n";
            EXPECT_NE(log.find(note), std::string::npos) << note << log;
        }
    }
};

}  // namespace

// Streamable integer registers behind features, not under Root.
TEST_F(CorpusFeatureFiles, RegistersBehindFeaturesAreNeitherSavedNorLoaded)
{
    ExpectNeitherSavedNorLoaded("Teledyne_ShadoBox.xml", {{"pSensorDigitalTestPatternValueReg", 0x20000310, "5"},
                                                          {"pTestImageIncrementReg", 0x20000340, "5"}});
}

// A streamable register listed as a feature under Root: a bag keeps values, not raw bytes.
TEST_F(CorpusFeatureFiles, BareRegisterIsNeitherSavedNorLoaded)
{
    ExpectNeitherSavedNorLoaded("Basler-a2A2600-20gmBAS.xml", {{"LUTValueAll", 0x1000350c, "0x01020304"}});
}

TEST_F(SimFeatureFiles, FilesBeyondTheBoundsAreRefusedUnread)
{
    SetInt(first, "Width", 640);
    ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);
    const std::string good = ReadFile(file);
    const std::string body = good.substr(good.find("# {"));
    const std::string large = sdk.Dir() + "/large.txt";
    std::string padded = body + "Width\t480\n";
    const std::string comment = "# " + std::string(97, '-') + "\n";
    while (padded.size() <= (16u << 20))
        padded += comment;
    const struct {
        const char* what;
        std::string name;
        std::string text;  // written to the name when not empty
    } cases[] = {
        {"a file of more than 16 MiB", large, padded},
        {"a line of more than 64 KiB", large, body + "DeviceUserID\t" + std::string(64 << 10, 'x') + "\nWidth\t480\n"},
        {"an endless device", "/dev/zero", ""},
    };
    for (const auto& c : cases) {
        if (!c.text.empty())
            std::ofstream(c.name, std::ios::binary) << c.text;
        EXPECT_EQ(UC_Cam_LoadParameter(first, c.name.c_str(), false), 13u) << c.what;
        EXPECT_EQ(IntValue(first, "Width"), 640) << c.what;
    }
    SetInt(first, "Width", 320);
    EXPECT_EQ(UC_Cam_LoadParameter(first, file.c_str(), false), 0u);
    EXPECT_EQ(IntValue(first, "Width"), 640);
}

TEST_F(SimFeatureFiles, FileOfLinesThatNameNoFeatureLoadsInLittleMemory)
{
    SetInt(first, "Width", 640);
    ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);
    // The good lines, then one-letter lines up to the size bound, written a piece at a time
    // so that this process never holds the whole file.
    const std::string large = sdk.Dir() + "/large.txt";
    {
        std::ofstream out(large, std::ios::binary);
        out << ReadFile(file);
        std::string piece;
        for (int i = 0; i < (1 << 18); ++i)
            piece += "a\n";
        const size_t pieces = ((16u << 20) - ReadFile(file).size()) / piece.size();
        for (size_t i = 0; i < pieces; ++i)
            out << piece;
    }
    SetInt(first, "Width", 320);
    struct rusage before, after;
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    // A name of no feature fails the load, as it always did; the good lines are applied.
    EXPECT_EQ(UC_Cam_LoadParameter(first, large.c_str(), false), 0xFFFFFFFFu);
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    EXPECT_EQ(IntValue(first, "Width"), 640);
    // Well within a few times the file's size (maximum resident sizes in KiB).
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 4 * 16 * 1024);
}

TEST_F(SimFeatureFiles, LoadEndsAtTheFirstAccessThatFindsNoCamera)
{
    ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);
    auto dropAcks = Sim<int (*)(int, uint32_t)>("camsim_drop_acks");
    auto commands = Sim<uint64_t (*)(int)>("camsim_command_count");
    auto unplug = Sim<int (*)(int)>("camsim_unplug");
    const struct {
        const char* what;
        std::function<void()> fault;
        uint32_t status;
    } cases[] = {
        {"no acknowledge", [&] { ASSERT_EQ(dropAcks(0, 1u << 20), 0); }, 18u},
        {"unplugged", [&] { ASSERT_EQ(unplug(0), 0); }, 19u},
    };
    for (const auto& c : cases) {
        c.fault();
        const uint64_t start = commands(0);
        EXPECT_EQ(UC_Cam_LoadParameter(first, file.c_str(), false), c.status) << c.what;
        // The attempts of the one access that failed, not one access per line.
        EXPECT_LE(commands(0) - start, 5u) << c.what;
        dropAcks(0, 0);
    }
}

TEST_F(SimFeatureFiles, SaveThroughALinkReplacesTheFileItNames)
{
    ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);
    const std::string saved = ReadFile(file);
    const std::string folder = sdk.Dir() + "/real";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it says; the first is saved to
        std::string target;
        bool exists;
    } cases[] = {
        {"a relative link into another folder", {{"link", "real/target"}}, "real/target", true},
        {"an absolute link", {{"link", folder + "/target"}}, "real/target", true},
        {"a link to a link", {{"link", "real/inner"}, {"real/inner", "target"}}, "real/target", true},
        {"a link to a file not made yet", {{"link", "real/new"}}, "real/new", false},
    };
    for (const auto& c : cases) {
        const std::string target = sdk.Dir() + "/" + c.target;
        if (c.exists)
            std::ofstream(target) << "the earlier file\n";
        for (const auto& link : c.links)
            ASSERT_EQ(symlink(link.second.c_str(), (sdk.Dir() + "/" + link.first).c_str()), 0) << c.what;
        const std::string name = sdk.Dir() + "/" + c.links.front().first;
        EXPECT_EQ(UC_Cam_SaveParameter(first, name.c_str()), 0u) << c.what;
        for (const auto& link : c.links) {
            char text[4096] = {};
            EXPECT_EQ(readlink((sdk.Dir() + "/" + link.first).c_str(), text, sizeof text - 1),
                      ssize_t(link.second.size()))
                << c.what << ": the link stays";
            EXPECT_EQ(text, link.second) << c.what;
        }
        EXPECT_TRUE(ReadFile(target) == saved) << c.what;
        EXPECT_TRUE(ReadFile(name) == saved) << c.what << ": read through the link";
        // Only the links and their target, no temporary file, in either folder.
        std::vector<std::string> names = FilesIn(folder);
        for (const std::string& other : StrayFiles(sdk.Dir()))
            if (other != "real")
                names.push_back(other);
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        for (const auto& link : c.links)
            expected.push_back(link.first.substr(link.first.rfind('/') + 1));
        expected.push_back(c.target.substr(c.target.rfind('/') + 1));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << c.what;
        for (const auto& link : c.links)
            unlink((sdk.Dir() + "/" + link.first).c_str());
        unlink(target.c_str());
    }

    // A loop of links names no file: nothing is written.
    ASSERT_EQ(symlink("loop", (sdk.Dir() + "/loop").c_str()), 0);
    EXPECT_EQ(UC_Cam_SaveParameter(first, (sdk.Dir() + "/loop").c_str()), 0xFFFFFFFFu);
}

TEST_F(SimFeatureFiles, SaveKeepsTheOwnerModeAndNamesOfTheFileItReplaces)
{
    const bool root = geteuid() == 0;
    if (!root)
        NoteUnchecked("files of other users, and a read-only one written in place (these need root)");
    const uid_t nobody = 65534;
    const std::string other = sdk.Dir() + "/other-name.txt";
    const struct {
        const char* what;
        mode_t mode;
        uid_t owner;  // also the group
        bool linked;
    } cases[] = {
        {"0600", 0600, geteuid(), false},
        {"0640", 0640, geteuid(), false},
        {"0666", 0666, geteuid(), false},
        // Root may write a read-only file in place, so its save replaces one too.
        {"read-only, saved by root", 0444, 0, false},
        {"another user's, saved by root", 0640, nobody, false},
        {"a file of two names", 0644, geteuid(), true},
    };
    int width = 320;
    for (const auto& c : cases) {
        if (c.owner != geteuid() && !root)
            continue;
        std::ofstream(file) << "the earlier file\n";
        ASSERT_EQ(chown(file.c_str(), c.owner, c.owner == geteuid() ? getegid() : c.owner), 0) << c.what;
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << c.what;
        if (c.linked) {
            ASSERT_EQ(link(file.c_str(), other.c_str()), 0) << c.what;
        }
        const struct stat before = FileStat(file);
        SetInt(first, "Width", width += 16);
        ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u) << c.what;
        const std::string text = ReadFile(file);
        EXPECT_NE(text.find("\nWidth\t" + std::to_string(width) + "\n"), std::string::npos) << c.what;
        const struct stat after = FileStat(file);
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
        EXPECT_EQ(after.st_gid, before.st_gid) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        if (c.linked) {
            EXPECT_TRUE(ReadFile(other) == text) << c.what;
            EXPECT_EQ(after.st_nlink, 2u) << c.what;
            unlink(other.c_str());
        }
        unlink(file.c_str());
    }
}

TEST_F(SimFeatureFiles, SaveMakesAndReplacesFilesOfTheLongestNames)
{
    const long nameMax = pathconf(sdk.Dir().c_str(), _PC_NAME_MAX);
    if (nameMax < 255)
        GTEST_SKIP() << "this file system takes names of at most " << nameMax << " bytes";
    int width = 320;
    for (size_t length : {size_t(250), size_t(255)}) {
        for (bool exists : {false, true}) {
            SCOPED_TRACE(testing::Message() << length << " bytes, " << (exists ? "existing" : "new"));
            const std::string name = std::string(length - 4, 'f') + ".txt";
            const std::string path = sdk.Dir() + "/" + name;
            if (exists)
                std::ofstream(path) << "the earlier file\n";
            SetInt(first, "Width", width += 16);
            EXPECT_EQ(UC_Cam_SaveParameter(first, path.c_str()), 0u);
            EXPECT_NE(ReadFile(path).find("\nWidth\t" + std::to_string(width) + "\n"), std::string::npos);
            EXPECT_EQ(StrayFiles(sdk.Dir()), std::vector<std::string>{name}) << "nothing left beside it";
            SetInt(first, "Width", 160);
            EXPECT_EQ(UC_Cam_LoadParameter(first, path.c_str(), false), 0u);
            EXPECT_EQ(IntValue(first, "Width"), width);
            unlink(path.c_str());
        }
    }
}

namespace {

// The states that a save stopped at each write or cut of a watched file leaves it in, as
// the interposed calls below record them.
struct SaveWatch {
    bool on = false;
    ino_t file = 0;
    std::vector<std::string> states;
};
SaveWatch g_saveWatch;

constexpr bool kOffsetsOf64Bits = sizeof(off_t) > sizeof(long);

void NoteState(int fd)
{
    struct stat st;
    if (!g_saveWatch.on || fstat(fd, &st) != 0 || st.st_ino != g_saveWatch.file)
        return;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    ssize_t n = pread(fd, &text[0], text.size(), 0);
    text.resize(n > 0 ? size_t(n) : 0);
    g_saveWatch.states.push_back(text);
}

}  // namespace

// The camera library's writes pass here first.
extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    using Real = ssize_t (*)(int, const void*, size_t, off_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, kOffsetsOf64Bits ? "pwrite64" : "pwrite"));
    NoteState(fd);
    return real(fd, data, size, offset);
}

extern "C" __attribute__((visibility("default"))) int ftruncate(int fd, off_t length)
{
    using Real = int (*)(int, off_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, kOffsetsOf64Bits ? "ftruncate64" : "ftruncate"));
    NoteState(fd);
    return real(fd, length);
}

// A save written in place (the file has two names) that stops between two of its writes
// leaves a file that a load refuses whole: nothing of it is set.
TEST_F(SimFeatureFiles, LoadRefusesAFileThatASaveInPlaceLeftUnfinished)
{
    const std::string other = sdk.Dir() + "/other-name.txt";
    for (bool longer : {true, false}) {
        SCOPED_TRACE(longer ? "the new text longer" : "the new text shorter");
        // Width 64 is saved shorter than 320; a comment line at its end makes it longer.
        SetInt(first, "Width", 64);
        ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);
        if (!longer)
            std::ofstream(file, std::ios::app) << "# " << std::string(300, '-') << "\n";
        const std::string earlier = ReadFile(file);
        ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
        SetInt(first, "Width", 320);
        SetBool(first, "ReverseX", true);
        g_saveWatch = SaveWatch();
        g_saveWatch.file = FileStat(file).st_ino;
        g_saveWatch.on = true;
        ASSERT_EQ(UC_Cam_SaveParameter(first, file.c_str()), 0u);
        g_saveWatch.on = false;
        const std::string saved = ReadFile(file);
        EXPECT_TRUE(ReadFile(other) == saved) << "written in place";
        EXPECT_EQ(saved.size() > earlier.size(), longer);
        int unfinished = 0;
        const std::string stopped = sdk.Dir() + "/stopped.txt";
        for (const std::string& state : g_saveWatch.states) {
            if (state == earlier || state == saved)
                continue;
            ++unfinished;
            std::ofstream(stopped, std::ios::binary | std::ios::trunc) << state;
            SetInt(first, "Width", 480);
            SetBool(first, "ReverseX", false);
            EXPECT_EQ(UC_Cam_LoadParameter(first, stopped.c_str(), false), 258u);
            EXPECT_EQ(IntValue(first, "Width"), 480);
            EXPECT_FALSE(GetBool(first, "ReverseX"));
        }
        EXPECT_GT(unfinished, 0) << "the save stopped between the two texts somewhere";
        unlink(stopped.c_str());
        unlink(other.c_str());
        unlink(file.c_str());
    }
}

namespace {

// A camera whose description holds a feature of each kind that a save leaves out, beside a
// plain Width, on registers of plain memory; the library's log goes to a file.
class LeftOutFeatures : public SimCamera {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_DISK_HAS_ROOM_FOR_LOG(sdk.Dir());
        sdk.WriteConfig("OrvuU3vCamApi,FILE,DEBUG,PATH=" + sdk.Dir() + "/log\n");
        const std::string description = sdk.Dir() + "/left-out.xml";
        std::ofstream(description) << DescriptionHead("LeftOut") + R"(
  <Category Name="Root"><pFeature>Settings</pFeature><pFeature>Key</pFeature><pFeature>Secret</pFeature>
    <pFeature>Start</pFeature><pFeature>Lut</pFeature></Category>
  <Category Name="Settings"><pFeature>Width</pFeature></Category>
  <Integer Name="Width"><Streamable>Yes</Streamable><pValue>WidthReg</pValue><Min>0</Min><Max>4096</Max></Integer>
  <IntReg Name="WidthReg"><Address>0x10000000</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Integer Name="Key"><Streamable>Yes</Streamable><pValue>KeyReg</pValue></Integer>
  <IntReg Name="KeyReg"><Address>0x10000004</Address><Length>4</Length><AccessMode>WO</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Integer Name="Secret"><Streamable>Yes</Streamable><ImposedAccessMode>WO</ImposedAccessMode><pValue>SecretReg</pValue></Integer>
  <IntReg Name="SecretReg"><Address>0x10000008</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Command Name="Start"><Streamable>Yes</Streamable><pValue>StartReg</pValue><CommandValue>1</CommandValue></Command>
  <IntReg Name="StartReg"><Address>0x1000000C</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
  <Register Name="Lut"><Streamable>Yes</Streamable><Address>0x10000010</Address><Length>4</Length>
    <AccessMode>RW</AccessMode><pPort>Device</pPort></Register>
  <Port Name="Device"/>
</RegisterDescription>
)";
        Start("[camera]\nplain_memory = yes\ndescription_file = " + description + "\n");
        ASSERT_EQ(OpenCamera(&hCam), 0u);
    }

    uint64_t hCam = 0;
};

}  // namespace

// Every line that names a feature a save leaves out is skipped with a note and the load goes
// on to answer 0: write-only ones (behind a write-only register, or made so by the
// description), a category, a register, a command.
TEST_F(LeftOutFeatures, EveryLineOfAFeatureASaveLeavesOutIsSkippedWithANote)
{
    ASSERT_EQ(UC_Nd_SetIntValue(Node(hCam, "Width"), 640, true), 0u);
    const std::string file = sdk.Dir() + "/features.txt";
    ASSERT_EQ(UC_Cam_SaveParameter(hCam, file.c_str()), 0u);
    const std::string saved = ReadFile(file);
    EXPECT_EQ(saved.substr(saved.find("# \n") + 3), "Width\t640\n");

    const std::string kNotStored = ": a feature file sets only the features a save writes\n";
    const struct {
        const char* name;
        uint64_t address;  // of the register its line would write; 0: none
        const char* note;
    } lines[] = {
        {"Key", 0x10000004, nullptr},
        {"Secret", 0x10000008, nullptr},
        {"Settings", 0, nullptr},
        {"Lut", 0x10000010, nullptr},
        {"Start", 0x1000000C, ": a feature file does not run commands\n"},
    };
    auto writes = Sim<uint64_t (*)(int, uint64_t)>("camsim_register_write_count");
    std::string text = saved;
    std::vector<uint64_t> before;
    for (const auto& line : lines) {
        text += std::string(line.name) + "\t5\n";
        before.push_back(line.address != 0 ? writes(0, line.address) : 0);
    }
    std::ofstream(file) << text << "Width\t480\n";
    EXPECT_EQ(UC_Cam_LoadParameter(hCam, file.c_str(), false), 0u);
    EXPECT_EQ(IntValue(hCam, "Width"), 480) << "the lines after them are applied";
    for (size_t i = 0; i < std::size(lines); ++i) {
        if (lines[i].address != 0) {
            EXPECT_EQ(writes(0, lines[i].address), before[i]) << lines[i].name;
        }
    }
    ASSERT_EQ(UC_Sys_Terminate(), 0u);
    const std::string log = ReadFile(OnlyLogFile(sdk.Dir() + "/log"));
    for (const auto& line : lines) {
        const std::string note =
            std::string("  LoadParameter skipped ") + line.name + (line.note != nullptr ? line.note : kNotStored);
        EXPECT_NE(log.find(note), std::string::npos) << note << log;
        EXPECT_EQ(log.find(note), log.rfind(note)) << note;
        // Skipped lines are no errors of the load.
        EXPECT_EQ(log.find(std::string("LoadParameter error : Feature '") + line.name), std::string::npos) << log;
    }
}

namespace {

std::atomic<int> s_interrupts{0};

void CountInterrupt(int)
{
    ++s_interrupts;
}

}  // namespace

TEST_F(SimCamera, ConcurrentOpensKeepTheApplicationsSignalHandlers)
{
    SKIP_IF_HANDLER_RETURN_IS_EMULATED();
    Start("[camera]\ncount = 2\n");
    struct sigaction mine = {};
    mine.sa_handler = CountInterrupt;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &mine, nullptr), 0);
    int32_t count = 0;
    ASSERT_EQ(UC_Sys_GetNumOfCameras(&count), 0u);
    uint64_t cams[2] = {};
    uint32_t status[2] = {};
    std::thread a([&] { status[0] = UC_Cam_Open(1, nullptr, &cams[0], true, nullptr); });
    std::thread b([&] { status[1] = UC_Cam_Open(2, nullptr, &cams[1], true, nullptr); });
    a.join();
    b.join();
    EXPECT_EQ(status[0], 0u);
    EXPECT_EQ(status[1], 0u);
    struct sigaction now = {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, CountInterrupt);
    raise(SIGINT);
    EXPECT_EQ(s_interrupts, 1);
    signal(SIGINT, SIG_DFL);
}

namespace {

std::atomic<int> s_terminations{0};

void CountTermination(int)
{
    ++s_terminations;
}

// Where an interrupt comes while the library holds SIGINT for a node map creation: as soon as
// it has put its own handler on, or just before it gives the application's back.
enum class InterruptAt { Nowhere, Taken, GivenBack };
std::atomic<InterruptAt> s_interruptAt{InterruptAt::Nowhere};

}  // namespace

// The library's calls to sigaction pass here, so a test can raise SIGINT on the opening thread
// at the moment it chooses, however late a loaded machine runs any other thread.
extern "C" __attribute__((visibility("default"))) int sigaction(int signo, const struct sigaction* act,
                                                                struct sigaction* old)
{
    using Real = int (*)(int, const struct sigaction*, struct sigaction*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sigaction"));
    const bool givingBack = signo == SIGINT && act != nullptr && act->sa_handler == CountTermination;
    const bool taking = signo == SIGINT && act != nullptr && !givingBack;
    InterruptAt expected = InterruptAt::GivenBack;
    if (givingBack && s_interruptAt.compare_exchange_strong(expected, InterruptAt::Nowhere))
        raise(SIGINT);
    const int result = real(signo, act, old);
    expected = InterruptAt::Taken;
    if (taking && s_interruptAt.compare_exchange_strong(expected, InterruptAt::Nowhere))
        raise(SIGINT);
    return result;
}

TEST_F(SimCamera, InterruptDuringNodeMapCreationFailsTheOpenAndIsDeliveredAgain)
{
    SKIP_IF_HANDLER_RETURN_IS_EMULATED();
    // Only this thread takes SIGINT: the library's and the transport's threads inherit
    // the blocked mask from here.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &interrupt, nullptr), 0);
    Start();
    ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr), 0);
    struct sigaction mine = {};
    mine.sa_handler = CountTermination;
    mine.sa_flags = SA_RESTART;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &mine, nullptr), 0);
    int32_t count = 0;
    ASSERT_EQ(UC_Sys_GetNumOfCameras(&count), 0u);
    for (InterruptAt at : {InterruptAt::Taken, InterruptAt::GivenBack}) {
        SCOPED_TRACE(at == InterruptAt::Taken ? "as the library takes SIGINT" : "as it gives SIGINT back");
        const int before = s_terminations;
        s_interruptAt = at;
        uint64_t hCam = 0;
        EXPECT_EQ(UC_Cam_Open(1, nullptr, &hCam, true, nullptr), 257u);
        EXPECT_EQ(s_interruptAt.exchange(InterruptAt::Nowhere), InterruptAt::Nowhere)
            << "the open never took SIGINT, or never gave it back";
        EXPECT_EQ(hCam, 0u);
        EXPECT_EQ(s_terminations - before, 1) << "the caught interrupt is raised again, once";
        struct sigaction now = {};
        ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, CountTermination);
    }
    signal(SIGINT, SIG_DFL);
    // The device was closed again.
    uint64_t hCam = 0;
    EXPECT_EQ(UC_Cam_Open(1, nullptr, &hCam, false, nullptr), 0u);
}

TEST_F(SimCamera, ModelNameTooLongForTheHeaderNeverMatches)
{
    Start("[camera]\nmodel = OC-U3-2300M-WITH-A-VERY-LONG-MODEL-NAME\n");
    uint64_t hCam = 0;
    ASSERT_EQ(OpenCamera(&hCam), 0u);
    std::string file = sdk.Dir() + "/features.txt";
    ASSERT_EQ(UC_Nd_SetBoolValue(Node(hCam, "DPCEnable"), true, true), 0u);
    ASSERT_EQ(UC_Cam_SaveParameter(hCam, file.c_str()), 0u);
    std::string text = ReadFile(file);
    EXPECT_EQ(text.find("// ModelName="), std::string::npos);
    EXPECT_NE(text.find("// SerialNumber=SIM00001\n"), std::string::npos);
    ASSERT_EQ(UC_Nd_SetBoolValue(Node(hCam, "DPCEnable"), false, true), 0u);
    ASSERT_EQ(UC_Cam_LoadParameter(hCam, file.c_str(), true), 0u);
    bool dpc = true;
    EXPECT_EQ(UC_Nd_GetBoolValue(Node(hCam, "DPCEnable"), &dpc, false, true), 0u);
    EXPECT_FALSE(dpc);
}
