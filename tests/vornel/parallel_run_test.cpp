// Program tests of vornel on several cores: a run allowed all the
// processors of the machine must give what the run on one processor (which
// converts the traces one by one) gives, byte for byte: both output
// streams, also when they share one file, the exit status and every file
// left in the project. The traces mix good ones, damaged ones, compressed
// ones and traces that share an output name, in more traces than are
// converted at a time.

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/temp_dir.h"
#include "vornel/program_texts.h"
#include "vornel/trace_builder.h"

extern char** environ;

namespace Vornel {
namespace {

using Duskmar::Testing::ReadFile;
using Duskmar::Testing::TempDir;
using Duskmar::Testing::WriteFile;

using namespace VornelTest;

// Small enough for the PHD files and the small traces, too small for the
// POLY files of the real traces and for their decompressed copies.
constexpr rlim_t kSmallFileLimit = 30000;
constexpr int kSmallCopies = 40;
// Where the decompressions that never end wait for their end.
constexpr int kKeptDescriptor = 9;
// How often, and how long at most, a test looks for a run to be held.
constexpr useconds_t kLookInterval = 1000;
constexpr int kLooksForTheHold = 60000;

// How one run of vornel is set up.
struct Launch {
    std::vector<std::string> args;
    std::string input;  // standard input; /dev/null when empty
    bool joinedStreams = false;  // standard error written into the output's file
    bool temporaryBesideOutputs = false;  // TMPDIR unset
    std::string temporaryDir = "tmp";  // TMPDIR, relative to the project
    rlim_t fileLimit = RLIM_INFINITY;
    bool fileLimitSignalIgnored = false;
    std::string pathFirst;  // a directory searched for programs before PATH
    int keptDescriptor = -1;  // handed to vornel as kKeptDescriptor
    std::vector<int> closedDescriptors;  // not handed to vornel
};

// What a run shows: its status, both streams and every file of the
// project, the project's path and the run's time masked.
struct Outcome {
    int status = -1;  // exit status, or 128 + the signal number
    std::string out;
    std::string err;
    std::map<std::string, std::string> files;  // relative path -> bytes, "<dir>"
};

// The paths of files, for a readable first comparison.
std::vector<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

class Project {
public:
    Project() : root("vornel-parallel"), dir(root.MakeDir("project"))
    {
        for (const char* d : {"chromat_dir", "phd_dir", "poly_dir", "home", "tmp"})
            mkdir((dir + d).c_str(), 0755);
        FillChromatDir();
    }

    std::string Path(const std::string& relative) const { return dir + relative; }
    void Put(const std::string& name, const std::string& bytes) const
    {
        WriteFile(dir + "chromat_dir/" + name, bytes);
    }

    Outcome Run(const Launch& launch, bool oneProcessor) const
    {
        return Wait(Spawn(launch, oneProcessor), launch);
    }

    // Starts vornel; Wait collects what it did.
    pid_t Spawn(const Launch& launch, bool oneProcessor) const
    {
        const std::string inPath = launch.input.empty() ? "/dev/null" : root.path + "/stdin";
        if (!launch.input.empty())
            WriteFile(inPath, launch.input);
        WriteFile(OutPath(), "");
        WriteFile(ErrPath(launch), "");

        std::vector<std::string> words{VORNEL_BIN};
        words.insert(words.end(), launch.args.begin(), launch.args.end());
        std::vector<std::string> env = Environment(launch);
        std::vector<char*> argv = Duskmar::Testing::Detail::Pointers(words);
        std::vector<char*> envp = Duskmar::Testing::Detail::Pointers(env);
        cpu_set_t first = FirstProcessor();

        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
            Start(launch, oneProcessor, first, inPath, argv, envp);
        return child;
    }

    Outcome Wait(pid_t child, const Launch& launch) const
    {
        Outcome outcome;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child)
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = Masked(ReadFile(OutPath()));
        outcome.err = launch.joinedStreams ? "" : Masked(ReadFile(ErrPath(launch)));
        outcome.files = Files();
        return outcome;
    }

    std::string OutPath() const { return root.path + "/stdout"; }
    std::string ErrPath(const Launch& launch) const
    {
        return launch.joinedStreams ? OutPath() : root.path + "/stderr";
    }
    void Remove(const std::string& relative) const { std::remove((dir + relative).c_str()); }
    std::vector<std::string> List(const std::string& relative) const
    {
        return Duskmar::Testing::ListDir(dir + relative);
    }

