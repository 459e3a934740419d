#include "FileOutput.hpp"
#include "FileOutputTestHooks.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_output_hooks {
bool unnamedTemporaries = true;
int (*syncDirectory)(int fd) = ::fsync;
} // namespace file_output_hooks

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

enum class Outcome { Done, Failed, Unsupported };

bool WriteAll(int fd, const FilePieces& pieces) {
    for (const std::string& bytes : pieces) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
    }
    return true;
}

// A FIFO whose reader left raises SIGPIPE, which would end the whole program
// instead of failing the save: blocked for this thread during the write, and
// consumed if the write raised it.
bool WriteAllWithoutSigpipe(int fd, const FilePieces& pieces) {
    sigset_t pipeSet;
    sigset_t pending;
    sigset_t old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigemptyset(&pending);
    const bool wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    if (::pthread_sigmask(SIG_BLOCK, &pipeSet, &old) != 0)
        return false;
    const bool ok = WriteAll(fd, pieces);
    if (!ok && errno == EPIPE && !wasPending) {
        const timespec now{0, 0};
        ::sigtimedwait(&pipeSet, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Fills the name's last six characters afresh. Uniqueness is checked by the
// exclusive create or link that uses the name, so a clash costs a retry only.
void NextTempName(std::string& name) {
    static std::atomic<uint64_t> counter{0};
    uint64_t x = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (uint64_t(::getpid()) << 40) ^ (counter++ * 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (size_t i = name.size() - 6; i < name.size(); ++i, x /= 62)
        name[i] = alphabet[x % 62];
}

constexpr int kNameAttempts = 100;

// The temporary's name: the output's, then a suffix. A name too long to take
// the suffix gives up its end, cut between characters, not inside one.
std::string TempNameBeside(const std::string& name, int dirFd) {
    static const std::string suffix = ".tmp-XXXXXX";
    const long limit = ::fpathconf(dirFd, _PC_NAME_MAX);
    const size_t most = limit > 0 ? size_t(limit) : NAME_MAX;
    const size_t room = most > suffix.size() ? most - suffix.size() : 0;
    size_t keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && (uint8_t(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep) + suffix;
}

#ifdef O_TMPFILE
// The data is written into a file without a name, which a killed save takes
// with it; it gets a name only when complete and on disk.
Outcome ReplaceUnnamed(int dirFd, const std::string& name, std::string& temp, mode_t mode, const FilePieces& pieces) {
    // linkat names the unnamed file through /proc.
    if (::access("/proc/self/fd", X_OK) != 0)
        return Outcome::Unsupported;
    Fd fd(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Outcome::Unsupported : Outcome::Failed;
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (!WriteAll(fd.get(), pieces) || ::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0)
        return Outcome::Failed;
    // From here until the rename, a killed save leaves a complete file under
    // the temporary name, never a partial one.
    int linked = -1;
    for (int attempt = 0; linked != 0 && attempt < kNameAttempts; ++attempt) {
        NextTempName(temp);
        linked = ::linkat(AT_FDCWD, self.c_str(), dirFd, temp.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST)
            break;
    }
    if (linked != 0)
        return Outcome::Failed;
    if (fd.Close() && ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) == 0)
        return Outcome::Done;
    ::unlinkat(dirFd, temp.c_str(), 0);
    return Outcome::Failed;
}
#endif

// Where unnamed files are not available: a killed save leaves its partial
// temporary behind.
Outcome ReplaceNamed(int dirFd, const std::string& name, std::string& temp, mode_t mode, const FilePieces& pieces) {
    int raw = -1;
    for (int attempt = 0; raw < 0 && attempt < kNameAttempts; ++attempt) {
        NextTempName(temp);
        raw = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (raw < 0 && errno != EEXIST)
            break;
    }
    Fd fd(raw);
    if (fd.get() < 0)
        return Outcome::Failed;
    bool ok = WriteAll(fd.get(), pieces) && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    if (ok && ::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) == 0)
        return Outcome::Done;
    ::unlinkat(dirFd, temp.c_str(), 0);
    return Outcome::Failed;
}

#ifdef O_PATH
// Saving into a directory takes write and search permission only: a drop
// directory that may not be listed cannot be opened for reading.
constexpr int kDirectoryAccess = O_PATH;
#else
constexpr int kDirectoryAccess = O_RDONLY;
#endif

// The rename survives a crash only once its directory is on disk. Best effort,
// as the output is already in place: a directory that may not be read is
// left unsynced, and a failed sync does not undo the save.
void SyncDirectory(int dirFd) {
    Fd fd(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        file_output_hooks::syncDirectory(fd.get());
}

// A regular file (or none yet) is replaced whole by a rename from beside it,
// so that a failed save leaves neither a truncated file nor a damaged input.
bool Replace(const std::string& path, mode_t mode, const FilePieces& pieces) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return false;
    Fd dirFd(::open(dir.c_str(), kDirectoryAccess | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return false;
    std::string temp = TempNameBeside(name, dirFd.get());
    Outcome outcome = Outcome::Unsupported;
#ifdef O_TMPFILE
    if (file_output_hooks::unnamedTemporaries)
        outcome = ReplaceUnnamed(dirFd.get(), name, temp, mode, pieces);
#endif
    if (outcome == Outcome::Unsupported)
        outcome = ReplaceNamed(dirFd.get(), name, temp, mode, pieces);
    if (outcome != Outcome::Done)
        return false;
    SyncDirectory(dirFd.get());
    return true;
}

// A device or FIFO is written in place, never created, truncated or replaced.
bool WriteThrough(const std::string& path, const struct stat& seen, const FilePieces& pieces) {
    // Non-blocking open: a FIFO without a reader fails (ENXIO) instead of
    // waiting for one forever.
    Fd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino)
        return false;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    bool ok = WriteAllWithoutSigpipe(fd.get(), pieces);
    if (ok && S_ISBLK(st.st_mode))
        ok = ::fsync(fd.get()) == 0;
    return fd.Close() && ok;
}

// Follows links to the name that is finally written, each relative target
// taken from its link's directory as the kernel does. False on a loop or an
// error other than a missing final name.
bool ResolveLinks(std::string& path, struct stat& st, bool& exists) {
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(path.c_str(), &st) != 0) {
            exists = false;
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return true;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) >= target.size())
            return false;
        target.resize(size_t(n));
        const size_t slash = path.find_last_of('/');
        path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    return false;
}

} // namespace

bool WriteFileReplacing(const std::string& path, const FilePieces& pieces) {
#ifdef O_PATH
    // The links are followed by hand below, which bypasses the kernel's checks
    // (such as fs.protected_symlinks): its own walk vets them first, leaving
    // only a missing final name to handle.
    const int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0 && errno != ENOENT)
        return false;
    if (probe >= 0)
        ::close(probe);
#endif
    std::string target = path;
    struct stat st {};
    bool exists = false;
    if (!ResolveLinks(target, st, exists))
        return false;
    // A dangling link gets its target created, as writing through it would.
    if (!exists)
        return Replace(target, NewFileMode(), pieces);
    if (S_ISREG(st.st_mode))
        return Replace(target, st.st_mode & 07777, pieces);
    if (S_ISDIR(st.st_mode))
        return false;
    return WriteThrough(target, st, pieces);
}
