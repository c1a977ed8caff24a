#include "analysis/project/file_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "analysis/project/pending_temporaries.h"
#include "lib/interrupts_held.h"
#include "lib/run_shutdown.h"

namespace Duskmar {

namespace {

// Keeps the slash, so "a/b.ace" gives "a/"; a bare name gives an empty string, which leaves the
// pattern relative to the current directory.
std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const char* data, size_t n)
{
    // write may take fewer bytes than asked, so the loop advances by what was taken and retries
    // after a signal.
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

bool CopyBytes(int from, int to)
{
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!WriteAll(to, buffer.data(), static_cast<size_t>(got)))
            return false;
    }
}

// Keeps errno over the cleanup that follows a failure, so that the caller
// reads the reason of the failure itself.
class ErrnoKept {
public:
    ErrnoKept() : saved(errno) { }
    ~ErrnoKept() { errno = saved; }
    int Value() const { return saved; }
    ErrnoKept(const ErrnoKept&) = delete;
    ErrnoKept& operator=(const ErrnoKept&) = delete;

private:
    const int saved;
};

// A staged name noted for as long as it may exist.
class StagedNote {
public:
    StagedNote() = default;
    ~StagedNote() { PendingTemporaries::Release(slot); }
    StagedNote(const StagedNote&) = delete;
    StagedNote& operator=(const StagedNote&) = delete;

    int slot = -1;
};

// True when both names exist and are links of one file.
bool SameFile(const std::string& a, const std::string& b)
{
    // lstat looks at the names themselves, so a symbolic link does not count as the file it points
    // to.
    struct stat first, second;
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
        first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

FileRewrite::FileRewrite(const std::string& target, const std::string& runTempPath)
    : target(target), fd(-1), pendingSlot(-1), created(false), finished(false)
{
    std::string prefix = BaseNameOf(runTempPath);
    if (prefix.empty())
        prefix = "temp";
    pattern = DirectoryOf(target) + prefix + "XXXXXX";
    tempPath = pattern;
}

FileRewrite::~FileRewrite()
{
    Discard();
}

// A new file of a unique name after the pattern, noted as pending.
bool FileRewrite::MakeUnique(std::string& path, int& newFd, int& slot) const
{
    // An interrupt between the two would leave the file unnoted, and so
    // behind.
    const InterruptsHeld held;
    const RunShutdown::Step step;
    path = pattern;
    newFd = ::mkstemp(&path[0]);
    if (newFd < 0)
        return false;
    slot = PendingTemporaries::Note(path);
    return true;
}

bool FileRewrite::Create()
{
    Discard();
    if (!MakeUnique(tempPath, fd, pendingSlot)) {
        const ErrnoKept reason;
        tempPath = pattern;
        return false;
    }
    created = true;
    return true;
}

bool FileRewrite::SetMode(mode_t mode)
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    return ::fchmod(fd, mode & 07777) == 0;
}

bool FileRewrite::KeepTargetMode()
{
    struct stat status;
    if (::stat(target.c_str(), &status) != 0)
        return false;
    return SetMode(status.st_mode);
}

bool FileRewrite::Finish()
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    fd = -1;
    if (!synced)
        errno = syncError;
    finished = synced && closed;
    return finished;
}

// A new name in the target's directory that is a hard link of the target.
// Removing the staged name never loses the target, so it stays noted from
// the reservation on.
bool FileRewrite::StageLink(std::string& staged, int& stagedSlot) const
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The link is made under the reserved name, which an interrupt
        // removes: both must happen before it or not at all.
        const RunShutdown::Step step;
        int reserved = -1;
        if (!MakeUnique(staged, reserved, stagedSlot))
            return false;
        ::close(reserved);
        ::unlink(staged.c_str());
        if (::link(target.c_str(), staged.c_str()) == 0)
            return true;
        const ErrnoKept reason;
        PendingTemporaries::Release(stagedSlot);
        if (reason.Value() != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// A new file in the target's directory holding a copy of the target, with
// its permission bits.
bool FileRewrite::StageCopy(std::string& staged, int& stagedSlot) const
{
    const int from = ::open(target.c_str(), O_RDONLY);
    if (from < 0)
        return false;
    int to = -1;
    bool ok = MakeUnique(staged, to, stagedSlot);
    if (ok) {
        struct stat status;
        ok = ::fstat(from, &status) == 0 && CopyBytes(from, to) &&
            ::fchmod(to, status.st_mode & 07777) == 0 && ::fsync(to) == 0;
        const int copyError = errno;
        const bool closed = ::close(to) == 0;
        if (!ok)
            errno = copyError;
        ok = ok && closed;
        if (!ok) {
            const ErrnoKept reason;
            ::unlink(staged.c_str());
            PendingTemporaries::Release(stagedSlot);
        }
    }
    const ErrnoKept reason;
    ::close(from);
    return ok;
}

bool FileRewrite::KeepBackup(const std::string& backupPath)
{
    std::string staged;
    StagedNote note;
    if (!StageLink(staged, note.slot) && !StageCopy(staged, note.slot))
        return false;
    if (std::rename(staged.c_str(), backupPath.c_str()) != 0) {
        const ErrnoKept reason;
        ::unlink(staged.c_str());
        return false;
    }
    // A rename between two links of one file does nothing, and the staged
    // name would stay. That is the case when the backup already is a link
    // of the target: an earlier run stopped between its backup and its
    // commit.
    if (SameFile(staged, backupPath))
        ::unlink(staged.c_str());
    return true;
}

bool FileRewrite::Commit()
{
    if (!created || !finished) {
        Discard();
        errno = EBADF;  // no complete temporary file to commit
        return false;
    }
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        Discard();
        return false;
    }
    // An interrupt before this line finds the name gone: nothing lost.
    PendingTemporaries::Release(pendingSlot);
    created = false;
    finished = false;
    return true;
}

void FileRewrite::Discard()
{
    const ErrnoKept reason;
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (created) {
        ::unlink(tempPath.c_str());
        created = false;
    }
    PendingTemporaries::Release(pendingSlot);
    finished = false;
}

}  // namespace Duskmar
