// Replacing a saved file: only a regular file that the caller may write is written; it keeps
// its owner, group, mode, extended attributes and names; a failed write leaves it whole; a
// writer stopped midway leaves the earlier text, the new one or a file marked unfinished; and
// every name that a plain create takes is taken.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dlfcn.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "FeatureFileFilter.h"
#include "ReplaceFile.h"
#include "TestSdk.h"

namespace {

constexpr uid_t kNobody = 65534;
// A user and a group that nobody is not: neither need exist in the user database.
constexpr uid_t kThirdUser = 4242;
constexpr gid_t kOtherGroup = 4242;

// Who runs a call in a child process (see RunInChild), and what the system setting for links
// reads there.
struct Caller {
    bool nobody = false;          // otherwise the test's own user
    gid_t memberOf = 0;           // nobody's one supplementary group; 0: none
    bool protectedLinks = false;  // /proc/sys/fs/protected_symlinks reads 1, in a mount namespace of the child's own
};

// Exit codes of a child that could not be set up as asked.
constexpr int kCannotBecomeNobody = 100;
constexpr int kNoPrivateMounts = 101;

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
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static struct stat Stat(const std::string& path)
    {
        struct stat st = {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st;
    }
    // Names in the folder: a failed save leaves no new file behind.
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs ReplaceFile in a child process, as nobody when asked (as root only) and with the
    // file size limit given (0: none). The status as a number, kCannotBecomeNobody when
    // nobody could not be become; the reason of a failure is printed.
    int ReplaceInChild(const std::string& file, const std::string& text, bool asNobody, rlim_t sizeLimit = 0) const
    {
        Caller caller;
        caller.nobody = asNobody;
        std::string unused;
        return RunInChild(
            caller,
            [&](int) {
                if (sizeLimit != 0) {
                    signal(SIGXFSZ, SIG_IGN);
                    struct rlimit limit;
                    getrlimit(RLIMIT_FSIZE, &limit);
                    limit.rlim_cur = sizeLimit;
                    setrlimit(RLIMIT_FSIZE, &limit);
                }
                std::string why;
                const ReplaceFileStatus status = ReplaceFile(file.c_str(), text, &why);
                if (!why.empty() && status != ReplaceFileStatus::Replaced)
                    fprintf(stderr, "ReplaceFile(%s): %s\n", file.c_str(), why.c_str());
                return static_cast<int>(status);
            },
            &unused);
    }

    // Runs the call in a child process as the caller says; *pText gets what the call wrote to
    // the descriptor it is given. The call's answer (below 100), one of the set-up codes above,
    // or -1 when the child did not end normally.
    int RunInChild(const Caller& caller, const std::function<int(int out)>& call, std::string* pText) const
    {
        const std::string setting = Path("protected_symlinks-on");
        if (caller.protectedLinks)
            Write(setting, "1\n");
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return -1;
        fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            // The setting is read from /proc as the save reads it; a file bound over it in a
            // mount namespace of this child alone changes what the save sees, not the system.
            if (caller.protectedLinks) {
                if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount(setting.c_str(), "/proc/sys/fs/protected_symlinks", nullptr, MS_BIND, nullptr) != 0)
                    _exit(kNoPrivateMounts);
                int on = 0;
                FILE* in = fopen("/proc/sys/fs/protected_symlinks", "r");
                if (in == nullptr || fscanf(in, "%d", &on) != 1 || on != 1)
                    _exit(kNoPrivateMounts);
                fclose(in);
            }
            if (caller.nobody) {
                const gid_t groups[1] = {caller.memberOf};
                if (setgroups(caller.memberOf != 0 ? 1 : 0, groups) != 0 ||
                    setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0)
                    _exit(kCannotBecomeNobody);
            }
            _exit(call(pipeFds[1]));
        }
        close(pipeFds[1]);
        pText->clear();
        char buffer[512];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            pText->append(buffer, static_cast<size_t>(n));
        }
        close(pipeFds[0]);
        int status = -1;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // What a save by the caller answers: the check that comes before it and the save itself.
    struct Saved {
        int code = -1;  // the save's status, or a set-up code of RunInChild
        int checked = -1;
        std::string why;
    };
    Saved SaveInChild(const std::string& file, const std::string& text, const Caller& caller) const
    {
        Saved saved;
        std::string out;
        saved.code = RunInChild(
            caller,
            [&](int fd) {
                std::string why;
                const int checked = static_cast<int>(CheckReplaceFile(file.c_str(), &why));
                const std::string line = std::to_string(checked) + "\n";
                if (write(fd, line.data(), line.size()) != ssize_t(line.size()))
                    return 99;
                why.clear();
                const int status = static_cast<int>(ReplaceFile(file.c_str(), text, &why));
                if (write(fd, why.data(), why.size()) != ssize_t(why.size()))
                    return 99;
                return status;
            },
            &out);
        const size_t feed = out.find('\n');
        if (feed != std::string::npos) {
            saved.checked = std::stoi(out.substr(0, feed));
            saved.why = out.substr(feed + 1);
        }
        return saved;
    }

    std::string dir_;
};

