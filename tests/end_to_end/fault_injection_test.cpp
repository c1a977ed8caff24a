// duskmar interrupted while it rewrites the ACE and PHD files of the
// example project, in two ways that fail at a known point of the run:
// - a file size limit (SIGXFSZ ignored, so that the write returns EFBIG
//   instead of killing the program): the first file that would grow past
//   the limit fails at that byte, so the limits are taken from the sizes of
//   the files that an uninterrupted run writes;
// - a preloaded library that makes the N-th write, sync, permission change,
//   rename or link of the run fail with EIO, N spread over all the calls of
//   an uninterrupted run.
// After each interrupted run every project file must be whole, either as it
// was or as the uninterrupted run left it, no temporary file may be left
// beside them, and a following run without a fault must leave the same
// files as the uninterrupted run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "end_to_end/project_run.h"

namespace EndToEnd {
namespace {

const std::string kExample = std::string(TEST_DATA_DIR) + "/../../examples/project";

std::vector<std::string> Names(const Files& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

struct CutRun {
    int status = -1;  // exit status, or 128 + the signal number
    std::string err;
};

// Where a run is made to fail: at a file size limit, or at the N-th call of
// the preloaded library (0: none, the calls only counted).
struct Fault {
    enum Kind { kFileSize, kFailingCall } kind;
    unsigned long value;

    std::string Describe() const
    {
        return (kind == kFileSize ? "file size limit " : "failing call ") + std::to_string(value);
    }
};

// duskmar run in the project with the fault; countFile: where the library
// leaves the number of calls it counted. Standard output is dropped (it is
// no project file); standard error comes through a pipe, which neither
// fault reaches.
CutRun RunWithFault(const ScratchProject& project, const std::vector<std::string>& args,
    const Fault& fault, const std::string& countFile = "")
{
    std::vector<std::string> words{DUSKMAR_BIN};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    // The sanitizers' runtime wants to be the first library loaded; the
    // preloaded one comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";

    int errPipe[2];
    if (pipe(errPipe) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        close(errPipe[0]);
        int in = open("/dev/null", O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(errPipe[1], 2) < 0 ||
            chdir(project.dir.c_str()) != 0)
            _exit(127);
        if (fault.kind == Fault::kFileSize) {
            struct rlimit size = {fault.value, fault.value};
            if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &size) != 0)
                _exit(127);
        } else {
            setenv("LD_PRELOAD", FAULT_SHIM, 1);
            setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
            setenv("DUSKMAR_FAULT_AT", std::to_string(fault.value).c_str(), 1);
            if (!countFile.empty())
                setenv("DUSKMAR_FAULT_COUNT", countFile.c_str(), 1);
        }
        unsetenv("DUSKMAR_PATH");
        setenv("HOME", project.home.c_str(), 1);
        setenv("PWD", project.dir.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    CutRun result;
    char buffer[4096];
    for (ssize_t got; (got = read(errPipe[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        result.err.append(buffer, static_cast<std::size_t>(got));
    }
    close(errPipe[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// The file limits to try, count of them (three at the least): nothing at
// all, half the smallest new file, and one byte short of new files' sizes
// (the first file of that size or more, in the order of writing, then
// fails at its last byte), spread from the largest size down.
std::vector<rlim_t> Limits(const Files& written, std::size_t count)
{
    std::set<rlim_t> sizes;
    for (const auto& file : written)
        if (!file.second.empty())
            sizes.insert(file.second.size());
    std::vector<rlim_t> thresholds(sizes.begin(), sizes.end());
    std::vector<rlim_t> limits{0};
    if (!thresholds.empty())
        limits.push_back(thresholds.front() / 2);
    const std::size_t spread = count > limits.size() ? count - limits.size() : 1;
    for (std::size_t i = 0; i < spread && !thresholds.empty(); ++i) {
        const std::size_t at =
            spread == 1 ? thresholds.size() - 1 : i * (thresholds.size() - 1) / (spread - 1);
        limits.push_back(thresholds[at] - 1);
    }
    std::sort(limits.begin(), limits.end());
    limits.erase(std::unique(limits.begin(), limits.end()), limits.end());
    return limits;
}

class FaultInjection : public ::testing::Test {
protected:
    // The example project brought to its starting state by the given full
    // runs.
    void Prepare(ScratchProject& project, const std::vector<std::vector<std::string>>& runs)
    {
        project.CopyTree(kExample);
        for (const auto& args : runs) {
            RunResult run = project.Run(DUSKMAR_BIN, WithDir(project, args));
            ASSERT_EQ(run.status, 0) << run.err;
        }
    }

    static std::vector<std::string> WithDir(
        const ScratchProject& project, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-dir", project.dir});
        return args;
    }

    // Interrupts the run args in a project prepared by setup at up to
    // sizePoints file size limits and about callPoints failing calls;
    // backups: the run keeps "<file>.bak" copies.
    void Check(const std::vector<std::vector<std::string>>& setup,
        const std::vector<std::string>& args, bool backups, std::size_t sizePoints,
        unsigned long callPoints)
    {
        ScratchProject start;
        ASSERT_NO_FATAL_FAILURE(Prepare(start, setup));

        // The uninterrupted run, its calls counted.
        ScratchProject reference;
        reference.CopyTree(start.dir);
        const Files before = WithoutDates(Snapshot(reference));
        const std::string countFile = reference.root.Path("calls");
        CutRun run =
            RunWithFault(reference, WithDir(reference, args), {Fault::kFailingCall, 0}, countFile);
        ASSERT_EQ(run.status, 0) << run.err;
        const Files after = WithoutDates(Snapshot(reference));
        ASSERT_NE(before, after) << "the run rewrites nothing";
        const unsigned long calls = std::stoul(ReadFile(countFile));

        Files written;
        for (const auto& file : after)
            if (before.count(file.first) == 0 || before.at(file.first) != file.second)
                written.insert(file);
        std::vector<Fault> faults;
        for (rlim_t limit : Limits(written, sizePoints))
            faults.push_back({Fault::kFileSize, limit});
        for (unsigned long n : CallPoints(calls, callPoints))
            faults.push_back({Fault::kFailingCall, n});

        // The states the interrupted runs left; the untouched project is
        // where the uninterrupted run began.
        std::set<Files> resumed{before};
        for (const Fault& fault : faults) {
            SCOPED_TRACE(fault.Describe());
            ScratchProject project;
            project.CopyTree(start.dir);
            CutRun cut = RunWithFault(project, WithDir(project, args), fault);
            EXPECT_LT(cut.status, 128) << cut.err;
            const Files now = WithoutDates(Snapshot(project));
            ExpectWholeFiles(now, before, after, backups, cut.err);
            // Not a byte can be written, or the very first call fails: the
            // run fails at its first rewrite, and stops there.
            if (fault.value == (fault.kind == Fault::kFileSize ? 0 : 1)) {
                EXPECT_NE(cut.status, 0) << cut.err;
                EXPECT_EQ(now, before) << cut.err;
            }
            // A state met before needs no second run.
            if (!resumed.insert(now).second)
                continue;
            RunResult rerun = project.Run(DUSKMAR_BIN, WithDir(project, args));
            ASSERT_EQ(rerun.status, 0) << rerun.err;
            ExpectSameAsUninterrupted(WithoutDates(Snapshot(project)), after, before, backups);
        }
        // The faults stopped the run at different points: with some files
        // rewritten and others not, or with all but the last.
        EXPECT_GE(resumed.size(), 3u);
    }

    // Each file as before the run or as after it, and no other file.
    static void ExpectWholeFiles(const Files& now, const Files& before, const Files& after,
        bool backups, const std::string& err)
    {
        for (const auto& file : now) {
            SCOPED_TRACE(file.first);
            const bool old = before.count(file.first) != 0 && before.at(file.first) == file.second;
            const bool updated =
                after.count(file.first) != 0 && after.at(file.first) == file.second;
            const bool backup = backups && IsBackup(file.first) &&
                BackedUpVersion(file.first, file.second, before, after);
            EXPECT_TRUE(old || updated || backup)
                << (before.count(file.first) || after.count(file.first)
                           ? "a project file is neither its old nor its new version"
                           : "a file left behind")
                << "\n"
                << err;
        }
        // A rewrite removes no file: the targets are all still there.
        for (const auto& file : before)
            EXPECT_EQ(now.count(file.first), 1u) << file.first << " is gone\n" << err;
    }

    // After the second run: the files of the uninterrupted run. A backup
    // keeps the version that the second run found, which may be the one
    // the interrupted run already wrote.
    static void ExpectSameAsUninterrupted(
        const Files& final, const Files& after, const Files& before, bool backups)
    {
        ASSERT_EQ(Names(final), Names(after));
        for (const auto& file : final) {
            SCOPED_TRACE(file.first);
            if (backups && IsBackup(file.first))
                EXPECT_TRUE(BackedUpVersion(file.first, file.second, before, after));
            else
                EXPECT_EQ(file.second, after.at(file.first));
        }
    }

    static bool IsBackup(const std::string& path)
    {
        return path.size() > 4 && path.compare(path.size() - 4, 4, ".bak") == 0;
    }

    // A backup holds its file whole, in the version before or after the
    // run.
    static bool BackedUpVersion(const std::string& path, const std::string& content,
        const Files& before, const Files& after)
    {
        const std::string target = path.substr(0, path.size() - 4);
        return (before.count(target) != 0 && before.at(target) == content) ||
            (after.count(target) != 0 && after.at(target) == content);
    }
};

const std::vector<std::string> kAnalysis = {"-indel", "-source", "1", "2"};

TEST_F(FaultInjection, AnalysisLeavesEveryFileWholeWhereverAWriteFails)
{
    Check({}, kAnalysis, false, 3, 6);
}

TEST_F(FaultInjection, ClearingLeavesEveryFileWholeWhereverAWriteFails)
{
    Check({kAnalysis}, {"-clear"}, false, 2, 16);
}

TEST_F(FaultInjection, BackupsAreWholeWhereverAWriteFails)
{
    std::vector<std::string> args = kAnalysis;
    args.push_back("-keep");
    Check({}, args, true, 2, 6);
}

}  // namespace
}  // namespace EndToEnd
