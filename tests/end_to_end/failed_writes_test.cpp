// duskmar on the example project when a write it cannot do on its own goes
// wrong: the ACE update fails (a read-only edit_dir/, a full disk, a failed
// rename), the report's reader has gone or its device is full, or the run is
// interrupted in the middle of a rewrite. The status and the last lines must
// say what happened, and every project file must be whole: readable by
// Biopython's ACE and PHD parsers, as it was or as a complete run leaves
// it, with no temporary file beside it.
//
// The failures come from a preloaded library (a directory made read-only,
// the N-th write, sync, permission change, rename or link failing or
// interrupted by a signal) and from a file size limit.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "end_to_end/project_run.h"
#include "support/biopython_reader.h"

namespace EndToEnd {
namespace {

const std::string kExample = std::string(TEST_DATA_DIR) + "/../../examples/project";
const std::string kAce = "edit_dir/amplicon1.fasta.screen.ace.1";
// Contigs that the workers of a parallel run analyse side by side.
const std::string kMultiContig = std::string(TEST_DATA_DIR) + "/multi_contig";
const std::vector<std::string> kAnalysis = {"-indel", "-source", "1", "2"};

const std::string kTerminating = "\n\nDUSKMAR is terminating.\n\n";

// The values of the moment made placeholders: the tags' dates, the
// report's time and thumbprint.
std::string Stable(const std::string& text)
{
    return MaskLines(
        MaskLines(WithoutDates(text), "DUSKMAR_THUMBPRINT    "), "TIME                  ");
}

// The rewritten files, with the project's own path, which the report
// names, a placeholder too.
Files StableSnapshot(const ScratchProject& project)
{
    Files files = Snapshot(project);
    for (auto& file : files)
        file.second = ReplaceAll(Stable(file.second), project.dir, "@PROJECT@");
    return files;
}

// The same files with the same content, told file by file.
void ExpectSameFiles(const Files& now, const Files& expected)
{
    for (const auto& file : expected) {
        const auto found = now.find(file.first);
        if (found == now.end())
            ADD_FAILURE() << file.first << " is gone";
        else
            EXPECT_TRUE(found->second == file.second) << file.first << " differs";
    }
    for (const auto& file : now)
        EXPECT_EQ(expected.count(file.first), 1u) << file.first << " was left behind";
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
        text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The run's temporary names in messages: the prefix carries the run's time
// and the suffix is random; "temp@" stands for the first and "@" for a
// suffix that mkstemp filled in ("XXXXXX" stays: the file was never made).
std::string StableTempNames(const std::string& text)
{
    static const std::regex prefix("temp[0-9]{12}");
    static const std::regex suffix("temp@[A-Za-z0-9]{6}");
    std::string masked = std::regex_replace(text, prefix, "temp@");
    std::string result;
    std::sregex_iterator end;
    std::size_t copied = 0;
    for (std::sregex_iterator at(masked.begin(), masked.end(), suffix); at != end; ++at) {
        result += masked.substr(copied, at->position() - copied);
        result += at->str() == "temp@XXXXXX" ? "temp@XXXXXX" : "temp@@";
        copied = at->position() + at->length();
    }
    return result + masked.substr(copied);
}

// Where the run's standard output goes.
enum class Output { kDiscarded, kClosedPipe, kFullDevice };

// How a run is made to fail.
struct Fault {
    Output output = Output::kDiscarded;
    std::map<std::string, std::string> shim;  // the preloaded library's settings
    rlim_t sizeLimit = RLIM_INFINITY;
};

struct Outcome {
    int status = -1;  // exit status, or 128 + the signal number
    std::string err;
};

// The child's side of a run: standard streams, limits, environment.
void StartChild(const ScratchProject& project, const Fault& fault, int outFd, int errFd,
    std::vector<char*>& argv)
{
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || outFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        chdir(project.dir.c_str()) != 0)
        _exit(127);
    // As a shell starts it: a reader that goes away would kill the program.
    signal(SIGPIPE, SIG_DFL);
    if (fault.sizeLimit != RLIM_INFINITY) {
        struct rlimit size = {fault.sizeLimit, fault.sizeLimit};
        if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &size) != 0)
            _exit(127);
    }
    if (!fault.shim.empty()) {
        // The sanitizers' runtime wants to be the first library loaded; the
        // preloaded one comes before it.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options =
            std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
        setenv("LD_PRELOAD", FAULT_SHIM, 1);
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        for (const auto& setting : fault.shim)
            setenv(setting.first.c_str(), setting.second.c_str(), 1);
    }
    unsetenv("DUSKMAR_PATH");
    setenv("HOME", project.home.c_str(), 1);
    setenv("PWD", project.dir.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
}

// duskmar with "-dir" and the project, then args, under the fault.
Outcome Launch(
    const ScratchProject& project, const std::vector<std::string>& args, const Fault& fault = {})
{
    std::vector<std::string> words{DUSKMAR_BIN, "-dir", project.dir};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    const std::string errPath = project.root.Write("stderr", "");
    int outFd = -1;
    if (fault.output == Output::kClosedPipe) {
        // No process keeps the reading end: every write fails at once.
        int ends[2];
        if (pipe(ends) != 0)
            return {};
        close(ends[0]);
        outFd = ends[1];
    } else {
        outFd = open(fault.output == Output::kFullDevice ? "/dev/full" : "/dev/null", O_WRONLY);
    }
    const int errFd = open(errPath.c_str(), O_WRONLY | O_TRUNC);
    const pid_t child = fork();
    if (child == 0)
        StartChild(project, fault, outFd, errFd, argv);
    close(outFd);
    close(errFd);
    Outcome outcome;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child)
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.err = ReadFile(errPath);
    return outcome;
}