// What a writer stopped at each write or cut of a watched file leaves: the file's text at that
// moment, and part-way through each write. A write within one disk sector lands whole, also
// when the machine stops; a longer one may stop anywhere.
struct WriteWatch {
    bool on = false;
    ino_t file = 0;
    int writes = 0;
    int failAt = -1;  // this write (counted from 0) fails as on a full disk; -1: none
    std::vector<std::string> states;
};
WriteWatch g_watch;

constexpr size_t kSectorBytes = 512;
// The names under which ReplaceFile's calls reach the C library (64-bit offsets on i386).
constexpr bool kOffsetsOf64Bits = sizeof(off_t) > sizeof(long);

bool Watched(int fd)
{
    struct stat st;
    return g_watch.on && fstat(fd, &st) == 0 && st.st_ino == g_watch.file;
}

std::string TextOf(int fd)
{
    struct stat st;
    std::string text;
    if (fstat(fd, &st) != 0)
        return text;
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = pread(fd, &text[done], text.size() - done, off_t(done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    return text;
}

// The permission bits of a mode as ls and chmod write them.
std::string Octal(mode_t mode)
{
    char text[8];
    snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

constexpr int kReplaced = static_cast<int>(ReplaceFileStatus::Replaced);
constexpr int kNotWritable = static_cast<int>(ReplaceFileStatus::NotWritable);
constexpr int kFailed = static_cast<int>(ReplaceFileStatus::Failed);

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    using Real = ssize_t (*)(int, const void*, size_t, off_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, kOffsetsOf64Bits ? "pwrite64" : "pwrite"));
    if (Watched(fd)) {
        const std::string now = TextOf(fd);
        g_watch.states.push_back(now);
        if (size > kSectorBytes) {
            for (size_t part : {size_t(1), size / 2, size - 1}) {
                std::string stopped = now;
                if (stopped.size() < size_t(offset) + part)
                    stopped.resize(size_t(offset) + part, '\0');
                std::copy_n(static_cast<const char*>(data), part, stopped.begin() + offset);
                g_watch.states.push_back(stopped);
            }
        }
        if (g_watch.writes++ == g_watch.failAt) {
            errno = ENOSPC;
            return -1;
        }
    }
    return real(fd, data, size, offset);
}

extern "C" int ftruncate(int fd, off_t length)
{
    using Real = int (*)(int, off_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, kOffsetsOf64Bits ? "ftruncate64" : "ftruncate"));
    if (Watched(fd))
        g_watch.states.push_back(TextOf(fd));
    return real(fd, length);
}

