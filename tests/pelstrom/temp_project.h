/*
 * Builds a throwaway directory tree, runs programs inside it through the shell and hands back
 * their output and exit status. The tree has two levels: the project itself, and above it a root
 * that also receives the captured output, so those captures never appear among the project's
 * files. Run quotes its words, waits for the program and then loads both captures into strings,
 * which stay valid after the destructor has removed the tree.
 */
#ifndef DUSKMAR_TESTS_PELSTROM_TEMP_PROJECT_H
#define DUSKMAR_TESTS_PELSTROM_TEMP_PROJECT_H

// A fresh project directory under /tmp for one test, with helpers to run
// a program in it and to read what it wrote.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelstrom_test {

// status stays -1 for a program that did not exit normally, for example one ended by a signal.
struct RunResult {
    std::string out;
    std::string err;
    int status = -1;
};

inline std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        // Nothing can be escaped within single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// A missing file reads as an empty string, so use Exists to tell the two apart.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
inline bool Exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

class TempProject {
public:
    // A project with the given subdirectories ("chromat_dir" ...).
    explicit TempProject(std::initializer_list<const char*> subdirectories = {"chromat_dir", "phd_dir",
                                                                               "poly_dir"}) {
        // mkdtemp overwrites the X's in place, which is why this is a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pelstrom-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        project = root + "/project/";
        mkdir(project.c_str(), 0755);
        for (const char* name : subdirectories) MakeDirectory(name);
    }
    ~TempProject() {
        // Tests may take permissions away, so they are restored before removal, root first because
        // it must be opened for the walk. Each directory gets them back before the iterator
        // descends into it.
        std::error_code ignored;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        for (auto& entry : std::filesystem::recursive_directory_iterator(root, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root, ignored);
    }
    // A copy would remove the same tree a second time, possibly while the other object still uses
    // it.
    TempProject(const TempProject&) = delete;
    TempProject& operator=(const TempProject&) = delete;

    // Creates one level only, so a parent has to be made before its child.
    void MakeDirectory(const std::string& relative) { mkdir((project + relative).c_str(), 0755); }

    // A file inside the project, by its path relative to the project.
    std::string Path(const std::string& relative) const { return project + relative; }
    std::string Read(const std::string& relative) const { return ReadFile(Path(relative)); }
    void Write(const std::string& relative, const std::string& bytes) const {
        WriteFile(Path(relative), bytes);
    }
    bool Has(const std::string& relative) const { return Exists(Path(relative)); }

    // Runs program with args from the project subdirectory workDir (the
    // project itself when empty), as a shell would: PWD names that directory.
    RunResult Run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workDir = "") const {
        // The final slash is cut off so that PWD names the directory without it.
        const std::string directory =
            workDir.empty() ? project.substr(0, project.size() - 1) : project + workDir;
        // If cd fails, the program is not started. With exec the program replaces the shell, so a
        // signal that ends it is seen directly by std::system.
        std::string command = "cd " + ShellQuoted(directory) + " && exec " + ShellQuoted(program);
        for (const std::string& arg : args) command += " " + ShellQuoted(arg);
        command += " >" + ShellQuoted(root + "/stdout") + " 2>" + ShellQuoted(root + "/stderr");
        // A program that reads its standard input meets end of file at once instead of waiting for
        // a terminal.
        command += " </dev/null";
        const int raw = std::system(command.c_str());
        RunResult result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = ReadFile(root + "/stdout");
        result.err = ReadFile(root + "/stderr");
        return result;
    }

    std::string root;
    std::string project;  // ends in "/"
};

}  // namespace pelstrom_test

#endif  // DUSKMAR_TESTS_PELSTROM_TEMP_PROJECT_H
