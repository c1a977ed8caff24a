/*
 * Replaces a file by way of a uniquely named temporary file beside it, reporting failure through
 * false results, not exceptions. The members fd, created and finished record how far a rewrite has
 * come: Create sets the first two, the mode calls need the open descriptor, Finish syncs and
 * closes it, and Commit renames only when created and finished both hold. Discard returns to the
 * starting state from any point. A backup is prepared under a separate staged name and then
 * renamed into place, leaving the target alone.
 */
#include "analysis/project/file_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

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
    : target(target), fd(-1), created(false), finished(false)
{
    // Empty when the run's path is empty or ends in a slash. Target "p/x.ace" with run path
    // "/tmp/run" gives the pattern "p/runXXXXXX".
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

bool FileRewrite::MakeUnique(std::string& path, int& newFd) const
{
    // mkstemp overwrites the six X's in place, so each call starts from a fresh copy of the
    // pattern.
    path = pattern;
    newFd = ::mkstemp(&path[0]);
    return newFd >= 0;
}

bool FileRewrite::Create()
{
    Discard();
    if (!MakeUnique(tempPath, fd)) {
        tempPath = pattern;
        return false;
    }
    created = true;
    return true;
}

bool FileRewrite::SetMode(mode_t mode)
{
    // The mask drops the file type bits that st_mode also holds.
    return fd >= 0 && ::fchmod(fd, mode & 07777) == 0;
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
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // Closes even when the sync failed, so the descriptor is not leaked.
    const bool closed = ::close(fd) == 0;
    fd = -1;
    finished = synced && closed;
    return finished;
}

// A new name in the target's directory that is a hard link of the target.
bool FileRewrite::StageLink(std::string& staged) const
{
    // link needs a name that does not exist, so the reserved file is removed first. Another
    // process may take the name in between; EEXIST then leads to a new name, up to 16 times.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int reserved = -1;
        if (!MakeUnique(staged, reserved))
            return false;
        ::close(reserved);
        ::unlink(staged.c_str());
        if (::link(target.c_str(), staged.c_str()) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// A new file in the target's directory holding a copy of the target, with
// its permission bits.
bool FileRewrite::StageCopy(std::string& staged) const
{
    const int from = ::open(target.c_str(), O_RDONLY);
    if (from < 0)
        return false;
    int to = -1;
    bool ok = MakeUnique(staged, to);
    if (ok) {
        struct stat status;
        ok = ::fstat(from, &status) == 0 && CopyBytes(from, to) &&
            ::fchmod(to, status.st_mode & 07777) == 0 && ::fsync(to) == 0;
        // close stands before ok so that it runs after a failed copy as well.
        ok = ::close(to) == 0 && ok;
        if (!ok)
            ::unlink(staged.c_str());
    }
    ::close(from);
    return ok;
}

bool FileRewrite::KeepBackup(const std::string& backupPath)
{
    std::string staged;
    // A hard link is enough because Commit gives the target's name to a new file and leaves the
    // old one's content as it was.
    if (!StageLink(staged) && !StageCopy(staged))
        return false;
    if (std::rename(staged.c_str(), backupPath.c_str()) != 0) {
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
        return false;
    }
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        Discard();
        return false;
    }
    // The temporary name is gone after the rename; clearing created keeps the destructor from
    // unlinking it.
    created = false;
    finished = false;
    return true;
}

void FileRewrite::Discard()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (created) {
        ::unlink(tempPath.c_str());
        created = false;
    }
    finished = false;
}

}  // namespace Duskmar