TEST_F(FileReplace, ReadOnlyFileIsReplacedOnlyByACallerWhoMayWriteIt)
{
    const std::string file = Path("features.txt");
    std::ofstream(file) << "the earlier file\n";
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    // A caller without privileges: a plain write to the file is refused, and so is the save,
    // although the folder would take the rename.
    if (geteuid() == 0) {
        EXPECT_EQ(ReplaceInChild(file, "the new file\n", true), kNotWritable);
    } else {
        std::string why;
        EXPECT_EQ(ReplaceFile(file.c_str(), "the new file\n", &why), ReplaceFileStatus::NotWritable);
    }
    EXPECT_EQ(Read(file), "the earlier file\n");

    // Root writes a read-only file in place, so its save replaces it; the mode stays.
    if (geteuid() != 0) {
        NoteUnchecked("root's save of a read-only file (this needs root)");
        return;
    }
    std::string why;
    EXPECT_EQ(ReplaceFile(file.c_str(), "the new file\n", &why), ReplaceFileStatus::Replaced) << why;
    EXPECT_EQ(Read(file), "the new file\n");
    EXPECT_EQ(Stat(file).st_mode & 0777, 0444u);
}

// Files of other users, written by root and by nobody: each keeps its owner, group and mode
// and gets the new text, or is refused untouched.
TEST_F(FileReplace, FileKeepsItsOwnerGroupAndModeWhoeverSavesIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of another user and to become nobody";
    const struct {
        const char* what;
        mode_t folderMode;  // the folder is root's
        uid_t owner;        // of the file, also its group
        mode_t mode;
        bool asNobody;
        int status;
        bool inPlace;  // the same file written over, rather than a new one renamed over it
    } cases[] = {
        {"root over another user's file", 0755, kNobody, 0640, false, kReplaced, false},
        {"root over another user's set-group-ID file", 0755, kNobody, 02750, false, kReplaced, false},
        {"nobody over root's file in a folder it cannot write", 0755, 0, 0666, true, kReplaced, true},
        {"nobody over root's file in a sticky folder", 01777, 0, 0666, true, kReplaced, true},
        // A new file of nobody's could not be given root as its owner.
        {"nobody over root's file in a folder it may write", 0777, 0, 0666, true, kReplaced, true},
        {"nobody over its own file in a folder it may write", 0777, kNobody, 0604, true, kReplaced, false},
        // Could not be read back to undo a write that fails midway.
        {"nobody over a file it may write but not read, in place", 0755, 0, 0622, true, kFailed, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = Path("folder" + std::to_string(n++));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const std::string file = folder + "/features.txt";
        Write(file, "the earlier file\n");
        ASSERT_EQ(chown(file.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        const struct stat before = Stat(file);

        EXPECT_EQ(ReplaceInChild(file, "the new file\n", c.asNobody), c.status) << c.what;
        const struct stat after = Stat(file);
        EXPECT_EQ(Read(file), c.status == kReplaced ? "the new file\n" : "the earlier file\n") << c.what;
        EXPECT_EQ(after.st_uid, c.owner) << c.what;
        EXPECT_EQ(after.st_gid, c.owner) << c.what;
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.what;
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace || c.status != kReplaced) << c.what;
        EXPECT_EQ(Names(folder), std::vector<std::string>{"features.txt"}) << c.what;
    }
}

// The new file beside a file must really have the file's owner, group and mode before it takes
// the file's place. A new file of nobody's in a set-group-ID folder takes the folder's group
// without a change of owner, and the set-group-ID bit that nobody then sets is dropped by the
// system without an error where nobody is not in that group; a folder's default access control
// list gives every new file one. Such a file is written in place instead (not at all where it
// cannot be read back), as a plain write by the same caller would: a new file of another mode
// or with an access control list never stands in its place.
TEST_F(FileReplace, NewFileThatCannotBeMadeLikeTheFileNeverTakesItsPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of another user and group and to become nobody";
    const struct {
        const char* what;
        mode_t mode;     // of nobody's file, of the group kOtherGroup, in a set-group-ID folder of that group
        gid_t memberOf;  // nobody's supplementary group
        int status;
        bool inPlace;
    } cases[] = {
        {"a set-group-ID file of a group nobody is not in", 02664, 0, kReplaced, true},
        {"the same, which nobody may write but not read", 02220, 0, kFailed, true},
        // In the group, nobody keeps the bit: the file is replaced by one exactly like it.
        {"a set-group-ID file of a group nobody is in", 02664, kOtherGroup, kReplaced, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Path("folder" + std::to_string(n));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), 0, kOtherGroup), 0);
        ASSERT_EQ(chmod(folder.c_str(), 02777), 0);
        const std::string file = folder + "/features.txt";
        // A twin of the file outside the folder, for what a plain write leaves of its mode.
        const std::string twin = Path("twin" + std::to_string(n++));
        for (const std::string& path : {file, twin}) {
            Write(path, "the earlier file\n");
            ASSERT_EQ(chown(path.c_str(), kNobody, kOtherGroup), 0);
            ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
            ASSERT_EQ(Octal(Stat(path).st_mode), Octal(c.mode));
        }
        Caller nobody;
        nobody.nobody = true;
        nobody.memberOf = c.memberOf;
        std::string unused;
        ASSERT_EQ(RunInChild(
                      nobody,
                      [&](int) {
                          const int fd = open(twin.c_str(), O_WRONLY);
                          return fd >= 0 && pwrite(fd, "x", 1, 0) == 1 && close(fd) == 0 ? 0 : 1;
                      },
                      &unused),
                  0);
        // Some kernels drop set-group-ID as a caller outside the group writes the file.
        const mode_t plainWriteLeaves = Stat(twin).st_mode & 07777;
        const struct stat before = Stat(file);

        const Saved saved = SaveInChild(file, "the new file\n", nobody);
        EXPECT_EQ(saved.code, c.status) << saved.why;
        EXPECT_EQ(saved.checked, kReplaced) << "the check before the save sees a file it may write";
        const struct stat after = Stat(file);
        EXPECT_EQ(Read(file), c.status == kReplaced ? "the new file\n" : "the earlier file\n");
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        EXPECT_EQ(after.st_uid, kNobody);
        EXPECT_EQ(after.st_gid, kOtherGroup);
        EXPECT_EQ(Octal(after.st_mode), Octal(c.status == kReplaced && c.inPlace ? plainWriteLeaves : c.mode));
        if (c.status != kReplaced) {
            EXPECT_NE(saved.why.find("owner, group and mode"), std::string::npos) << saved.why;
        }
        EXPECT_EQ(Names(folder), std::vector<std::string>{"features.txt"});
    }

    // root's file in a folder whose default access control list grants a user more than the
    // file's mode: a new file there would carry that list.
    const std::string folder = Path("listed");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string file = folder + "/features.txt";
    Write(file, "the earlier file\n");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    struct {
        uint32_t version = 2;
        Entry entries[5] = {{0x01, 6, ~0u}, {0x02, 6, kThirdUser}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    } defaultList;
    static_assert(sizeof defaultList == 4 + 5 * 8, "the list as the system stores it");
    if (setxattr(folder.c_str(), "system.posix_acl_default", &defaultList, sizeof defaultList, 0) != 0) {
        NoteUnchecked(std::string("a file under a folder's default access control list (this file system takes "
                                  "none: ") +
                      strerror(errno) + ")");
        return;
    }
    const ino_t before = Stat(file).st_ino;
    std::string why;
    EXPECT_EQ(ReplaceFile(file.c_str(), "the new file\n", &why), ReplaceFileStatus::Replaced) << why;
    EXPECT_EQ(Read(file), "the new file\n");
    EXPECT_EQ(Stat(file).st_ino, before) << "written in place";
    EXPECT_LT(getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "the file has no list of its own";
    EXPECT_EQ(Octal(Stat(file).st_mode), "0644");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"features.txt"});
}