// Each ACE and PHD file of the project read by the independent parsers:
// every contig with its reads, every PHD file with its bases.
const char kReadEveryFile[] = R"(import sys
from Bio.Sequencing import Ace, Phd
for path in sys.argv[1:]:
    with open(path) as handle:
        if "/edit_dir/" in path:
            ace = Ace.read(handle)
            assert ace.ncontigs == len(ace.contigs) and ace.contigs[0].reads, path
        else:
            phd = Phd.read(handle)
            assert phd is not None and phd.sites, path
)";

void ExpectReadable(const ScratchProject& project)
{
    if (!Duskmar::Testing::BiopythonReader::Available())
        return;
    std::vector<std::string> paths;
    for (const auto& file : Snapshot(project))
        if (!EndsWith(file.first, "/duskmar.out"))
            paths.push_back(project.Path(file.first));
    Duskmar::Testing::BiopythonReader::Run(kReadEveryFile, paths);
}

class FailedWrites : public ::testing::Test {
protected:
    // A copy of the example project after the given complete runs.
    void Prepare(ScratchProject& project, const std::vector<std::vector<std::string>>& runs = {},
        const std::string& source = kExample)
    {
        project.CopyTree(source);
        for (const auto& args : runs)
            ASSERT_EQ(Launch(project, args).status, 0);
    }

    // The files that a complete run of args leaves in a project prepared
    // by setup, and the number of calls that the library counts in it;
    // sizes: the byte count of each file that the run leaves.
    void Complete(const std::vector<std::vector<std::string>>& setup,
        const std::vector<std::string>& args, Files& before, Files& after, unsigned long& calls,
        std::map<std::string, std::size_t>* sizes = nullptr, const std::string& source = kExample)
    {
        ScratchProject reference;
        ASSERT_NO_FATAL_FAILURE(Prepare(reference, setup, source));
        before = StableSnapshot(reference);
        const std::string countFile = reference.root.Path("calls");
        Fault counting;
        counting.shim = {{"DUSKMAR_FAULT_AT", "0"}, {"DUSKMAR_FAULT_COUNT", countFile}};
        const Outcome run = Launch(reference, args, counting);
        ASSERT_EQ(run.status, 0) << run.err;
        after = StableSnapshot(reference);
        ASSERT_NE(before, after);
        if (sizes)
            for (const auto& file : after)
                (*sizes)[file.first] = reference.Read(file.first).size();
        calls = std::stoul(ReadFile(countFile));
    }

    std::string AcePath(const ScratchProject& project) const { return project.Path(kAce); }
};

