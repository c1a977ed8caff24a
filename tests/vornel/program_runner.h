#ifndef DUSKMAR_TESTS_VORNEL_PROGRAM_RUNNER_H
#define DUSKMAR_TESTS_VORNEL_PROGRAM_RUNNER_H

// Runs a built program in a directory of the test's choosing, with its
// standard input from a text and its two output streams captured.

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/vornel/trace_builder.h"

extern char** environ;

namespace VornelTest {

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// env: variables to set (an empty value unsets one). PWD is always the
// working directory, as a shell would set it.
inline RunResult RunProgram(const std::string& program, const std::string& workDir,
                            const std::vector<std::string>& args, const std::string& input = "",
                            const std::map<std::string, std::string>& env = {})
{
    ScratchDir io;
    WriteText(io / "in", input);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());

    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::size_t eq = kv.find('=');
        if (eq != std::string::npos)
            vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    vars["PWD"] = workDir;
    vars.erase("DUSKMAR_PATH");
    for (const auto& kv : env) {
        if (kv.second.empty())
            vars.erase(kv.first);
        else
            vars[kv.first] = kv.second;
    }
    std::vector<std::string> envText;
    for (const auto& kv : vars)
        envText.push_back(kv.first + "=" + kv.second);

    std::vector<char*> argv, envp;
    for (auto& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    for (auto& e : envText)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        int in = open((io / "in").c_str(), O_RDONLY);
        int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(workDir.c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadText(io / "out");
    result.err = ReadText(io / "err");
    return result;
}

}  // namespace VornelTest

#endif  // DUSKMAR_TESTS_VORNEL_PROGRAM_RUNNER_H