// Another user's link in a sticky folder that anyone may write (as in /tmp) leads a save only
// where a plain open of the link for writing goes: with fs.protected_symlinks on, the system
// follows it for nobody but the link's owner and the folder's, and the save refuses it too.
TEST_F(FileReplace, AnotherUsersLinkInASharedFolderIsFollowedOnlyWhereAPlainOpenIs)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a link of another user";
    const std::string shared = Path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string file = Path("features.txt");
    Write(file, "the earlier file\n");
    for (uid_t owner : {uid_t(0), kNobody}) {
        SCOPED_TRACE(testing::Message() << "the link's owner " << owner);
        const std::string link = shared + "/features.txt";
        ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
        const int fd = open(link.c_str(), O_WRONLY);
        const bool plainOpen = fd >= 0;
        if (fd >= 0)
            close(fd);
        EXPECT_TRUE(plainOpen || owner != 0);

        std::string why;
        const ReplaceFileStatus status = ReplaceFile(link.c_str(), "the new file\n", &why);
        EXPECT_EQ(status, plainOpen ? ReplaceFileStatus::Replaced : ReplaceFileStatus::Failed) << why;
        EXPECT_EQ(Read(file), plainOpen ? "the new file\n" : "the earlier file\n");
        struct stat st = {};
        EXPECT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
        EXPECT_EQ(Names(shared), std::vector<std::string>{"features.txt"});
        unlink(link.c_str());
        Write(file, "the earlier file\n");
    }
}

