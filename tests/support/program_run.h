#ifndef DUSKMAR_TESTS_SUPPORT_PROGRAM_RUN_H
#define DUSKMAR_TESTS_SUPPORT_PROGRAM_RUN_H

// Runs a built program (or a peer tool found on PATH) as a shell would,
// but without one: in a chosen working directory with PWD naming it, with
// standard input from a text (or /dev/null), and with its exit status and
// both output streams captured. DUSKMAR_PATH is unset unless the caller
// sets it, so that no settings of the machine take part.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace Duskmar {
namespace Testing {

struct RunResult {
    int status = -1;  // exit status, or 128 + the signal number
    std::string out;
    std::string err;
};

struct RunSettings {
    RunSettings(std::string workDir = "", std::string input = "",
        std::map<std::string, std::string> env = {})
        : workDir(std::move(workDir)), input(std::move(input)), env(std::move(env))
    {
    }

    std::string workDir;  // the test's own working directory when empty
    std::string input;  // standard input; /dev/null when empty
    // Variables to set over the inherited environment; an empty value
    // unsets one.
    std::map<std::string, std::string> env;
};

namespace Detail {

inline std::string CurrentDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

inline std::vector<std::string> Environment(
    const std::string& workDir, const std::map<std::string, std::string>& changes)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::size_t eq = kv.find('=');
        if (eq != std::string::npos)
            vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    vars.erase("DUSKMAR_PATH");
    vars["PWD"] = workDir;
    for (const auto& kv : changes) {
        if (kv.second.empty())
            vars.erase(kv.first);
        else
            vars[kv.first] = kv.second;
    }
    std::vector<std::string> text;
    for (const auto& kv : vars)
        text.push_back(kv.first + "=" + kv.second);
    return text;
}

inline std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(&word[0]);
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace Detail

// The path of an executable program on PATH, "" where there is none (for
// tests that need a peer tool and are skipped without it).
inline std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        struct stat status;
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// program is a path, or a name looked up on PATH.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
    const RunSettings& settings = {})
{
    std::string workDir = settings.workDir.empty() ? Detail::CurrentDirectory() : settings.workDir;
    if (workDir.size() > 1 && workDir.back() == '/')
        workDir.pop_back();
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> envText = Detail::Environment(workDir, settings.env);
    std::vector<char*> argv = Detail::Pointers(words);
    std::vector<char*> envp = Detail::Pointers(envText);

    const TempDir io("duskmar-run");
    const std::string inPath =
        settings.input.empty() ? "/dev/null" : io.Write("stdin", settings.input);
    const std::string outPath = io.Write("stdout", "");
    const std::string errPath = io.Write("stderr", "");
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
        const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(workDir.c_str()) != 0)
            _exit(127);
        execvpe(argv[0], argv.data(), envp.data());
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

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_SUPPORT_PROGRAM_RUN_H
