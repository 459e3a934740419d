/*
 * Tests WriteFileReplacing, which saves a list of byte pieces to an output path, against regular
 * files, symlinks, FIFOs, devices, outputs it must refuse, writes stopped by a file-size limit,
 * and permission edge cases. Each test builds its inputs in a fixture::TempDir and calls the save.
 * It then checks the bytes, the file type and mode via lstat, the link contents, and that no
 * ".tmp-" entry remains. Saves that may block or die, or that change process-wide state (working
 * directory, signal disposition, rlimits, user identity, the directory-sync hook), run in a forked
 * child through InChild, whose wait status the parent decodes. The file_output_hooks switches
 * choose between unnamed and named temporaries and replace the directory sync.
 */
#include "FileOutput.hpp"
#include "FileOutputTestHooks.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Files a save may have left behind, from any directory involved.
std::vector<std::string> Leftovers(const std::vector<fs::path>& dirs) {
    std::vector<std::string> found;
    for (const auto& dir : dirs)
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                found.push_back(entry.path().string());
    return found;
}

// lstat, not stat, so a symlink reports itself rather than its target; on failure a non-fatal
// expectation names the path and the zeroed struct is returned, so the mode checks that follow
// fail as well.
struct stat LStat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The error_code overload turns a missing path or a non-link into an empty string instead of an
// exception, which the comparisons then report as a plain mismatch.
std::string ReadLink(const std::string& path) {
    std::error_code ec;
    return fs::read_symlink(path, ec).string();
}

