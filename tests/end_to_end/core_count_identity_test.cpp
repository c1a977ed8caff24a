// duskmar on one CPU and on every CPU the test may use: a run that spreads
// its contigs over the cores must write, byte for byte, what the serial run
// writes: both streams, the exit status and every file of the project
// (ACE, PHD and navigation files, the report). Both runs work on a fresh
// copy of the project at the same path, so that only the date and time of
// the run need masking. The child inherits the CPU mask of the thread that
// starts it, so the test narrows its own mask around the serial run.

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/project_run.h"

namespace EndToEnd {
namespace {

const std::string kExample = std::string(TEST_DATA_DIR) + "/../../examples/project";
const std::string kMultiContig = std::string(TEST_DATA_DIR) + "/multi_contig";
const std::string kMultiContigAce = "edit_dir/bench.ace";

// The test thread's CPU mask narrowed to its first CPU for the lifetime of
// the object, and then given back.
class OneCpu {
public:
    OneCpu()
    {
        CPU_ZERO(&saved);
        if (sched_getaffinity(0, sizeof saved, &saved) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        narrowed = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpu()
    {
        if (narrowed)
            sched_setaffinity(0, sizeof saved, &saved);
    }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

    bool narrowed = false;

private:
    cpu_set_t saved;
};

int CpusOfTheTest()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    return sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : 1;
}

// Text edits of a project copy before the run.
using Change = std::function<void(const ScratchProject&)>;

// The line of text that begins with prefix, with its line end; "" when
// there is none.
std::string LineStarting(const std::string& text, const std::string& prefix)
{
    const std::size_t at =
        text.compare(0, prefix.size(), prefix) == 0 ? 0 : text.find("\n" + prefix);
    if (at == std::string::npos)
        return "";
    const std::size_t from = at == 0 ? 0 : at + 1;
    return text.substr(from, text.find('\n', from) + 1 - from);
}

// The base row of a read's PHD file that loses its peak position.
constexpr int kBrokenRow = 3;

// One base row of a read's PHD file without its peak position: the loader
// stops the run with status 1 when it reaches the read.
Change PhdRowWithoutPeak(const std::string& read)
{
    return [read](const ScratchProject& project) {
        const std::string path = "phd_dir/" + read + ".phd.1";
        std::string phd = project.Read(path);
        std::size_t row = phd.find("BEGIN_DNA\n");
        for (int n = 0; n < kBrokenRow && row != std::string::npos; ++n)
            row = phd.find('\n', row) + 1;
        ASSERT_NE(row, std::string::npos);
        const std::size_t end = phd.find('\n', row);
        const std::size_t peak = phd.rfind(' ', end);
        ASSERT_GT(peak, row);
        phd.erase(peak, end - peak);
        project.Write(path, phd);
    };
}

// The ACE record of read (its AF line and its RD, QA and DS lines) copied
// into a second contig, with the counts of that contig and of the file
// raised by one: two contigs then share the read's PHD file.
Change ReadAlsoIn(const std::string& read, const std::string& contig, const std::string& next)
{
    return [=](const ScratchProject& project) {
        std::string ace = project.Read(kMultiContigAce);
        const std::string af = LineStarting(ace, "AF " + read + " ");
        const std::size_t rd = ace.find("\nRD " + read + " ") + 1;
        const std::size_t ds = ace.find("\nDS ", rd);
        ASSERT_FALSE(af.empty());
        ASSERT_NE(ds, std::string::npos);
        const std::string record = ace.substr(rd, ace.find("\n\n", ds) + 2 - rd);

        const std::string header = LineStarting(ace, "AS ");
        std::istringstream asWords(header.substr(3));
        int contigs = 0, reads = 0;
        asWords >> contigs >> reads;
        ace.replace(0, header.size(),
            "AS " + std::to_string(contigs) + " " + std::to_string(reads + 1) + "\n");

        const std::string co = LineStarting(ace, "CO " + contig + " ");
        std::istringstream coWords(co);
        std::string word, name, bases, count, segments, strand;
        coWords >> word >> name >> bases >> count >> segments >> strand;
        const std::size_t coAt = ace.find(co);
        ace.replace(coAt, co.size(),
            "CO " + name + " " + bases + " " + std::to_string(std::stoi(count) + 1) + " " +
                segments + " " + strand + "\n");
        const std::size_t firstAf = ace.find("\nAF ", coAt) + 1;
        const std::size_t afEnd = ace.find("\n\n", firstAf) + 1;
        ace.insert(afEnd, af);
        const std::size_t nextCo = ace.find("\nCO " + next + " ") + 1;
        ASSERT_GT(nextCo, afEnd);
        ace.insert(nextCo, record);
        project.Write(kMultiContigAce, ace);
    };
}

struct IdentityCase {
    const char* name;
    std::string fixture;
    std::vector<std::string> options;
    Change change;
    int status;  // of the serial run, to be sure the case is what it claims
};

void PrintTo(const IdentityCase& c, std::ostream* out)
{
    *out << c.name;
}

// What a run leaves: its streams, its status and every file of the
// project, with the moment of the run masked.
struct Outcome {
    RunResult run;
    Files files;
};

std::string Stable(std::string text)
{
    text = MaskLines(text, "DUSKMAR_THUMBPRINT    ");
    text = MaskLines(text, "TIME                  ");
    text = MaskLines(text, "TITLE: DUSKMAR  ");
    for (const std::string element : {"thumbprint", "time"}) {
        const std::string open = "<" + element + ">", close = "</" + element + ">";
        const std::size_t from = text.find(open);
        const std::size_t to = text.find(close, from);
        if (from != std::string::npos && to != std::string::npos)
            text.replace(from + open.size(), to - from - open.size(), "*");
    }
    return WithoutDates(text);
}

Files EveryFile(const ScratchProject& project)
{
    namespace fs = std::filesystem;
    Files files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(project.dir))
        if (entry.is_regular_file()) {
            const std::string path = entry.path().string();
            files[path.substr(project.dir.size())] = Stable(ReadFile(path));
        }
    return files;
}

// The project directory emptied and filled again from the fixture, so that
// each run starts from the same files at the same path.
void FreshCopy(const ScratchProject& project, const IdentityCase& c)
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(project.dir))
        fs::remove_all(entry.path());
    for (const char* sub : {"edit_dir", "phd_dir", "poly_dir", "chromat_dir"})
        project.MakeDirectory(sub);
    project.CopyTree(c.fixture);
    if (c.change)
        c.change(project);
}