    TempDir root;
    std::string dir;  // ends in "/"

private:
    // Good traces of every kind, traces that are no traces or cannot be
    // used, and two different ones that give the same output name
    // ("small"): which of them the files hold depends on the order.
    void FillChromatDir() const
    {
        for (const char* f :
            {"3100.ab1.gz", "3100.v2.scf", "3100.v3.scf.gz", "3730.ab1.gz", "3730.v3.scf"})
            Put(f, ReadFile(kData + f));
        const std::string small = ReadFile(kData + "small#v2.scf");
        Put("small.scf", small);
        Put("small.ab1", ReadFile(kData + "3730.v3.scf"));
        for (int k = 0; k < kSmallCopies; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "copy%02d.scf", k);
            Put(name, small);
        }
        const std::string packed = ReadFile(kData + "3100.ab1.gz");
        Put("broken.ab1.gz", packed.substr(0, packed.size() / 2));
        Put("cut.scf", ReadFile(kData + "3730.v3.scf").substr(0, 3000));
        Put("text.scf", "not a trace\n");
        Put("empty.ab1", "");
        const Bytes unusable = BuildScf(TraceData::Simple(700, std::string(60, 'A'), 0), 2, 2, "");
        Put("no_quality.scf", std::string(unusable.begin(), unusable.end()));
    }

    std::vector<std::string> Environment(const Launch& launch) const
    {
        std::map<std::string, std::string> changes;
        changes["HOME"] = dir + "home";
        if (!launch.pathFirst.empty()) {
            const char* path = std::getenv("PATH");
            changes["PATH"] = launch.pathFirst + ":" + (path ? path : "");
        }
        // An empty value takes the variable out.
        changes["TMPDIR"] = launch.temporaryBesideOutputs ? "" : dir + launch.temporaryDir;
        return Duskmar::Testing::Detail::Environment(dir.substr(0, dir.size() - 1), changes);
    }

    static cpu_set_t FirstProcessor()
    {
        cpu_set_t mask, first;
        CPU_ZERO(&mask);
        CPU_ZERO(&first);
        sched_getaffinity(0, sizeof mask, &mask);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &mask)) {
                CPU_SET(cpu, &first);
                break;
            }
        return first;
    }

    // In the child: only calls that are safe after a fork.
    [[noreturn]] void Start(const Launch& launch, bool oneProcessor, const cpu_set_t& first,
        const std::string& inPath, std::vector<char*>& argv, std::vector<char*>& envp) const
    {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(OutPath().c_str(), O_WRONLY | O_APPEND);
        const int err = open(ErrPath(launch).c_str(), O_WRONLY | O_APPEND);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        if (launch.keptDescriptor >= 0 && dup2(launch.keptDescriptor, kKeptDescriptor) < 0)
            _exit(127);
        for (int fd : launch.closedDescriptors)
            close(fd);
        signal(SIGTERM, SIG_DFL);
        if (oneProcessor && sched_setaffinity(0, sizeof first, &first) != 0)
            _exit(127);
        if (launch.fileLimitSignalIgnored)
            signal(SIGXFSZ, SIG_IGN);
        if (launch.fileLimit != RLIM_INFINITY) {
            struct rlimit limit;
            if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
            limit.rlim_cur = launch.fileLimit;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    std::string Masked(std::string text) const
    {
        for (std::size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at))
            text.replace(at, dir.size(), "PROJECT/");
        return std::regex_replace(text, std::regex("\nTIME: [^\n]*\n"), "\nTIME: @TIME@\n");
    }

    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            const std::string relative = entry.path().string().substr(dir.size());
            files[relative] = entry.is_directory() ? "<dir>" : Masked(ReadFile(entry.path()));
        }
        return files;
    }
};

// The list that -list reads: names with words after them, an empty line,
// a name twice, a path into the directory, one that is not there and two
// that name no file.
const std::string kList = "3730.ab1.gz extra words\n"
                          "\n"
                          "small.scf\n"
                          "text.scf\n"
                          "copy01.scf\n"
                          "copy01.scf\n"
                          "../chromat_dir/3100.v2.scf\n"
                          "broken.ab1.gz\n"
                          "not_there.ab1\n"
                          "..\n"
                          "chromat_dir/\n"
                          "no_quality.scf\n"
                          "small.ab1\n"
                          "copy02\n";