mode_t CurrentUmask() {
    // The umask can only be read by setting it, so it is set to 0 and restored at once; under
    // umask 022 the new-file case expects 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Runs fn in a child process, which may block or die: the child's wait
// status, or -1 when it had to be killed after the timeout.
int InChild(const std::function<int()>& fn, std::chrono::seconds timeout = std::chrono::seconds(10)) {
    const pid_t pid = ::fork();
    // The child leaves through _exit with fn's result as its exit code, skipping static
    // destructors and stdio flushing of the state it copied from the test process.
    if (pid == 0)
        ::_exit(fn());
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // WNOHANG polling every 5 ms lets the parent enforce the timeout; a child still running at the
    // deadline is killed and then reaped, so it does not stay as a zombie.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // Callers test for -1 before decoding the status with WIFEXITED or WIFSIGNALED.
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

std::string Big(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

TEST(FileOutput, RegularFilesAreReplacedKeepingTheirMode) {
    fixture::TempDir dir;
    struct Case {
        const char* name;
        bool exists;
        mode_t mode;
    };
    // Only the new-file mode depends on the environment; existing files must keep their own mode,
    // including read-only 0444, after their content is replaced.
    const std::vector<Case> cases = {
        {"new file gets the umask's mode", false, 0666 & ~CurrentUmask()},
        {"existing 0640", true, 0640},
        {"existing 0755", true, 0755},
        {"existing read-only 0444", true, 0444},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir / (std::string(c.name) + ".nif");
        if (c.exists) {
            // The old content is longer than "new", so a save that overwrote in place without
            // truncating would leave a tail and fail the content check.
            fixture::WriteFile(out, "old content, longer than the new");
            fs::permissions(out, fs::perms(c.mode));
        }
        // The empty middle piece checks that a zero-length piece is accepted and adds nothing.
        ASSERT_TRUE(WriteFileReplacing(out, {"ne", "", "w"}));
        EXPECT_EQ(fixture::ReadFile(out), "new") << "the pieces, one after the other";
        const struct stat st = LStat(out);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Masking with 07777 keeps permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    EXPECT_EQ(Leftovers({dir.path()}), std::vector<std::string>{});
}

TEST(FileOutput, SymlinksAreFollowedAndStayLinks) {
    fixture::TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b/c");
    struct Case {
        const char* name;
        std::string output;                                     // what the save is given
        std::vector<std::pair<std::string, std::string>> links; // link -> what it holds
        std::string target;                                     // the file that gets the bytes
        bool targetExists;
    };
    // Relative link targets resolve from the link's own directory: a/rel holds "../b/c/rel.nif"
    // and lands in b/c. In the last case b/c/via leads to a, so b/c/via/rel2 is really a/rel2,
    // whose "../b/rel2.nif" resolves from a to b/rel2.nif, not to b/c/b/rel2.nif.
    const std::vector<Case> cases = {
        {"absolute link", dir / "a/abs", {{dir / "a/abs", dir / "b/abs.nif"}}, dir / "b/abs.nif", true},
        {"relative link into another directory",
         dir / "a/rel",
         {{dir / "a/rel", "../b/c/rel.nif"}},
         dir / "b/c/rel.nif",
         true},
        {"chain of links, each relative to its own directory",
         dir / "a/chain",
         {{dir / "a/chain", "../b/c/hop"}, {dir / "b/c/hop", "../chain.nif"}},
         dir / "b/chain.nif",
         true},
        {"dangling link creates its target",
         dir / "a/dangling",
         {{dir / "a/dangling", "../b/c/new.nif"}},
         dir / "b/c/new.nif",
         false},
        {"link whose own directory is reached through a link",
         dir / "b/c/via/rel2",
         {{dir / "b/c/via", "../../a"}, {dir / "a/rel2", "../b/rel2.nif"}},
         dir / "b/rel2.nif",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, to] : c.links)
            fs::create_symlink(to, link);
        if (c.targetExists) {
            fixture::WriteFile(c.target, "old");
            fs::permissions(c.target, fs::perms(0640));
        }
        ASSERT_TRUE(WriteFileReplacing(c.output, {"new bytes"}));
        for (const auto& [link, to] : c.links)
            EXPECT_EQ(ReadLink(link), to) << link;
        EXPECT_EQ(fixture::ReadFile(c.target), "new bytes");
        const struct stat st = LStat(c.target);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Only existing targets have a mode to keep; the dangling case creates its target with a
        // umask-derived mode that is not checked.
        if (c.targetExists) {
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        // Every directory a temporary could have been made in is checked, the target's as well as
        // the link's.
        EXPECT_EQ(Leftovers({dir.path(), dir / "a", dir / "b", dir / "b/c"}), std::vector<std::string>{});
    }
}

TEST(FileOutput, RelativeOutputsResolveFromTheWorkingDirectory) {
    fixture::TempDir dir;
    fs::create_directories(dir / "sub");
    fs::create_symlink("sub/target.nif", dir / "link");
    // chdir changes the working directory of the whole process, so it runs in a child and the
    // parent's stays as it was.
    const int status = InChild([&] {
        if (::chdir(dir.path().c_str()) != 0)
            return 2;
        // "link" holds "sub/target.nif", resolved from dir; the && skips the second save once the
        // first fails, and either failure exits with 1.
        return WriteFileReplacing("plain.nif", {"plain"}) && WriteFileReplacing("link", {"linked"}) ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fixture::ReadFile(dir / "plain.nif"), "plain");
    EXPECT_EQ(fixture::ReadFile(dir / "sub/target.nif"), "linked");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(Leftovers({dir.path(), dir / "sub"}), std::vector<std::string>{});
}

TEST(FileOutput, FifoWithAReaderGetsTheBytes) {
    fixture::TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing so that the save finds a reader and
    // the reads below do not end before the save has started.
    const int reader = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // 1 MiB is far beyond what the pipe buffers, so the save blocks until the loop below drains
    // it; the save therefore runs on a thread, because the same process must read.
    const std::string bytes = Big(1 << 20); // far more than a pipe holds
    bool ok = false;
    std::thread writer([&] { ok = WriteFileReplacing(fifo, {bytes}); });
    std::string got;
    char buf[65536];
    // Reads are capped at the bytes still expected, because this descriptor is also a writer and
    // read would never see end of file; the 10 s poll timeout ends the loop if the save stalls.
    while (got.size() < bytes.size()) {
        pollfd p{reader, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1)
            break;
        const ssize_t n = ::read(reader, buf, std::min(sizeof buf, bytes.size() - got.size()));
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
    }
    writer.join();
    ::close(reader);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(got == bytes);
    // The FIFO must remain a FIFO rather than be replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(LStat(fifo).st_mode));
    EXPECT_EQ(Leftovers({dir.path()}), std::vector<std::string>{});
}

TEST(FileOutput, FifoReaderLeavingMidWriteFailsTheSaveWithoutASignal) {
    fixture::TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the read-only open return without waiting for a writer to appear.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    bool ok = true;
    std::thread writer([&] { ok = WriteFileReplacing(fifo, {Big(1 << 20)}); });
    pollfd p{reader, POLLIN, 0};
    // Waiting for readable data proves the save has opened the FIFO and begun writing before the
    // reader goes.
    EXPECT_EQ(::poll(&p, 1, 10000), 1) << "the save started writing";
    ::close(reader);
    // Closing the only reader makes the remaining writes fail; the default SIGPIPE action would
    // end the whole test process, so reaching the checks shows the save got an error rather than
    // the signal.
    writer.join();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(S_ISFIFO(LStat(fifo).st_mode));
}

TEST(FileOutput, OutputsThatCannotBeWrittenAreRefusedAndLeftAlone) {
    fixture::TempDir dir;
    fs::create_directories(dir / "full");
    fixture::WriteFile(dir / "full/file", "x");
    fs::create_directories(dir / "empty");
    fs::create_symlink(dir / "full", dir / "dirlink");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir / "fifolink");
    // Two links pointing at each other form a loop with no final target.
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    fs::create_symlink("nowhere/x.nif", dir / "danglingdir");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = dir / "sock";
    // sun_path has a fixed size and addr is zeroed, so the path must be shorter than the array to
    // keep its terminating zero.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    struct Case {
        const char* name;
        std::string output;
    };
    std::vector<Case> cases = {
        {"directory", dir / "full"},
        {"empty directory", dir / "empty"},
        {"link to a directory", dir / "dirlink"},
        {"fifo without a reader", dir / "fifo"},
        {"link to a fifo without a reader", dir / "fifolink"},
        {"socket", sockPath},
        {"link loop", dir / "loop1"},
        {"dangling link into a missing directory", dir / "danglingdir"},
        {"missing directory", dir / "missing/out.nif"},
    };
    // Where the kernel refuses to follow another user's link in a sticky
    // world-writable directory, the save refuses it too.
    std::ifstream protectedSymlinks("/proc/sys/fs/protected_symlinks");
    int protectedLevel = 0;
    protectedSymlinks >> protectedLevel;
    // Only root at protection level 1 builds this case: the link is owned by kNobody, the
    // directory by root, so root following the link matches neither owner and the kernel refuses
    // it.
    if (protectedLevel == 1 && ::geteuid() == 0) {
        fs::create_directories(dir / "sticky");
        fs::permissions(dir / "sticky", fs::perms(01777));
        fs::create_symlink(dir / "full/file", dir / "sticky/planted");
        ASSERT_EQ(::lchown((dir / "sticky/planted").c_str(), 65534, 65534), 0);
        cases.push_back({"another user's link in a sticky directory", dir / "sticky/planted"});
    }
    // Records every path with its own type, links not followed, sorted so iteration order cannot
    // matter; an unchanged snapshot after each case shows the refused save created, removed or
    // retyped nothing.
    const auto snapshot = [&] {
        std::vector<std::pair<std::string, fs::file_type>> entries;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            entries.emplace_back(e.path().string(), e.symlink_status().type());
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const auto listing = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In a child: a save that blocks on the FIFO must not hang the test.
        const int status = InChild([&] { return WriteFileReplacing(c.output, {"bytes"}) ? 0 : 1; });
        // -1 means InChild killed the child at its 10 s timeout.
        ASSERT_NE(status, -1) << "the save blocked";
        ASSERT_TRUE(WIFEXITED(status));
        // Exit code 1 is a save that returned false; 0 would be a save that reported success.
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(snapshot(), listing);
    }
    // full/file is reachable through dirlink and through the planted link, and its bytes must be
    // untouched.
    EXPECT_EQ(fixture::ReadFile(dir / "full/file"), "x");
    ::close(sock);
}

TEST(FileOutput, DevicesAreWrittenThroughNotReplaced) {
    struct Case {
        const char* path;
        bool ok;
    };
    // /dev/null accepts writes and /dev/full fails every write with ENOSPC, giving one passing and
    // one failing device save.
    for (const Case& c : {Case{"/dev/null", true}, Case{"/dev/full", false}}) {
        SCOPED_TRACE(c.path);
        const struct stat before = LStat(c.path);
        ASSERT_TRUE(S_ISCHR(before.st_mode));
        EXPECT_EQ(WriteFileReplacing(c.path, {"bytes"}), c.ok);
        const struct stat after = LStat(c.path);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        // The same device number and inode show the node was written through, not replaced by a
        // new file or node.
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    // A temporary created beside a device would land in /dev.
    EXPECT_EQ(Leftovers({"/dev"}), std::vector<std::string>{});

    // The same through a link, which stays a link.
    fixture::TempDir dir;
    fs::create_symlink("/dev/null", dir / "null");
    fs::create_symlink("/dev/full", dir / "full");
    EXPECT_TRUE(WriteFileReplacing(dir / "null", {"bytes"}));
    EXPECT_FALSE(WriteFileReplacing(dir / "full", {"bytes"}));
    EXPECT_EQ(ReadLink(dir / "null"), "/dev/null");
    EXPECT_EQ(ReadLink(dir / "full"), "/dev/full");
}

bool SupportsUnnamedTemporaries(const std::string& dir) {
#ifdef O_TMPFILE
    // O_TMPFILE on a directory makes a file with no name there, which disappears when closed;
    // support depends on the kernel and the file system.
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    // Unnamed temporaries also need /proc/self/fd to be searchable.
    return ::access("/proc/self/fd", X_OK) == 0;
#else
    (void)dir;
    return false;
#endif
}

TEST(FileOutput, FailedOrKilledSavesLeaveTheOldFileAndNoTemporary) {
    fixture::TempDir dir;
    const std::string out = dir / "out.nif";
    struct Case {
        const char* name;
        bool killed;
    };
    // A file-size limit stops the save mid-write: with SIGXFSZ ignored the
    // write fails; by default the kernel kills the process there, which, like
    // SIGKILL, runs none of the saver's clean-up.
    for (const Case& c : {Case{"write fails", false}, Case{"process killed mid-write", true}}) {
        SCOPED_TRACE(c.name);
        // A killed save runs no clean-up, so only an unnamed temporary can vanish with it; the
        // skip leaves the rest of this test unrun.
        if (c.killed && !SupportsUnnamedTemporaries(dir.path().string()))
            GTEST_SKIP() << "no unnamed temporaries here: a killed save leaves its named temporary";
        fixture::WriteFile(out, "old");
        // 8 MiB against a 1 MiB limit guarantees the write crosses the limit partway.
        const std::string bytes = Big(8 << 20);
        const int status = InChild([&] {
            // A zero core limit keeps the child killed by SIGXFSZ from writing a core file.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::signal(SIGXFSZ, c.killed ? SIG_DFL : SIG_IGN);
            const rlimit limit{1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return WriteFileReplacing(out, {bytes}) ? 0 : 1;
        });
        if (c.killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1);
        }
        EXPECT_EQ(fixture::ReadFile(out), "old");
        // Exactly one entry: any temporary left behind would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "only the output";
    }
}

// The temporary beside the output is named after it, so a name near the
// file system's limit must not push the temporary's name past it.
TEST(FileOutput, OutputNamesUpToTheLimitSaveOnEitherPath) {
    fixture::TempDir dir;
    std::vector<std::string> names;
    // Each name is length-4 'n' characters plus ".nif", so the lengths listed are whole-name
    // lengths, from 5 up to 255 bytes.
    for (const size_t length : {5, 244, 245, 250, 255})
        names.push_back(std::string(length - 4, 'n') + ".nif");
    // 255 bytes whose cut at the suffix's room would split a character.
    std::string accented = "x";
    // Starting at one byte and adding two-byte sequences gives sizes 1, 3, …, 255, so the name is
    // 255 bytes of 127 two-byte characters after the first.
    while (accented.size() < 255)
        accented += "\xC3\xA9";
    names.push_back(accented);
    for (const bool unnamed : {true, false}) {
        // The hook is process-wide and this test runs in-process, so it is set back to true after
        // the loop for the tests that follow.
        file_output_hooks::unnamedTemporaries = unnamed;
        for (const std::string& name : names) {
            SCOPED_TRACE(std::to_string(name.size()) + (unnamed ? " bytes, unnamed" : " bytes, named"));
            const std::string out = dir / name;
            // The first save creates the output and the second replaces an existing one, so both
            // the creating and the replacing step meet the long name.
            for (const char* content : {"first", "second, over the first"}) {
                EXPECT_TRUE(WriteFileReplacing(out, {content}));
                EXPECT_EQ(fixture::ReadFile(out), content);
            }
            // Removing each output leaves the directory empty for the final count.
            fs::remove(out);
        }
    }
    file_output_hooks::unnamedTemporaries = true;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 0) << "no temporary left";
}

// Once the output has been renamed into place the save has happened, whatever
// the sync of its directory says.
TEST(FileOutput, FailedDirectorySyncAfterTheRenameStillSaves) {
    fixture::TempDir dir;
    const std::string out = dir / "out.nif";
    fixture::WriteFile(out, "old");
    // The hook is set to a lambda with no captures, so the flag it sets is static instead of
    // captured.
    static bool synced = false;
    const int status = InChild([&] {
        // Replaced in the child only, so the failing sync cannot reach later tests; it fails with
        // EIO after recording that it was called.
        file_output_hooks::syncDirectory = [](int) {
            synced = true;
            errno = EIO;
            return -1;
        };
        const bool saved = WriteFileReplacing(out, {"new"});
        // Exit 2 tells a sync that never ran apart from a save reported as failed.
        return synced ? (saved ? 0 : 1) : 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as failed; 2: the directory was never synced";
    EXPECT_EQ(fixture::ReadFile(out), "new");
    EXPECT_EQ(Leftovers({dir.path()}), std::vector<std::string>{});
}

constexpr uid_t kNobody = 65534;
constexpr int kCannotSwitch = 77;
// Exit codes chosen apart from the 0 and 1 the save's result produces, so the parent can tell a
// skip from a result.
constexpr int kNoUnnamedFiles = 78;

// For the rest of a child process: the unprivileged user, whom permissions
// bind as they bind anyone but root. False where the process cannot switch.
bool BecomeNobody() {
    // Groups are dropped and the gid set before setuid, because once the uid is unprivileged the
    // process may no longer change its groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
           // Switching users hides /proc/self/fd, which unnamed temporaries need.
           ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

// A drop directory (write and search, no listing) takes saves on either path,
// although it cannot be opened for reading.
TEST(FileOutput, SavesIntoADirectoryTheUserMayWriteButNotList) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another, unprivileged user";
    fixture::TempDir dir;
    const std::string drop = dir / "drop";
    fs::create_directories(drop);
    // 0733 gives others write and search but no read.
    fs::permissions(drop, fs::perms(0733));
    struct Case {
        const char* name;
        bool unnamed;
    };
    for (const Case& c : {Case{"named temporary", false}, Case{"unnamed temporary", true}}) {
        SCOPED_TRACE(c.name);
        const std::string out = drop + "/" + c.name + ".nif";
        fixture::WriteFile(out, "old");
        // The output is owned by kNobody, and the final check requires the saved file to be owned
        // by kNobody too.
        ASSERT_EQ(::chown(out.c_str(), kNobody, kNobody), 0);
        const int status = InChild([&] {
            // The access checks confirm the permissions really bind the child: writable and
            // searchable, not listable; if not, the child reports it cannot switch.
            if (!BecomeNobody() || ::access(drop.c_str(), W_OK | X_OK) != 0 || ::access(drop.c_str(), R_OK) == 0)
                return kCannotSwitch;
            if (c.unnamed && !SupportsUnnamedTemporaries(drop))
                return kNoUnnamedFiles;
            file_output_hooks::unnamedTemporaries = c.unnamed;
            return WriteFileReplacing(out, {"new"}) ? 0 : 1;
        });
        ASSERT_TRUE(WIFEXITED(status));
        // Skipping here leaves any later case unrun.
        if (WEXITSTATUS(status) == kCannotSwitch)
            GTEST_SKIP() << "cannot save as an unprivileged user into " << drop;
        if (WEXITSTATUS(status) == kNoUnnamedFiles)
            GTEST_SKIP() << "no unnamed temporaries for an unprivileged user here";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(fixture::ReadFile(out), "new");
        // The saving child runs as kNobody, so this is the owner both a kept and a newly created
        // file would have.
        EXPECT_EQ(LStat(out).st_uid, kNobody);
        EXPECT_EQ(Leftovers({drop}), std::vector<std::string>{});
    }
}

} // namespace