// ---------------------------------------------------------------------------
// The ACE update fails after the PHD files got their tags.

struct AceFailure {
    const char* name;
    Output output;
    // The warning's text after "...updating the ACE file: ", with the
    // project's edit_dir/ for "@EDIT@" and the ACE path for "@ACE@".
    std::string warning;
    // The report's failure line before the last one, if any.
    std::string reportLine;
};

TEST_F(FailedWrites, AceUpdateThatFailsEndsTheRunWithStatusOne)
{
    Files before, after;
    unsigned long calls = 0;
    std::map<std::string, std::size_t> sizes;
    ASSERT_NO_FATAL_FAILURE(Complete({}, kAnalysis, before, after, calls, &sizes));
    // A file size limit that every PHD file stays under and the ACE file
    // does not.
    rlim_t largestPhd = 0;
    for (const auto& file : sizes)
        if (file.first != kAce)
            largestPhd = std::max<rlim_t>(largestPhd, file.second);
    ASSERT_LT(largestPhd + 1, sizes.at(kAce));

    const std::string cannotCreate = "Unable to open temp file @EDIT@temp@XXXXXX for writing";
    const std::vector<AceFailure> cases = {
        {"read-only edit_dir", Output::kDiscarded, cannotCreate, ""},
        {"full disk", Output::kDiscarded, "Unable to write temp file @EDIT@temp@@", ""},
        {"failed rename of the new file", Output::kDiscarded,
            "ERROR: cannot rename file @EDIT@temp@@ to @ACE@", ""},
        {"read-only edit_dir and the report on a full device", Output::kFullDevice, cannotCreate,
            "ERROR: cannot write the report to standard output\n"},
    };
    for (const AceFailure& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchProject project;
        ASSERT_NO_FATAL_FAILURE(Prepare(project));
        const std::string editDir = project.Path("edit_dir/");
        Fault fault;
        fault.output = c.output;
        if (c.warning == cannotCreate)
            fault.shim = {{"DUSKMAR_FAULT_READONLY", editDir}};
        else if (c.warning.find("rename") != std::string::npos)
            fault.shim = {{"DUSKMAR_FAULT_AT", std::to_string(calls)}};  // the last: the ACE file's
        else
            fault.sizeLimit = largestPhd + 1;

        const Outcome run = Launch(project, kAnalysis, fault);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string warning =
            ReplaceAll(ReplaceAll(c.warning, "@EDIT@", editDir), "@ACE@", AcePath(project));
        const std::string tail = "Updating the ACE file " + AcePath(project) +
            "\nWarning: An error occurred while updating the ACE file: " + warning + "\n" +
            c.reportLine + "ERROR: the ACE file " + AcePath(project) + " was not updated\n";
        EXPECT_TRUE(EndsWith(StableTempNames(run.err), tail)) << run.err;

        // The PHD files as the complete run leaves them, the ACE file as it
        // was, nothing else.
        Files expected = after;
        expected[kAce] = before.at(kAce);
        ExpectSameFiles(StableSnapshot(project), expected);
        ExpectReadable(project);

        // Once the fault is gone, a run completes the project.
        const Outcome again = Launch(project, kAnalysis);
        EXPECT_EQ(again.status, 0) << again.err;
        ExpectSameFiles(StableSnapshot(project), after);
    }
}

// ---------------------------------------------------------------------------
// The report cannot be written: its reader went away (duskmar ... | head -1)
// or its device is full. The tag updates still finish.

struct OutputFailure {
    const char* name;
    std::vector<std::string> extra;  // after the analysis words
    Output output;
    std::string message;
};

