// A private temporary folder per test, also used as HOME and ORVUCAMSDK, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

class TestDir {
public:
    // Throws when mkdtemp fails, and in that case leaves both environment variables untouched; an
    // empty TMPDIR counts as unset.
    TestDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvu-common-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern is passed as a writable
        // buffer and then read back as the real path.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        // The old values are saved before they are overwritten, so the destructor can restore
        // them, or unset a variable that was absent before.
        SaveEnv("HOME", savedHome_, hadHome_);
        SaveEnv("ORVUCAMSDK", savedSdk_, hadSdk_);
        setenv("HOME", path_.c_str(), 1);
        setenv("ORVUCAMSDK", path_.c_str(), 1);
    }

    ~TestDir()
    {
        RestoreEnv("HOME", savedHome_, hadHome_);
        RestoreEnv("ORVUCAMSDK", savedSdk_, hadSdk_);
        // The error_code overload of remove_all keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // The log refuses file writes below 200 MiB free; tests that write files skip then.
    bool HasRoomForLogs() const
    {
        struct statvfs fs;
        // If the free space can't be read, the test runs rather than being skipped.
        if (statvfs(path_.c_str(), &fs) != 0)
            return true;
        // Free bytes are computed as fragment size times blocks available to unprivileged users,
        // then converted to KiB and compared with 200 MiB plus 1 MiB. For example, 51456 free
        // 4096-byte blocks give 205824 KiB, which just passes.
        return static_cast<uint64_t>(fs.f_frsize) * fs.f_bavail / 1024u >= 204800u + 1024u;
    }

private:
    static void SaveEnv(const char* name, std::string& saved, bool& had)
    {
        const char* value = std::getenv(name);
        had = value != nullptr;
        if (had)
            saved = value;
    }
    static void RestoreEnv(const char* name, const std::string& saved, bool had)
    {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

    std::string path_;
    std::string savedHome_, savedSdk_;
    bool hadHome_ = false, hadSdk_ = false;
};

// The do/while(0) wrapper makes the macro a single statement, and GTEST_SKIP returns from the
// calling test body.
#define SKIP_WITHOUT_ROOM_FOR_LOGS(dir)                                                      \
    do {                                                                                     \
        if (!(dir).HasRoomForLogs())                                                         \
            GTEST_SKIP() << "less than 200 MiB free in " << (dir).Path() << ": log refuses"; \
    } while (0)

inline std::string ReadFile(const std::string& path)
{
    // Binary mode, used here and in WriteFile, returns the bytes unchanged, with no newline
    // translation.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}
