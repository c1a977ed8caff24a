#ifndef DUSKMAR_TESTS_SUPPORT_TEMP_DIR_H
#define DUSKMAR_TESTS_SUPPORT_TEMP_DIR_H

// Whole-file reading and writing for the tests, and a fresh temporary
// directory per test that is removed again with everything in it, even
// where a test took the write or search permission away from a part of it.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Duskmar {
namespace Testing {

// The bytes of a file; a file that cannot be opened fails the test loudly
// rather than reading as empty.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out << bytes;
}

// True for anything at path, a dangling link too.
inline bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The permission bits of a file (for example 0660), 0 where there is none.
inline unsigned Mode(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// The names in a directory, "." and ".." left out, sorted.
inline std::vector<std::string> ListDir(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a tree, giving each directory back its owner's permissions
// first so that a test's chmod cannot leave debris behind.
inline void RemoveTree(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        chmod(path.c_str(), (status.st_mode & 07777) | 0700);
        for (const std::string& name : ListDir(path))
            RemoveTree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// A fresh directory below $TMPDIR (or /tmp), removed with everything in it
// when the object goes. Paths inside it are written relative to it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "duskmar-test")
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
            throw std::runtime_error("cannot make a temporary directory from " + pattern);
        path = pattern;
    }
    ~TempDir() { RemoveTree(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of relative inside the directory; Path("") ends in "/".
    std::string Path(const std::string& relative) const { return path + "/" + relative; }
    std::string operator/(const std::string& relative) const { return Path(relative); }

    // Makes the directory relative (and its parents) and returns its path,
    // ending in "/".
    std::string MakeDir(const std::string& relative) const
    {
        for (std::size_t i = 0; i <= relative.size(); ++i)
            if (i == relative.size() || relative[i] == '/')
                mkdir(Path(relative.substr(0, i)).c_str(), 0755);
        std::string made = Path(relative);
        if (made.back() != '/')
            made += '/';
        return made;
    }

    // Writes bytes to relative and returns the file's path.
    std::string Write(const std::string& relative, const std::string& bytes) const
    {
        WriteFile(Path(relative), bytes);
        return Path(relative);
    }
    std::string Read(const std::string& relative) const { return ReadFile(Path(relative)); }
    bool Has(const std::string& relative) const { return Exists(Path(relative)); }
    std::vector<std::string> List(const std::string& relative = "") const
    {
        return ListDir(Path(relative));
    }

    std::string path;  // no "/" at the end
};

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_SUPPORT_TEMP_DIR_H