struct Case {
    const char* name;
    Launch launch;
    // Run in the project before vornel.
    std::function<void(const Project&)> setUp;
    int status;  // the run's, so that each case shows what it is meant to
};

void ListFile(const Project& p)
{
    WriteFile(p.Path("names.txt"), kList);
}

// Half of the traces converted already; of some of those only the POLY
// file is left.
void HalfDone(const Project& p)
{
    Launch first;
    first.args = {"-list", "names.txt"};
    WriteFile(p.Path("names.txt"), "3100.v2.scf\n3730.v3.scf\nsmall.scf\ncopy00.scf\ncopy03.scf\n");
    ASSERT_EQ(p.Run(first, true).status, 0);
    std::remove(p.Path("phd_dir/copy03.phd.1").c_str());
    std::remove(p.Path("names.txt").c_str());
}

// The POLY file of one trace cannot be written: a directory has its name.
void PolyFileTaken(const Project& p)
{
    mkdir(p.Path("poly_dir/3730.poly").c_str(), 0755);
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = [] {
        std::vector<Case> c;
        Launch plain;
        c.push_back({"plain", plain, nullptr, 0});
        Launch joined;
        joined.joinedStreams = true;
        c.push_back({"joined_streams", joined, nullptr, 0});
        Launch overwrite;
        overwrite.args = {"-overwrite"};
        c.push_back({"overwrite_half_done", overwrite, HalfDone, 0});
        c.push_back({"again_half_done", plain, HalfDone, 0});
        Launch nostrip;
        nostrip.args = {"-nostrip"};
        c.push_back({"nostrip", nostrip, nullptr, 0});
        Launch list;
        list.args = {"-list", "names.txt"};
        c.push_back({"list_file", list, ListFile, 0});
        Launch listInput;
        listInput.args = {"-l", "-", "-o", "-s"};
        listInput.input = kList;
        listInput.joinedStreams = true;
        c.push_back({"list_on_standard_input", listInput, nullptr, 0});
        Launch taken;
        taken.args = {"-overwrite"};
        c.push_back({"poly_file_cannot_be_written", taken, PolyFileTaken, 1});
        Launch noTemporary;
        noTemporary.temporaryDir = "absent";
        noTemporary.joinedStreams = true;
        c.push_back({"decompressed_copies_cannot_be_written", noTemporary, nullptr, 1});
        Launch beside;
        beside.temporaryBesideOutputs = true;
        c.push_back({"decompressed_beside_the_outputs", beside, nullptr, 0});
        Launch limited;
        limited.fileLimit = kSmallFileLimit;
        limited.joinedStreams = true;
        c.push_back({"file_size_limit_ends_the_run", limited, nullptr, 128 + SIGXFSZ});
        Launch limitedIgnored = limited;
        limitedIgnored.fileLimitSignalIgnored = true;
        c.push_back({"file_size_limit_fails_writes", limitedIgnored, nullptr, 1});
        return c;
    }();
    return cases;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ParallelRun : public ::testing::TestWithParam<Case> { };

TEST_P(ParallelRun, AllProcessorsGiveWhatOneGives)
{
    const Case& c = GetParam();
    Project serial, parallel;
    if (c.setUp) {
        c.setUp(serial);
        c.setUp(parallel);
    }
    const Outcome one = serial.Run(c.launch, true);
    const Outcome all = parallel.Run(c.launch, false);
    EXPECT_EQ(one.status, c.status) << one.err << one.out;
    EXPECT_EQ(all.status, one.status);
    EXPECT_EQ(all.out, one.out);
    EXPECT_EQ(all.err, one.err);
    EXPECT_EQ(Names(all.files), Names(one.files));
    EXPECT_EQ(all.files, one.files);
    // Guards against a set-up that tests nothing: traces were converted.
    const bool converted = std::any_of(one.files.begin(), one.files.end(),
        [](const auto& file) { return file.first.compare(0, 8, "phd_dir/") == 0; });
    EXPECT_TRUE(converted || c.status == 128 + SIGXFSZ);
}

INSTANTIATE_TEST_SUITE_P(OptionSets, ParallelRun, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The decompressed copies in the project's TMPDIR, by the name vornel
// gives them (a sanitizer's runtime may put files of its own there).
std::vector<std::string> Decompressed(const Project& p)
{
    std::vector<std::string> names = p.List("tmp");
    names.erase(std::remove_if(names.begin(), names.end(),
                    [](const std::string& n) { return n.compare(0, 4, "temp") != 0; }),
        names.end());
    return names;
}

// A run ended by a signal leaves no temporary file, and of the traces
// converted ahead of their turn nothing: what it leaves in the outputs is
// what the run one by one leaves at the same trace. Decompressions that
// never end (a gunzip of the test's own that waits for the test) hold the
// run at the first compressed trace while the workers go on with the
// traces after it.
TEST(ParallelRunEndedBySignal, LeavesNoTemporaryFileAndOnlyTheFinishedTraces)
{
    const TempDir tools("vornel-tools");
    const std::string gunzip = tools.path + "/gunzip";
    WriteFile(gunzip, "#!/bin/sh\nread line <&" + std::to_string(kKeptDescriptor) + "\nexit 1\n");
    ASSERT_EQ(chmod(gunzip.c_str(), 0755), 0);
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    const int processors = CPU_COUNT(&mask);
    const int packed = 2;

    std::map<bool, Outcome> outcomes;
    std::string heldMessages;  // of the run one by one
    for (bool oneProcessor : {true, false}) {
        SCOPED_TRACE(oneProcessor ? "one processor" : "all processors");
        Project p;
        for (const std::string& f : p.List("chromat_dir"))
            p.Remove("chromat_dir/" + f);
        const std::string small = ReadFile(kData + "small#v2.scf");
        for (int k = 0; k < 30; ++k)
            p.Put((k < 10 ? "a" : "c") + std::to_string(k) + ".scf", small);
        for (int k = 0; k < packed; ++k)
            p.Put("b" + std::to_string(k) + ".scf.gz", ReadFile(kData + "small#v3.scf.gz"));
        int hold[2];
        ASSERT_EQ(pipe(hold), 0);
        Launch launch;
        launch.pathFirst = tools.path;
        launch.keptDescriptor = hold[0];
        launch.closedDescriptors = {hold[1]};
        const pid_t child = p.Spawn(launch, oneProcessor);
        close(hold[0]);
        // Held: the turn of the first compressed trace has come (the meter
        // shows it as the run one by one does, which is held there), every
        // worker that can has met a compressed trace, and one that cannot
        // has written a trace after them ahead of its turn.
        const std::size_t blocked = oneProcessor ? 1 : std::min(processors, packed);
        const bool aheadToo = !oneProcessor && processors > packed;
        bool held = false;
        for (int look = 0; look < kLooksForTheHold && !held; ++look) {
            const std::vector<std::string> outputs = p.List("phd_dir");
            const bool ahead = std::any_of(
                outputs.begin(), outputs.end(), [](const std::string& f) { return f[0] == 'c'; });
            const bool turnCame = oneProcessor || ReadFile(p.ErrPath(launch)) == heldMessages;
            held = Decompressed(p).size() >= blocked && (ahead || !aheadToo) && turnCame;
            int status = 0;
            if (!held && waitpid(child, &status, WNOHANG) != 0)
                break;
            usleep(kLookInterval);
        }
        if (!held) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            close(hold[1]);
            FAIL() << "never held as expected: " << ReadFile(p.ErrPath(launch)) << "\nexpected "
                   << heldMessages;
        }
        if (oneProcessor)
            heldMessages = ReadFile(p.ErrPath(launch));
        kill(child, SIGTERM);
        outcomes[oneProcessor] = p.Wait(child, launch);
        close(hold[1]);  // the decompressions end
        EXPECT_EQ(outcomes[oneProcessor].status, 128 + SIGTERM);
        if (!oneProcessor) {
            EXPECT_EQ(Decompressed(p), std::vector<std::string>{});
        }
    }
    // The decompressed copy that the run one by one leaves is no output,
    // and the traces are the same.
    for (auto& outcome : outcomes)
        for (auto it = outcome.second.files.begin(); it != outcome.second.files.end();) {
            const bool output = it->first.compare(0, 3, "tmp") != 0 &&
                it->first.compare(0, 12, "chromat_dir/") != 0;
            it = output ? ++it : outcome.second.files.erase(it);
        }
    EXPECT_EQ(outcomes[false].err, outcomes[true].err);
    EXPECT_EQ(Names(outcomes[false].files), Names(outcomes[true].files));
    EXPECT_EQ(outcomes[false].files, outcomes[true].files);
}

}  // namespace
}  // namespace Vornel
