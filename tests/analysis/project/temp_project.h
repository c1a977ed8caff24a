#ifndef DUSKMAR_TESTS_ANALYSIS_PROJECT_TEMP_PROJECT_H
#define DUSKMAR_TESTS_ANALYSIS_PROJECT_TEMP_PROJECT_H

// A fresh temporary directory per test, removed again with everything in
// it, and small helpers to lay out project files inside it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <ftw.h>

namespace TestSupport {

class TempProject {
public:
    TempProject()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/duskmar_test_XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root = pattern + "/";
    }
    ~TempProject()
    {
        // Restore permissions first, so that every entry can be removed.
        nftw(root.c_str(), &MakeWritable, 16, FTW_PHYS);
        nftw(root.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempProject(const TempProject&) = delete;
    TempProject& operator=(const TempProject&) = delete;

    // Creates the directory root + relative (and its parents).
    std::string MakeDir(const std::string& relative) const
    {
        std::string path = root;
        for (size_t i = 0; i <= relative.size(); ++i) {
            if (i == relative.size() || relative[i] == '/') {
                mkdir((root + relative.substr(0, i)).c_str(), 0755);
            }
        }
        path += relative;
        if (!path.empty() && path.back() != '/')
            path += '/';
        return path;
    }

    // Writes text to root + relative and returns the full path.
    std::string Write(const std::string& relative, const std::string& text) const
    {
        std::string path = root + relative;
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root;  // ends in "/"

private:
    static int MakeWritable(const char* path, const struct stat* st, int type, struct FTW*)
    {
        if (type == FTW_D || type == FTW_DNR)
            chmod(path, (st->st_mode & 07777) | 0700);
        return 0;
    }
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        remove(path);
        return 0;
    }
};

}  // namespace TestSupport

#endif  // DUSKMAR_TESTS_ANALYSIS_PROJECT_TEMP_PROJECT_H
