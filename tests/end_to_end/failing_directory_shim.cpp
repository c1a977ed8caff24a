// Preloaded into a program by the bad-project-files test: makes one
// directory (DUSKMAR_FAILING_DIR, an absolute path ending in "/") behave
// as a read-only file system (DUSKMAR_FAILING_AS=read-only: no file can be
// created with mkstemp, renamed, linked, removed or changed there, EROFS) or
// as a full disk (DUSKMAR_FAILING_AS=full: files are created, but no write
// to a file there succeeds, ENOSPC), whoever runs the program.

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

const char* Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool InFailingDir(const char* path)
{
    const char* dir = Setting("DUSKMAR_FAILING_DIR");
    return *dir != '\0' && path != nullptr && std::strncmp(path, dir, std::strlen(dir)) == 0;
}

bool Mode(const char* mode)
{
    return std::strcmp(Setting("DUSKMAR_FAILING_AS"), mode) == 0;
}

// True when the call on path is to fail as on a read-only file system
// (errno is then set).
bool ReadOnly(const char* path)
{
    if (!Mode("read-only") || !InFailingDir(path))
        return false;
    errno = EROFS;
    return true;
}

// True when a write to fd is to fail as on a full disk.
bool Full(int fd)
{
    if (!Mode("full") || fd <= 2)
        return false;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    if (!InFailingDir(path))
        return false;
    errno = ENOSPC;
    return true;
}

}  // namespace

extern "C" {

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

int rename(const char* from, const char* to)
{
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    return ReadOnly(from) || ReadOnly(to) ? -1 : real(from, to);
}

int link(const char* from, const char* to)
{
    static const auto real = Next<int (*)(const char*, const char*)>("link");
    return ReadOnly(to) ? -1 : real(from, to);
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

ssize_t write(int fd, const void* data, size_t n)
{
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    return Full(fd) ? -1 : real(fd, data, n);
}

ssize_t writev(int fd, const struct iovec* parts, int count)
{
    static const auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return Full(fd) ? -1 : real(fd, parts, count);
}

}  // extern "C"
