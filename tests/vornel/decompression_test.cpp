// Program tests of vornel's compressed traces: their decompressed copy is
// made outside the working directory, a copy that cannot be written is
// reported as the failed write it is (and fails the run), and a damaged
// archive is still an invalid trace. No run leaves a temporary file.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_project.h"
#include "vornel/program_texts.h"

namespace Vornel {
namespace {

using Duskmar::Testing::ListDir;
using Duskmar::Testing::ReadFile;
using Duskmar::Testing::RunProgram;
using Duskmar::Testing::RunResult;
using Duskmar::Testing::RunSettings;
using Duskmar::Testing::TempProject;

using namespace VornelTest;

// What each look at a working directory that no longer exists prints.
const std::string kNoWorkingDirectory = "Warning: getpwd failed: 2\n";
const std::vector<std::string> kProjectEntries = {"chromat_dir", "phd_dir", "poly_dir"};
const std::vector<std::string> kNothing;

// Lowers this process's file-size limit, and so that of the programs it
// starts, while it lives.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        active = bytes > 0 && getrlimit(RLIMIT_FSIZE, &saved) == 0;
        if (!active)
            return;
        struct rlimit lowered = saved;
        lowered.rlim_cur = std::min(saved.rlim_max, bytes);
        active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        if (active)
            setrlimit(RLIMIT_FSIZE, &saved);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    struct rlimit saved;
    bool active;
};

// A project with one compressed trace, "packed.scf.gz" (13016 bytes once
// decompressed), and one plain one, "plain.scf", both copies of the same
// small trace.
class CompressedTraceRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        Copy("small#v3.scf.gz", "packed.scf.gz");
        Copy("small#v2.scf", "plain.scf");
    }

    void Copy(const std::string& fixture, const std::string& name)
    {
        const std::string bytes = ReadFile(kData + fixture);
        ASSERT_FALSE(bytes.empty()) << fixture;
        project.Write("chromat_dir/" + name, bytes);
    }

    RunResult Vornel(const std::vector<std::string>& args, std::map<std::string, std::string> env)
    {
        return project.Run(VORNEL_BIN, args, "", env);
    }

    std::string Chromat(const std::string& name) const
    {
        return project.Path("chromat_dir/" + name);
    }

    // The trace's PHD and POLY files are whole: those of the fixture,
    // under the trace's name.
    void ExpectConverted(const std::string& name) const
    {
        const std::string phd = std::regex_replace(project.Read("phd_dir/" + name + ".phd.1"),
            std::regex("\nTIME: [^\n]*\n"), "\nTIME: @TIME@\n");
        EXPECT_EQ(
            phd, std::regex_replace(ReadFile(kData + "small.phd.1"), std::regex("small"), name));
        EXPECT_EQ(project.Read("poly_dir/" + name + ".poly"),
            std::regex_replace(ReadFile(kData + "small.poly"), std::regex("small"), name));
    }

    TempProject project;
};

TEST_F(CompressedTraceRun, WorkingDirectoryThatCannotHoldFilesDoesNotMatter)
{
    // The working directory is removed once the program is in it: no file
    // can be made there, whoever runs the program.
    const std::string gone = project.root.MakeDir("gone");
    const std::string tmp = project.root.MakeDir("tmp");
    struct Case {
        const char* what;
        std::string tmpdir;  // "" unsets TMPDIR
    } cases[] = {
        {"beside the outputs", ""},
        {"in TMPDIR", tmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mkdir(gone.c_str(), 0755);
        RunSettings settings(gone, "", {{"TMPDIR", c.tmpdir}, {"HOME", project.home}});
        RunResult run = RunProgram("/bin/sh",
            {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" -overwrite -dir \"$3\"", "sh", gone,
                VORNEL_BIN, project.dir},
            settings);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
            kBanner + kNoWorkingDirectory + kNoWorkingDirectory + "  50% done\n 100% done\n");
        EXPECT_EQ(
            project.List("phd_dir"), (std::vector<std::string>{"packed.phd.1", "plain.phd.1"}));
        EXPECT_EQ(
            project.List("poly_dir"), (std::vector<std::string>{"packed.poly", "plain.poly"}));
        ExpectConverted("packed");
        ExpectConverted("plain");
        EXPECT_EQ(ListDir(tmp), kNothing);
        EXPECT_EQ(project.List(""), kProjectEntries);
    }
}

TEST_F(CompressedTraceRun, DecompressedCopyThatCannotBeWrittenIsAFailedWrite)
{
    const std::string missing = project.root.Path("none/");
    project.Write("list", "packed.scf\nplain.scf\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string tmpdir;  // "" unsets TMPDIR
        rlim_t sizeLimit;  // 0: none
        std::string into;
        const char* reason;
    } cases[] = {
        {"TMPDIR names no directory", {}, missing, 0, missing, "No such file or directory"},
        {"the copy outgrows the file-size limit", {}, "", 8192, project.Path("phd_dir/"),
            "File too large"},
        // Listed without ".gz", the trace is named as it is on disk.
        {"a listed name found compressed", {"-list", project.Path("list")}, missing, 0, missing,
            "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult run;
        {
            ScopedFileSizeLimit limit(c.sizeLimit);
            run = Vornel(c.args, {{"TMPDIR", c.tmpdir}});
        }
        // The pass goes on to the plain trace; the run has failed.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
            kBanner + "  50% done\nERROR: can not write the decompressed trace file " +
                Chromat("packed.scf.gz") + " into " + c.into + ": " + c.reason +
                " - skipping.\n 100% done\n" + kTerminating);
        EXPECT_EQ(project.List("phd_dir"), std::vector<std::string>{"plain.phd.1"});
        EXPECT_EQ(project.List("poly_dir"), std::vector<std::string>{"plain.poly"});
        ExpectConverted("plain");
        EXPECT_EQ(project.List(""),
            (std::vector<std::string>{"chromat_dir", "list", "phd_dir", "poly_dir"}));
        std::remove(project.Path("phd_dir/plain.phd.1").c_str());
        std::remove(project.Path("poly_dir/plain.poly").c_str());
    }
}

TEST_F(CompressedTraceRun, DamagedArchiveIsStillAnInvalidTrace)
{
    const std::string whole = project.Read("chromat_dir/packed.scf.gz");
    project.Write("chromat_dir/packed.scf.gz", whole.substr(0, whole.size() / 2));
    const std::string tmp = project.root.MakeDir("tmp");
    for (const std::string& tmpdir : {std::string(), tmp}) {
        SCOPED_TRACE(tmpdir);
        RunResult run = Vornel({"-overwrite"}, {{"TMPDIR", tmpdir}});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
            kBanner + "  50% done\nERROR: invalid trace file " + Chromat("packed.scf.gz") +
                " - skipping.\n 100% done\n");
        EXPECT_EQ(project.List("phd_dir"), std::vector<std::string>{"plain.phd.1"});
        EXPECT_EQ(project.List("poly_dir"), std::vector<std::string>{"plain.poly"});
        EXPECT_EQ(ListDir(tmp), kNothing);
        EXPECT_EQ(project.List(""), kProjectEntries);
    }
}

}  // namespace
}  // namespace Vornel
