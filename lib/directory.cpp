/*
 * Lists directories, checks that a path may be used as one, and cuts path strings at their slashes
 * and dots. The listing has one worker, Read, which the constructor and ReadCurrent call and which
 * fills the two public name lists. Check keeps no state and turns the outcome of one stat call
 * into an exception. The path cutters share LastIndex, whose -1 for a missing char becomes a cut
 * at 0 once 1 is added.
 */
#include "lib/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>

namespace Duskmar {

namespace {

std::string PathText(const char* path)
{
    return path ? std::string(path) : std::string();
}

// The index of the last c in text, or -1.
int LastIndex(const String& text, char c)
{
    for (int i = text.length - 1; i >= 0; --i) {
        if (text.data[i] == c)
            return i;
    }
    return -1;
}

String Prefix(const String& text, int n)
{
    String result;
    if (n > 0)
        result.Assign(text.data, n);
    return result;
}

String Suffix(const String& text, int from)
{
    return String(text.data + from);
}

// Whether "." names the same directory as path.
bool IsCurrentDirectory(const char* path)
{
    struct stat named;
    struct stat current;
    // Device and inode numbers are compared rather than names, so a path that reaches the
    // directory through a symbolic link still matches.
    return stat(path, &named) == 0 && stat(".", &current) == 0 && S_ISDIR(named.st_mode) &&
        named.st_dev == current.st_dev && named.st_ino == current.st_ino;
}

// The answer of getcwd, "" when it fails. The buffer size is kept for the
// process, so that a deep directory is measured once.
std::string WorkingDirectory()
{
    static std::size_t size = 256;
    for (;;) {
        std::string buffer(size, '\0');
        if (getcwd(&buffer[0], buffer.size()))
            return std::string(buffer.c_str());
        if (errno != ERANGE) {
            std::cerr << "Warning: getpwd failed: " << errno << '\n';
            return std::string();
        }
        // ERANGE means the path did not fit, so the size goes from 256 to 1024, then 4096, until
        // it does; other errors end the loop.
        size *= 4;
    }
}

}  // namespace

Directory::Exception::Exception(const std::string& path) : path(path) { }
Directory::Exception::~Exception() = default;
const char* Directory::Exception::Path() const
{
    return path.c_str();
}

Directory::NotFound::NotFound(const std::string& path) : Exception(path) { }
Directory::NotFound::~NotFound() = default;
const char* Directory::NotFound::Message() const
{
    return "no such file or directory:";
}

Directory::PermissionDenied::PermissionDenied(const std::string& path) : Exception(path) { }
Directory::PermissionDenied::~PermissionDenied() = default;
const char* Directory::PermissionDenied::Message() const
{
    return "permission denied";
}

Directory::AccessError::AccessError(const std::string& path) : Exception(path) { }
Directory::AccessError::~AccessError() = default;
const char* Directory::AccessError::Message() const
{
    return "could not access directory:";
}

Directory::NotADirectory::NotADirectory(const std::string& path) : Exception(path) { }
Directory::NotADirectory::~NotADirectory() = default;
const char* Directory::NotADirectory::Message() const
{
    return "not a directory";
}

Directory::NotReadable::NotReadable(const std::string& path) : Exception(path) { }
Directory::NotReadable::~NotReadable() = default;
const char* Directory::NotReadable::Message() const
{
    return "could not read directory:";
}

Directory::NotWriteable::NotWriteable(const std::string& path) : Exception(path) { }
Directory::NotWriteable::~NotWriteable() = default;
const char* Directory::NotWriteable::Message() const
{
    return "could not write to directory:";
}

Directory::Directory(const char* path)
{
    Read(path, false);
}

Directory::~Directory() = default;

bool Directory::Read(const char* path, bool hidden)
{
    if (!path)
        return false;
    std::string prefix = path;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    DIR* dir = opendir(prefix.c_str());
    if (!dir)
        return false;
    subdirectories.clear();
    files.clear();
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // With hidden set, "." and ".." pass this test too and land among the subdirectories.
        if (name[0] == '.' && !hidden)
            continue;
        std::string entryPath = prefix + name;
        // Opening the entry decides its kind: success means a directory, also through a symbolic
        // link, and ENOTDIR means a file. An entry that fails otherwise, such as a directory
        // without read permission (EACCES) or a dangling link (ENOENT), goes into neither list.
        if (DIR* sub = opendir(entryPath.c_str())) {
            closedir(sub);
            subdirectories.push_back(name);
        } else if (errno == ENOTDIR) {
            files.push_back(name);
        }
    }
    closedir(dir);
    // readdir promises no order; the sort is by char value, so "B" comes before "a".
    std::sort(subdirectories.begin(), subdirectories.end());
    std::sort(files.begin(), files.end());
    return true;
}

bool Directory::ReadCurrent(bool hidden)
{
    return Read(CurrentDirectory().data, hidden);
}

void Directory::Check(const char* path, bool mustRead, bool mustWrite)
{
    std::string tested = PathText(path);
    struct stat status;
    if (stat(tested.c_str(), &status) != 0) {
        // A null path was turned into "", for which stat sets ENOENT, so it ends as NotFound.
        // ENOTDIR belongs there too: in "notes.txt/x" a file stands where a directory is needed.
        switch (errno) {
        case ENOENT:
        case ENOTDIR: throw NotFound(tested);
        case EACCES: throw PermissionDenied(tested);
        default: throw AccessError(tested);
        }
    }
    if (!S_ISDIR(status.st_mode))
        throw NotADirectory(tested);
    // Only the owner's bits count, whoever runs the program.
    if (mustRead && !(status.st_mode & S_IRUSR))
        throw NotReadable(tested);
    // Tested last, so a directory lacking both bits is reported as NotReadable.
    if (mustWrite && !(status.st_mode & S_IWUSR))
        throw NotWriteable(tested);
}

String ParentDirectory(String& path)
{
    // "/a/b/" is first cut to "/a/b", which then gives "/a/"; without the cut the answer would be
    // "/a/b/" itself.
    if (path.length > 0 && path.data[path.length - 1] == '/')
        path.Chop(1);
    return DirectoryPart(path);
}

String DirectoryPart(const String& path)
{
    return Prefix(path, LastIndex(path, '/') + 1);
}

String Extension(const String& path)
{
    int dot = LastIndex(path, '.');
    // -1 is no dot and 0 a leading one, as in ".rc". In "run.d/log" the dot at 3 lies before the
    // slash at 5, so it belongs to the directory.
    if (dot <= 0 || dot < LastIndex(path, '/'))
        return String();
    return Suffix(path, dot + 1);
}

String BaseName(const String& path)
{
    return Suffix(path, LastIndex(path, '/') + 1);
}

String CurrentDirectory()
{
    // PWD is only believed when it names this very directory: an inherited,
    // stale value would put the programs in the wrong project.
    const char* pwd = std::getenv("PWD");
    std::string directory;
    if (pwd && pwd[0] == '/' && IsCurrentDirectory(pwd))
        directory = pwd;
    else
        directory = WorkingDirectory();
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return String(directory);
}

String HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (!home)
        return String();
    String directory(home);
    // The length is tested first because the index length - 1 would be -1 for an empty HOME.
    if (directory.length == 0 || directory.data[directory.length - 1] != '/')
        directory.Append('/');
    return directory;
}

bool IsDirectory(const char* path)
{
    struct stat status;
    return path && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace Duskmar
