#ifndef DUSKMAR_TESTS_END_TO_END_PROJECT_RUN_H
#define DUSKMAR_TESTS_END_TO_END_PROJECT_RUN_H

// A scratch project directory for one test and the means to run the built
// programs in it: a fresh directory under /tmp, removed again at the end,
// programs started without a shell in a chosen working directory, with a
// clean environment (HOME points at an empty directory of the scratch area
// and DUSKMAR_PATH is unset, so no settings file of the machine leaks in),
// and their exit status and both output streams captured.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace EndToEnd {

struct RunResult {
    int status = -1;  // exit status, or 128 + the signal number
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out << bytes;
}

inline bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The permission bits of a file (for example 0660).
inline unsigned Mode(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// Every occurrence of from replaced by to.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each line that begins with prefix has everything after the prefix
// replaced by mask (for values that change from run to run: times,
// thumbprints).
inline std::string MaskLines(const std::string& text, const std::string& prefix,
                             const std::string& mask = "*")
{
    std::string result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.compare(0, prefix.size(), prefix) == 0)
            line = prefix + mask;
        result += line;
        if (end == std::string::npos)
            break;
        result += '\n';
        start = end + 1;
    }
    return result;
}

// The lines of a text that begin with prefix, each with its line end.
inline std::string LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::istringstream in(text);
    std::string line, result;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            result += line + "\n";
    return result;
}

// An expected output kept beside the tests.
inline std::string Expected(const std::string& name)
{
    return ReadFile(std::string(TEST_DATA_DIR) + "/end_to_end/" + name);
}

class ScratchProject {
public:
    // A project with the four standard subdirectories.
    ScratchProject()
    {
        char pattern[] = "/tmp/duskmar-e2e-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
        dir = root + "/project/";
        home = root + "/home/";
        mkdir(dir.c_str(), 0755);
        mkdir(home.c_str(), 0755);
        for (const char* sub : {"edit_dir", "phd_dir", "poly_dir", "chromat_dir"})
            MakeDirectory(sub);
    }
    ~ScratchProject()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ScratchProject(const ScratchProject&) = delete;
    ScratchProject& operator=(const ScratchProject&) = delete;

    void MakeDirectory(const std::string& relative) const { mkdir((dir + relative).c_str(), 0755); }

    // Copies the files of a directory tree into the project (the
    // project's own subdirectories are merged).
    void CopyTree(const std::string& from) const
    {
        std::filesystem::copy(from, dir,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }

    std::string Path(const std::string& relative) const { return dir + relative; }
    std::string Read(const std::string& relative) const { return ReadFile(Path(relative)); }
    void Write(const std::string& relative, const std::string& bytes) const
    {
        WriteFile(Path(relative), bytes);
    }
    bool Has(const std::string& relative) const { return Exists(Path(relative)); }

    // The names of the files of a project subdirectory, sorted.
    std::vector<std::string> List(const std::string& relative) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path(relative)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs program in workDir (the project itself when empty; else a path
    // relative to the project, or an absolute one). env: variables to set
    // over the clean environment; an empty value unsets one.
    RunResult Run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workDir = "",
                  const std::map<std::string, std::string>& env = {}) const
    {
        std::string cwd = workDir.empty() ? dir : workDir[0] == '/' ? workDir : dir + workDir;
        if (cwd.size() > 1 && cwd.back() == '/')
            cwd.pop_back();

        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            std::size_t eq = kv.find('=');
            if (eq != std::string::npos)
                vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        vars.erase("DUSKMAR_PATH");
        vars["HOME"] = home.substr(0, home.size() - 1);
        vars["PWD"] = cwd;
        for (const auto& kv : env) {
            if (kv.second.empty())
                vars.erase(kv.first);
            else
                vars[kv.first] = kv.second;
        }
        std::vector<std::string> envText;
        for (const auto& kv : vars)
            envText.push_back(kv.first + "=" + kv.second);

        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (auto& w : words)
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        for (auto& e : envText)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);

        const std::string outPath = root + "/stdout", errPath = root + "/stderr";
        pid_t child = fork();
        if (child == 0) {
            int in = open("/dev/null", O_RDONLY);
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
                dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0)
                _exit(127);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        RunResult result;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child)
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = ReadFile(outPath);
        result.err = ReadFile(errPath);
        return result;
    }

    std::string root;
    std::string dir;   // the project, ending in "/"
    std::string home;  // an empty HOME, ending in "/"
};

// The version line that every run of duskmar begins its standard error with.
inline const std::string kVersionLines =
    "\nDUSKMAR  Version 6.18\n--------------------------------------------------------------\n";

}  // namespace EndToEnd

#endif  // DUSKMAR_TESTS_END_TO_END_PROJECT_RUN_H
