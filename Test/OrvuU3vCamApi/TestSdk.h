// A temporary SDK folder for one test process: $ORVUCAMSDK/lib holds the transport library
// under its real name (a link to the library chosen by the test), and HOME points into
// the folder, so nothing touches /opt or the real home folder.
#pragma once

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

// A product library's file name in this build: "libOrvuU3vApi2_64.so", or "libOrvuU3vApi2.so" in
// the 32-bit build.
#if defined(__LP64__)
#define TEST_SDK_LIBRARY_FILE(name) name "_64.so"
#else
#define TEST_SDK_LIBRARY_FILE(name) name ".so"
#endif

class TestSdk {
public:
    // transportLibrary: path of the library to link as lib/libOrvuU3vApi2_64.so ("" for none).
    explicit TestSdk(const std::string& transportLibrary);
    ~TestSdk();
    TestSdk(const TestSdk&) = delete;
    TestSdk& operator=(const TestSdk&) = delete;

    const std::string& Dir() const { return m_dir; }
    // Writes lib/OrvuCamSDK.cfg.
    void WriteConfig(const std::string& text) const;
    // Links another library into lib/ under the given name.
    void Link(const std::string& target, const std::string& name) const;
    // Declares the simulated cameras (simConfig "": the simulator's default camera) and loads
    // the simulator; the handle reaches its test API with dlsym. Null when the libusb first in
    // LD_LIBRARY_PATH is not the simulator.
    void* UseSimulator(const std::string& simConfig) const;

    // A function exported by the loaded transport library (test hooks of the fake).
    template <class F>
    F Hook(const char* name) const
    {
        void* handle = dlopen(m_transport.c_str(), RTLD_NOW | RTLD_NOLOAD);
        F f = handle != nullptr ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
        if (handle != nullptr)
            dlclose(handle);
        return f;
    }

private:
    std::string m_dir;
    std::string m_transport;
};

// Gives each variable that the test helpers set an entry in the environment (empty when it
// had none). Call it before any thread starts: setting a variable that exists replaces its
// value, while adding one moves the whole environment under threads that read it (Qt Test's
// watchdog reads it when each test function starts).
void ReserveTestEnvironment();

// Waits up to `seconds` for the condition; true when it held.
bool WaitFor(const std::function<bool()>& condition, double seconds = 20.0);

// Reads a whole text file ("" when missing).
std::string ReadFile(const std::string& path);

// The start of a generated description file: the XML declaration and the RegisterDescription
// element of model `model`, up to its first child.
std::string DescriptionHead(const std::string& model);

// Says in the test's output that part of a test cannot run here, and why, while the test
// passes or fails on what did run (a skip after that would report it all as skipped).
inline void NoteUnchecked(const std::string& what)
{
    std::cout << "[   NOTE   ] unchecked here: " << what << std::endl;
}

// The log module writes only with 200 MiB free: tests of log text skip below that.
bool EnoughDiskForLog(const std::string& dir);
// Skips a test that checks log text before it does anything (in its body or SetUp) where the
// log module would refuse to write into `dir`.
#define SKIP_UNLESS_DISK_HAS_ROOM_FOR_LOG(dir)                                                           \
    do {                                                                                                 \
        if (!EnoughDiskForLog(dir))                                                                      \
            GTEST_SKIP() << "less than 200 MiB free in " << (dir) << ": the log refuses to write, and " \
                         << "its lines are part of what this test checks";                              \
    } while (0)
// The corpus files the tests use (the comma-separated list ORVU_GENICAM_CORPUS_FILES that the
// build makes of Test/genicam-corpus.txt), sorted by name: the same tests with and without the
// folder.
std::vector<std::string> CorpusFiles(const std::string& list);
// What a test of a listed corpus file does first. Without the corpus folder (a clone without
// ../shared) it skips, as every corpus test does; with it, a listed file that is missing,
// unreadable or empty is a failure, not a skip. `reason` says which.
enum class CorpusFile { Ready, FolderAbsent, Unusable };
CorpusFile CheckCorpusFile(const std::string& folder, const std::string& name, std::string& reason);
// A test name made of a corpus file's name: its extension dropped, other characters than
// letters and digits turned into '_'.
std::string CorpusTestName(const std::string& file);
// Names in a folder (without "." and "..").
std::vector<std::string> FilesIn(const std::string& folder);
// Path of the first file in a log folder ("" when there is none).
std::string OnlyLogFile(const std::string& folder);