// With fs.protected_symlinks on, the system follows a link in a sticky folder that anyone may
// write only for the link's owner or where the folder's owner owns the link too; elsewhere it
// follows every link. The save reads the setting where the system shows it, so each save here
// runs in a mount namespace of its own where the setting reads 1, whatever the machine's is.
// A link the save will not follow leaves the file it names untouched, made or not, and says
// why; the check before a save answers the same.
TEST_F(FileReplace, LinksAreFollowedAsTheSystemFollowsThemWithProtectedSymlinksOn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make links of other users and a mount namespace";
    const struct {
        const char* what;
        mode_t folderMode;  // of the folder that holds the link
        uid_t folderOwner;
        uid_t linkOwner;
        bool throughOwnLink;  // saved through the caller's link in a plain folder, which names the link
        bool exists;          // the file the link names
        bool asNobody;        // otherwise as root
        bool followed;
    } cases[] = {
        {"another user's link in a sticky folder that anyone may write", 01777, 0, kNobody, false, true, false, false},
        {"the same, naming a file not made yet", 01777, 0, kNobody, false, false, false, false},
        {"a third user's link in another user's sticky folder that anyone may write", 01777, kNobody, kThirdUser,
         false, true, false, false},
        {"the caller's own link, naming another user's link in such a folder", 01777, 0, kNobody, true, true, false,
         false},
        {"another user's link in a sticky folder that only its group may write", 01770, 0, kNobody, false, true, false,
         true},
        {"another user's link in a folder that anyone may write, not sticky", 0777, 0, kNobody, false, true, false,
         true},
        {"another user's link in a plain folder", 0755, 0, kNobody, false, false, false, true},
        {"the caller's own link in a sticky folder that anyone may write", 01777, 0, 0, false, true, false, true},
        {"the folder owner's link in its sticky folder that anyone may write", 01777, kNobody, kNobody, false, true,
         false, true},
        {"nobody, through root's link in root's sticky folder that anyone may write", 01777, 0, 0, false, true, true,
         true},
        {"nobody, through its own link in root's sticky folder that anyone may write", 01777, 0, kNobody, false, true,
         true, true},
        {"nobody, through a third user's link in root's sticky folder that anyone may write", 01777, 0, kThirdUser,
         false, true, true, false},
    };
    // Every row needs the setting bound in a mount namespace: decided before any row runs.
    Caller probe;
    probe.protectedLinks = true;
    std::string unused;
    if (RunInChild(probe, [](int) { return 0; }, &unused) == kNoPrivateMounts)
        GTEST_SKIP() << "no mount namespace of its own with a file bound over /proc/sys/fs/protected_symlinks "
                        "here (unshare or mount refused)";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = Path("case" + std::to_string(n++));
        const std::string links = base + "/links";
        const std::string real = base + "/real";
        const std::string own = base + "/own";
        for (const std::string& folder : {base, links, real, own})
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(chown(links.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(chmod(links.c_str(), c.folderMode), 0);
        ASSERT_EQ(chmod(real.c_str(), 0777), 0);
        const std::string target = real + "/features.txt";
        if (c.exists) {
            Write(target, "the earlier file\n");
            ASSERT_EQ(chown(target.c_str(), c.asNobody ? kNobody : 0, c.asNobody ? kNobody : 0), 0);
        }
        const std::string link = links + "/features.txt";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        const std::string start = c.throughOwnLink ? own + "/features.txt" : link;
        if (c.throughOwnLink) {
            ASSERT_EQ(symlink("../links/features.txt", start.c_str()), 0);
        }

        Caller caller;
        caller.nobody = c.asNobody;
        caller.protectedLinks = true;
        const Saved saved = SaveInChild(start, "the new file\n", caller);
        ASSERT_NE(saved.code, kNoPrivateMounts);
        ASSERT_NE(saved.code, kCannotBecomeNobody);
        const int expected = c.followed ? kReplaced : kFailed;
        EXPECT_EQ(saved.checked, expected);
        EXPECT_EQ(saved.code, expected) << saved.why;
        if (!c.followed) {
            EXPECT_NE(saved.why.find("fs.protected_symlinks"), std::string::npos) << saved.why;
        }
        if (c.exists || c.followed) {
            EXPECT_EQ(Read(target), c.followed ? "the new file\n" : "the earlier file\n");
            EXPECT_EQ(Names(real), std::vector<std::string>{"features.txt"});
        } else {
            EXPECT_EQ(Names(real), std::vector<std::string>{}) << "no file made";
        }
        for (const std::string& name : {link, start}) {
            struct stat st = {};
            EXPECT_EQ(lstat(name.c_str(), &st), 0) << name;
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << ": the link stays";
        }
        EXPECT_EQ(Names(links), std::vector<std::string>{"features.txt"});
        EXPECT_EQ(Names(own), c.throughOwnLink ? std::vector<std::string>{"features.txt"} : std::vector<std::string>{});
    }
}

// Every name of the file sees the new text, and attributes that a new file would not have
// stay: such a file is written in place.
TEST_F(FileReplace, FileKeepsItsOtherNamesAndExtendedAttributes)
{
    const std::string file = Path("features.txt");
    const std::string other = Path("other-name.txt");
    Write(file, "the earlier file\n");
    ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
    std::string why;
    ASSERT_EQ(ReplaceFile(file.c_str(), "the new file\n", &why), ReplaceFileStatus::Replaced) << why;
    EXPECT_EQ(Read(file), "the new file\n");
    EXPECT_EQ(Read(other), "the new file\n");
    EXPECT_EQ(Stat(file).st_nlink, 2u);
    // A shorter text leaves nothing of the longer one behind.
    ASSERT_EQ(ReplaceFile(other.c_str(), "short\n", &why), ReplaceFileStatus::Replaced) << why;
    EXPECT_EQ(Read(file), "short\n");

    const std::string marked = Path("marked.txt");
    Write(marked, "the earlier file\n");
    if (setxattr(marked.c_str(), "user.orvu", "kept", 4, 0) != 0) {
        NoteUnchecked(std::string("a file's extended attributes (this file system takes no user attributes: ") +
                      strerror(errno) + ")");
        return;
    }
    ASSERT_EQ(ReplaceFile(marked.c_str(), "the new file\n", &why), ReplaceFileStatus::Replaced) << why;
    EXPECT_EQ(Read(marked), "the new file\n");
    char value[16] = {};
    EXPECT_EQ(getxattr(marked.c_str(), "user.orvu", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}

// The disk takes only the first 1000 bytes of any file: the write fails either beside the
// file or in place, past its earlier end or over its earlier text.
TEST_F(FileReplace, FailedWriteLeavesTheEarlierTextWhole)
{
    const std::string longer(3000, 'n');
    const std::string earlierLong = std::string(2000, 'e') + "\n";
    const struct {
        const char* what;
        std::string earlier;
        std::string text;
        bool linked;  // a second name makes it written in place
    } cases[] = {
        {"a new file beside it", "the earlier file\n", longer, false},
        {"in place, past the earlier end", "the earlier file\n", longer, true},
        {"in place, over a longer earlier text", earlierLong, std::string(1500, 'n'), true},
        {"in place, over an earlier text of the same length", earlierLong, std::string(2001, 'n'), true},
        {"in place, over a shorter earlier text", earlierLong, longer, true},
    };
    for (const auto& c : cases) {
        const std::string file = Path("features.txt");
        const std::string other = Path("other-name.txt");
        Write(file, c.earlier);
        if (c.linked) {
            ASSERT_EQ(link(file.c_str(), other.c_str()), 0) << c.what;
        }
        EXPECT_EQ(ReplaceInChild(file, c.text, false, 1000), kFailed) << c.what;
        EXPECT_TRUE(Read(file) == c.earlier) << c.what;
        std::vector<std::string> expected{"features.txt"};
        if (c.linked)
            expected.push_back("other-name.txt");
        EXPECT_EQ(Names(dir_), expected) << c.what;
        unlink(file.c_str());
        unlink(other.c_str());
    }
}

// A file of two names is written in place. Wherever its writer stops (killed, or the machine
// gone), also while it puts the earlier text back after a failed write, the file holds the
// earlier text, the new one, or begins with the unfinished mark, which a load refuses: the
// first line that it would hand to the feature bag lacks the GenApi header.
TEST_F(FileReplace, WriterStoppedAnywhereInPlaceLeavesNoMixThatLoads)
{
    auto features = [](int width, int gains) {
        std::string text = "// This file was created by OrvuCamSDK.\n// ModelName=OC-U3-2300M\n"
                           "// DeviceVersion=1.0.0\n// SerialNumber=SIM00001\n"
                           "# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n# GenApi persistence file (version 3.0.0)\n# \n"
                           "Width\t" + std::to_string(width) + "\n";
        for (int i = 0; i < gains; ++i)
            text += "GainSelector\tTap" + std::to_string(i) + "\nGain\t" + std::to_string(width + i) + "\n";
        return text;
    };
    // Whether a load would take the text: the bag takes it only when the first line that
    // the filter keeps holds the GenApi header.
    auto loads = [](const std::string& text) {
        FeatureFileFilter filter("OC-U3-2300M", "SIM00001", true, [](const std::string&) {
            return FeatureFileName::Stored;
        });
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            filter.Add(line);
        const std::string& kept = filter.Text();
        return kept.substr(0, kept.find('\n')).find("{05D8C294-F295-4dfb-9D01-096BD04049F4}") != std::string::npos;
    };
    const struct {
        const char* what;
        std::string earlier;
        std::string text;
    } cases[] = {
        {"a longer text", features(640, 5), features(320, 60)},
        {"a shorter text", features(640, 60), features(320, 5)},
        {"a text of the same length", features(640, 60), features(320, 60)},
        {"over a file shorter than the first line", "short\n", features(320, 60)},
    };
    const std::string file = Path("features.txt");
    const std::string other = Path("other-name.txt");
    for (const auto& c : cases) {
        ASSERT_TRUE(loads(c.earlier) || c.earlier == "short\n") << c.what;
        ASSERT_TRUE(loads(c.text)) << c.what;
        // First a write that goes through, then one that fails at each of its writes in turn.
        int writes = 0;
        for (int failAt = -1; failAt < writes; ++failAt) {
            SCOPED_TRACE(testing::Message() << c.what << ", failing write " << failAt);
            Write(file, c.earlier);
            ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
            g_watch = WriteWatch();
            g_watch.file = Stat(file).st_ino;
            g_watch.failAt = failAt;
            g_watch.on = true;
            std::string why;
            const ReplaceFileStatus status = ReplaceFile(file.c_str(), c.text, &why);
            g_watch.on = false;
            if (failAt < 0)
                writes = g_watch.writes;
            EXPECT_EQ(status, failAt < 0 ? ReplaceFileStatus::Replaced : ReplaceFileStatus::Failed) << why;
            EXPECT_TRUE(Read(other) == (failAt < 0 ? c.text : c.earlier));
            EXPECT_EQ(Stat(file).st_nlink, 2u) << "written in place";
            size_t marked = 0;
            for (const std::string& state : g_watch.states) {
                if (state == c.earlier || state == c.text)
                    continue;
                ++marked;
                // Cut to the earlier length as the earlier text is put back, the mark may be
                // all there is.
                const std::string mark = kUnfinishedSaveMark;
                EXPECT_EQ(state.substr(0, mark.size()), mark.substr(0, state.size())) << state.substr(0, 80);
                EXPECT_FALSE(loads(state)) << state.substr(0, 80);
            }
            if (failAt < 0) {
                EXPECT_GT(marked, 0u) << "the stops checked include some between the two texts";
            }
            unlink(file.c_str());
            unlink(other.c_str());
        }
        EXPECT_GE(writes, 3) << c.what << ": the mark, the text and the first line";
    }
}

// A save makes every file that a plain create makes: its temporary name beside the file is
// cut to the folder's limit on a name's length, also inside a name of multi-byte characters,
// and it replaces such files as well, for the owner and (written in place, root's file in a
// folder it may not write) for another user.
TEST_F(FileReplace, NamesAsLongAsTheFolderTakesAreMadeAndReplaced)
{
    const long nameMax = pathconf(dir_.c_str(), _PC_NAME_MAX);
    if (nameMax < 255)
        GTEST_SKIP() << "this file system takes names of at most " << nameMax << " bytes";
    std::string accented;
    while (accented.size() + 2 <= 254)
        accented += "\xC3\xA9";  // each "é" two bytes: a cut in the middle of one would split it
    if (geteuid() != 0)
        NoteUnchecked("another user's saves of each name (these need root)");
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"250 bytes", std::string(246, 'f') + ".txt"},
        {"255 bytes", std::string(251, 'f') + ".txt"},
        {"255 bytes of two-byte characters", accented + "x"},
    };
    for (const auto& c : cases) {
        ASSERT_LE(c.name.size(), size_t(255)) << c.what;
        const std::string file = Path(c.name);
        {
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0) << c.what << ": a plain create: " << strerror(errno);
            close(fd);
            unlink(file.c_str());
        }
        std::string why;
        EXPECT_EQ(ReplaceFile(file.c_str(), "the first text\n", &why), ReplaceFileStatus::Replaced) << c.what << why;
        EXPECT_EQ(Read(file), "the first text\n") << c.what;
        EXPECT_EQ(ReplaceFile(file.c_str(), "the second text\n", &why), ReplaceFileStatus::Replaced) << c.what << why;
        EXPECT_EQ(Read(file), "the second text\n") << c.what;
        EXPECT_EQ(Names(dir_), std::vector<std::string>{c.name}) << c.what << ": nothing left beside it";
        unlink(file.c_str());

        if (geteuid() != 0)
            continue;
        // Another user: a new file in a folder it may write, and root's file in a folder it
        // may not write, which only a write in place can replace.
        const std::string shared = Path("shared");
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
        const std::string made = shared + "/" + c.name;
        EXPECT_EQ(ReplaceInChild(made, "nobody's text\n", true), kReplaced) << c.what;
        EXPECT_EQ(Read(made), "nobody's text\n") << c.what;
        EXPECT_EQ(Stat(made).st_uid, kNobody) << c.what;
        EXPECT_EQ(Names(shared), std::vector<std::string>{c.name}) << c.what;
        ASSERT_EQ(chown(made.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(made.c_str(), 0666), 0);
        ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
        EXPECT_EQ(ReplaceInChild(made, "written in place\n", true), kReplaced) << c.what;
        EXPECT_EQ(Read(made), "written in place\n") << c.what;
        EXPECT_EQ(Stat(made).st_uid, 0u) << c.what;
        std::filesystem::remove_all(shared);
    }
}
