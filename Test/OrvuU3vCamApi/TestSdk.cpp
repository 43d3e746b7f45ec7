/*
 * Builds a throwaway SDK folder under /tmp for each object, with lib and home subfolders, a
 * symbolic link to the chosen transport library and an optional config, and points ORVUCAMSDK and
 * HOME into it; the destructor deletes the folder. Because these variables are set in the
 * constructor, the object must exist before the libraries are initialized. The free functions are
 * test helpers: polling with a deadline, file reading, a free-space check, corpus handling, folder
 * listing and a register description head.
 */
#include "TestSdk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// mkdtemp fills in the XXXXXX of pattern in place, so pattern becomes the folder's name; an empty
// transportLibrary makes no link.
TestSdk::TestSdk(const std::string& transportLibrary) : m_transport(transportLibrary)
{
    char pattern[] = "/tmp/camlib-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    mkdir((m_dir + "/lib").c_str(), 0755);
    mkdir((m_dir + "/home").c_str(), 0755);
    if (!transportLibrary.empty())
        Link(transportLibrary, TEST_SDK_LIBRARY_FILE("libOrvuU3vApi2"));
    // For a look inside a failing test: CAMLIB_TEST_LOG names a folder for the logs of the
    // camera and transport libraries.
    if (const char* logs = getenv("CAMLIB_TEST_LOG"))
        WriteConfig(std::string("OrvuU3vCamApi,FILE,DEBUG,PATH=") + logs + "\nOrvuU3vApi2,FILE,DEBUG,PATH=" + logs +
                    "\n");
    setenv("ORVUCAMSDK", m_dir.c_str(), 1);
    setenv("HOME", (m_dir + "/home").c_str(), 1);
}

// Removes the folder through the shell with the path quoted; a failing command is ignored.
TestSdk::~TestSdk()
{
    std::string command = "rm -rf '" + m_dir + "'";
    if (system(command.c_str()) != 0) {
        // Leftovers in /tmp are harmless.
    }
}

// The overwrite flag 0 makes setenv create each variable as empty only when it is absent, so any
// value already set is kept.
void ReserveTestEnvironment()
{
    for (const char* name : {"ORVUCAMSDK", "HOME", "ORVU_CAMSIM_CONFIG"})
        setenv(name, "", 0);
}

void TestSdk::WriteConfig(const std::string& text) const
{
    std::ofstream(m_dir + "/lib/OrvuCamSDK.cfg") << text;
}

void TestSdk::Link(const std::string& target, const std::string& name) const
{
    // Any existing entry of that name is unlinked first, because symlink fails when the name
    // exists.
    std::string link = m_dir + "/lib/" + name;
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0)
        throw std::runtime_error("symlink failed: " + link);
}

// An empty simConfig unsets ORVU_CAMSIM_CONFIG. The handle is returned only if the loaded
// libusb-1.0.so.0 exports camsim_reset; any other library is closed again, and a returned handle
// is the caller's to dlclose.
void* TestSdk::UseSimulator(const std::string& simConfig) const
{
    if (!simConfig.empty()) {
        std::string path = m_dir + "/camsim.cfg";
        std::ofstream(path) << simConfig;
        setenv("ORVU_CAMSIM_CONFIG", path.c_str(), 1);
    } else {
        unsetenv("ORVU_CAMSIM_CONFIG");
    }
    void* usb = dlopen("libusb-1.0.so.0", RTLD_NOW);
    if (usb != nullptr && dlsym(usb, "camsim_reset") == nullptr) {
        dlclose(usb);
        usb = nullptr;
    }
    return usb;
}

// The condition is checked before the deadline each round, with 2 ms sleeps between tries, so a
// condition that turns true during the last sleep still counts.
bool WaitFor(const std::function<bool()>& condition, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Free space in KiB: with 4096-byte fragments each available block counts as 4 KiB, so 51200
// blocks reach 204800 KiB; a failing statvfs gives false.
bool EnoughDiskForLog(const std::string& dir)
{
    struct statvfs st;
    return statvfs(dir.c_str(), &st) == 0 && (st.f_frsize / 1024) * st.f_bavail >= 204800;
}

// Splits a comma-separated list, drops empty names and sorts the rest; "b,,a," gives a and b.
std::vector<std::string> CorpusFiles(const std::string& list)
{
    std::vector<std::string> files;
    std::stringstream names(list);
    for (std::string name; std::getline(names, name, ',');) {
        if (!name.empty())
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

CorpusFile CheckCorpusFile(const std::string& folder, const std::string& name, std::string& reason)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        reason = "corpus folder " + folder + " is absent";
        return CorpusFile::FolderAbsent;
    }
    closedir(dir);
    // A first byte read, not a permission asked: root passes access() for any file.
    const std::string path = folder + "/" + name;
    std::ifstream in(path, std::ios::binary);
    char first;
    if (!in.get(first)) {
        reason = "corpus file " + path + " is listed but missing, unreadable or empty";
        return CorpusFile::Unusable;
    }
    return CorpusFile::Ready;
}

std::string CorpusTestName(const std::string& file)
{
    // Without a dot, rfind gives npos and the whole name is kept; non-alphanumerics become
    // underscores, so frame-01.bin gives frame_01.
    std::string name = file.substr(0, file.rfind('.'));
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// Names come in readdir order without sorting; an absent folder gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

std::string OnlyLogFile(const std::string& folder)
{
    std::vector<std::string> names = FilesIn(folder);
    // Empty when the folder is empty or absent; when it holds several files, the first one readdir
    // returned is used.
    return names.empty() ? "" : folder + "/" + names.front();
}

std::string DescriptionHead(const std::string& model)
{
    // The returned text leaves the RegisterDescription element open, with model placed in
    // ModelName; a complete document needs the body and the closing tag appended.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName=")" + model + R"(" VendorName="Orvu" ToolTip="test" StandardNameSpace="None"
  SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
  SubMinorVersion="0" ProductGuid="11111111-2222-3333-4444-555555555555"
  VersionGuid="11111111-2222-3333-4444-666666666666" xmlns="http://www.genicam.org/GenApi/Version_1_1">
)";
}