TEST_F(FailedWrites, OutputThatCannotBeWrittenEndsTheRunAfterTheUpdates)
{
    const std::vector<OutputFailure> cases = {
        {"report to a reader that went away", {}, Output::kClosedPipe,
            "ERROR: cannot write the report to standard output\n"},
        {"report to a full device", {}, Output::kFullDevice,
            "ERROR: cannot write the report to standard output\n"},
        // The report goes to a file; the indel tables still go to standard
        // output.
        {"indel tables to a reader that went away", {"-o", "-idat"}, Output::kClosedPipe,
            "ERROR: cannot write to standard output\n"},
        {"indel tables to a full device", {"-o", "-idat"}, Output::kFullDevice,
            "ERROR: cannot write to standard output\n"},
    };
    for (const OutputFailure& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = kAnalysis;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Files before, after;
        unsigned long calls = 0;
        ASSERT_NO_FATAL_FAILURE(Complete({}, args, before, after, calls));

        ScratchProject project;
        ASSERT_NO_FATAL_FAILURE(Prepare(project));
        Fault fault;
        fault.output = c.output;
        const Outcome run = Launch(project, args, fault);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(EndsWith(
            run.err, "Updating the ACE file " + AcePath(project) + "\n" + c.message + kTerminating))
            << run.err;
        ExpectSameFiles(StableSnapshot(project), after);
        ExpectReadable(project);
    }
}

// ---------------------------------------------------------------------------
// SIGINT or SIGTERM in the middle of a rewrite: every call that the library
// counts is a write, sync, permission change, rename or link of a rewrite's
// temporary file (standard output and error are not counted), so each
// signal comes while a temporary file exists.

struct InterruptedRun {
    const char* name;
    std::vector<std::vector<std::string>> setup;
    std::vector<std::string> args;
    bool backups;
    std::string source = kExample;
};

bool IsBackup(const std::string& path)
{
    return EndsWith(path, ".bak");
}

TEST_F(FailedWrites, InterruptedRewriteLeavesNoTemporaryFile)
{
    std::vector<std::string> keep = kAnalysis;
    keep.push_back("-keep");
    const std::vector<InterruptedRun> runs = {
        {"analysis", {}, kAnalysis, false},
        {"analysis keeping backups", {}, keep, true},
        {"tag clearing", {kAnalysis}, {"-clear"}, false},
        // On several cores the workers keep rewrites ready while the
        // signal comes: none of their temporary files may stay.
        {"contigs side by side", {}, kAnalysis, false, kMultiContig},
        {"contigs side by side keeping backups", {}, keep, true, kMultiContig},
    };
    const int signals[] = {SIGINT, SIGTERM};
    for (const InterruptedRun& r : runs) {
        Files before, after;
        unsigned long calls = 0;
        ASSERT_NO_FATAL_FAILURE(Complete(r.setup, r.args, before, after, calls, nullptr, r.source));
        std::size_t turn = 0;
        for (unsigned long at : CallPoints(calls, 8)) {
            const int signal = signals[turn++ % 2];
            SCOPED_TRACE(std::string(r.name) + ", signal " + std::to_string(signal) + " at call " +
                std::to_string(at));
            ScratchProject project;
            ASSERT_NO_FATAL_FAILURE(Prepare(project, r.setup, r.source));
            Fault fault;
            fault.shim = {{"DUSKMAR_FAULT_AT", std::to_string(at)},
                {"DUSKMAR_FAULT_SIGNAL", std::to_string(signal)}};
            const Outcome run = Launch(project, r.args, fault);
            EXPECT_EQ(run.status, signal) << run.err;
            EXPECT_TRUE(EndsWith(run.err, "\nCaught signal " + std::to_string(signal) + "\n"))
                << run.err;

            // Each file is whole, in its old or its new version (a backup:
            // a whole copy of either), and no other file is there.
            const Files now = StableSnapshot(project);
            for (const auto& file : now) {
                SCOPED_TRACE(file.first);
                const std::string of = IsBackup(file.first) && r.backups
                    ? file.first.substr(0, file.first.size() - 4)
                    : file.first;
                const bool old = before.count(of) != 0 && before.at(of) == file.second;
                const bool updated = after.count(of) != 0 && after.at(of) == file.second;
                EXPECT_TRUE(old || updated)
                    << (before.count(of) || after.count(of) ? "a file neither old nor new"
                                                            : "a file left behind");
            }
            for (const auto& file : before)
                EXPECT_EQ(now.count(file.first), 1u) << file.first << " is gone";
            // The generated project has no BQ records, without which the
            // independent ACE reader takes no file.
            if (r.source == kExample)
                ExpectReadable(project);
        }
    }
}

}  // namespace
}  // namespace EndToEnd
