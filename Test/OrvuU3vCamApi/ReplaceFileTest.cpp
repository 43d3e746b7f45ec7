// Replacing a saved file: only a regular file that the caller may write is replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ReplaceFile.h"

namespace {

// A private folder that a caller without privileges may write into too.
class FileReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvu-replace-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string dir_;
};

constexpr uid_t kNobody = 65534;

}  // namespace

TEST_F(FileReplace, ReadOnlyFileIsReplacedOnlyByACallerWhoMayWriteIt)
{
    const std::string file = Path("features.txt");
    std::ofstream(file) << "the earlier file\n";
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    // A caller without privileges, in a child process that gives them up: a plain write
    // to the file is refused, and so is the save, although the folder would take the rename.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(10);
        if (open(file.c_str(), O_WRONLY) >= 0)
            _exit(11);
        _exit(ReplaceFile(file.c_str(), "the new file\n") == ReplaceFileStatus::NotWritable ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no lower user, 11: the file was writable, 12: the save was not refused";
    EXPECT_EQ(Read(file), "the earlier file\n");

    // Root writes a read-only file in place, so its save replaces it; the mode stays.
    if (geteuid() != 0)
        GTEST_SKIP() << "the rest needs root";
    EXPECT_EQ(ReplaceFile(file.c_str(), "the new file\n"), ReplaceFileStatus::Replaced);
    EXPECT_EQ(Read(file), "the new file\n");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}
