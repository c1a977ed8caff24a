// Preloaded into a program by the fault-injection tests: counts the calls
// that make a file's new content lasting (a write to a regular file, a
// sync, a change of permission bits, a rename, a hard link) and makes the
// one numbered by DUSKMAR_FAULT_AT fail with EIO, as a failing disk would.
// With DUSKMAR_FAULT_COUNT naming a file, the number of counted calls is
// written there when the program ends, so that a test knows how many
// points a run offers.
// With DUSKMAR_FAULT_SIGNAL set to a signal number, the numbered call does
// not fail: the program gets that signal in it, as from a user at that very
// moment.
// With DUSKMAR_FAULT_READONLY naming a directory (ending in "/"), making a
// temporary file, renaming or linking into it fails with EROFS, as on a
// file system mounted read-only, and so does removing a file there or
// changing its permission bits; these calls are not counted.
// With DUSKMAR_FAULT_FULL naming a directory (ending in "/"), every write
// to a file in it fails with ENOSPC, as on a full disk; not counted either.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<long> calls{0};

long FailingCall()
{
    static const long at = [] {
        const char* value = std::getenv("DUSKMAR_FAULT_AT");
        return value ? std::atol(value) : 0L;
    }();
    return at;
}

int SignalToRaise()
{
    static const int number = [] {
        const char* value = std::getenv("DUSKMAR_FAULT_SIGNAL");
        return value ? std::atoi(value) : 0;
    }();
    return number;
}

// Counts one call; true when it is the one to fail (errno is then set).
bool Fails()
{
    if (++calls != FailingCall())
        return false;
    if (SignalToRaise() != 0) {
        // To the process, as a user sends it: a worker thread that blocks
        // the signal leaves it to the thread that answers it.
        kill(getpid(), SignalToRaise());
        return false;
    }
    errno = EIO;
    return true;
}

bool InDirectory(const char* path, const char* directory)
{
    return directory && path && std::strncmp(path, directory, std::strlen(directory)) == 0;
}

// True when path lies in the directory made read-only (errno is then set).
bool ReadOnly(const char* path)
{
    static const char* const directory = std::getenv("DUSKMAR_FAULT_READONLY");
    if (!InDirectory(path, directory))
        return false;
    errno = EROFS;
    return true;
}

// True when fd is a file in the directory made full (errno is then set).
bool Full(int fd)
{
    static const char* const directory = std::getenv("DUSKMAR_FAULT_FULL");
    if (!directory || fd <= 2)
        return false;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    if (!InDirectory(path, directory))
        return false;
    errno = ENOSPC;
    return true;
}

// A file the program opened itself: the standard streams, whatever they
// were sent to, are not counted.
bool IsOwnRegularFile(int fd)
{
    struct stat status;
    return fd > 2 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using WriteCall = ssize_t (*)(int, const void*, size_t);

WriteCall RealWrite()
{
    static const WriteCall real = Next<WriteCall>("write");
    return real;
}

__attribute__((destructor)) void ReportCount()
{
    const char* path = std::getenv("DUSKMAR_FAULT_COUNT");
    if (!path)
        return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    const std::string text = std::to_string(calls.load()) + "\n";
    if (RealWrite()(fd, text.data(), text.size()) < 0)
        perror(path);
    close(fd);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t n)
{
    if (Full(fd) || (IsOwnRegularFile(fd) && Fails()))
        return -1;
    return RealWrite()(fd, data, n);
}

ssize_t writev(int fd, const struct iovec* parts, int count)
{
    static const auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (Full(fd) || (IsOwnRegularFile(fd) && Fails()))
        return -1;
    return real(fd, parts, count);
}

int fsync(int fd)
{
    static const auto real = Next<int (*)(int)>("fsync");
    return Fails() ? -1 : real(fd);
}

int fchmod(int fd, mode_t mode)
{
    static const auto real = Next<int (*)(int, mode_t)>("fchmod");
    return Fails() ? -1 : real(fd, mode);
}

int rename(const char* from, const char* to)
{
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    return ReadOnly(from) || ReadOnly(to) || Fails() ? -1 : real(from, to);
}

int link(const char* from, const char* to)
{
    static const auto real = Next<int (*)(const char*, const char*)>("link");
    return ReadOnly(to) || Fails() ? -1 : real(from, to);
}

int mkstemp(char* pattern)
{
    static const auto real = Next<int (*)(char*)>("mkstemp");
    return ReadOnly(pattern) ? -1 : real(pattern);
}

int mkstemp64(char* pattern)
{
    static const auto real = Next<int (*)(char*)>("mkstemp64");
    return ReadOnly(pattern) ? -1 : real(pattern);
}

int unlink(const char* path)
{
    static const auto real = Next<int (*)(const char*)>("unlink");
    return ReadOnly(path) ? -1 : real(path);
}

int chmod(const char* path, mode_t mode)
{
    static const auto real = Next<int (*)(const char*, mode_t)>("chmod");
    return ReadOnly(path) ? -1 : real(path, mode);
}

}  // extern "C"