Outcome Analyse(const ScratchProject& project, const IdentityCase& c)
{
    FreshCopy(project, c);
    std::vector<std::string> args = {"-dir", project.dir};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Outcome outcome;
    outcome.run = project.Run(DUSKMAR_BIN, args);
    outcome.run.out = Stable(outcome.run.out);
    outcome.run.err = Stable(outcome.run.err);
    outcome.files = EveryFile(project);
    return outcome;
}

class CoreCountIdentity : public ::testing::TestWithParam<IdentityCase> { };

INSTANTIATE_TEST_SUITE_P(Projects, CoreCountIdentity,
    ::testing::Values(IdentityCase{"ExampleDefault", kExample, {}, nullptr, 0},
        IdentityCase{"ExampleInMemory", kExample, {"-lomem", "OFF"}, nullptr, 0},
        IdentityCase{"ExampleIndel", kExample, {"-indel"}, nullptr, 0},
        IdentityCase{"ExampleXmlToFile", kExample, {"-xml", "-o", "report.xml"}, nullptr, 0},
        IdentityCase{"ExampleNavigation", kExample, {"-nav", "-inav"}, nullptr, 0},
        IdentityCase{"ContigsDefault", kMultiContig, {}, nullptr, 0},
        IdentityCase{"ContigsIndel", kMultiContig, {"-indel"}, nullptr, 0},
        IdentityCase{"ContigsThirdFails", kMultiContig, {}, PhdRowWithoutPeak("0000a02f"), 1},
        IdentityCase{"ContigsThirdFailsInMemory", kMultiContig, {"-lomem", "OFF"},
            PhdRowWithoutPeak("0000a02f"), 1},
        IdentityCase{
            "ContigsSharedRead", kMultiContig, {}, ReadAlsoIn("0000a02f", "a04", "a05"), 0},
        IdentityCase{"ContigsSharedReadIndel", kMultiContig, {"-indel", "-nav", "-inav"},
            ReadAlsoIn("0000a02f", "a04", "a05"), 0},
        // Kept tags make the shared file's last version depend on every
        // rewrite before it: a04 must load the one that a02 made.
        IdentityCase{"ContigsSharedReadKeepingTags", kMultiContig, {"-inhibitcleartags"},
            ReadAlsoIn("0000a04f", "a02", "a03"), 0}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) {
        return std::string(info.param.name);
    });

TEST_P(CoreCountIdentity, OneCpuAndAllCpusWriteTheSame)
{
    const IdentityCase& c = GetParam();
    if (CpusOfTheTest() == 1)
        std::cout << "the test may use one CPU only: both runs take the serial path\n";
    ScratchProject project;

    Outcome serial;
    {
        OneCpu narrowing;
        ASSERT_TRUE(narrowing.narrowed);
        serial = Analyse(project, c);
    }
    ASSERT_EQ(serial.run.status, c.status) << serial.run.err;
    const Outcome spread = Analyse(project, c);

    EXPECT_EQ(spread.run.status, serial.run.status);
    EXPECT_EQ(spread.run.out, serial.run.out);
    EXPECT_EQ(spread.run.err, serial.run.err);
    // File by file, so that a difference names its file.
    for (const auto& file : serial.files)
        EXPECT_EQ(
            spread.files.count(file.first) ? spread.files.at(file.first) : "<missing>", file.second)
            << file.first;
    for (const auto& file : spread.files)
        EXPECT_TRUE(serial.files.count(file.first)) << file.first << " only in the spread run";
}

}  // namespace
}  // namespace EndToEnd
