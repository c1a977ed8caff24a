// Project files whose numbers claim absurd sizes: an ACE file whose AS, CO,
// RD or BS line claims billions of bases or reads, PHD and POLY files with
// positions and indexes near the int range, traces that claim billions of
// samples or calls. The programs run in one gibibyte of address space: no
// claim may make them reserve memory for what the file does not hold.
// duskmar takes the sizes from the text itself, so the claims of the ACE
// file change nothing; vornel refuses a trace whose counts the file cannot
// hold as invalid.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "end_to_end/project_run.h"
#include "vornel/trace_builder.h"

namespace EndToEnd {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const std::string kExample = std::string(TEST_DATA_DIR) + "/../../examples/project";
const std::string kAce = "edit_dir/amplicon1.fasta.screen.ace.1";

// Holds the address space of this process, and so of the programs it
// starts, to one gibibyte while it lives. The sanitizers' shadow memory
// needs far more than that, so under them the limit is left out and their
// own allocator checks stand in for it.
class AddressSpaceLimit {
public:
    AddressSpaceLimit()
    {
        getrlimit(RLIMIT_AS, &saved);
        if (kSanitized)
            return;
        struct rlimit limited = saved;
        limited.rlim_cur = rlim_t(1) << 30;
        if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < limited.rlim_cur)
            limited.rlim_cur = saved.rlim_max;
        setrlimit(RLIMIT_AS, &limited);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    struct rlimit saved;
};

RunResult Limited(
    const ScratchProject& project, const std::string& program, const std::vector<std::string>& args)
{
    AddressSpaceLimit limit;
    return project.Run(program, args);
}

// The report with the values of the moment and the project's path masked.
std::string StableReport(const std::string& report, const ScratchProject& project)
{
    return ReplaceAll(
        MaskLines(MaskLines(report, "DUSKMAR_THUMBPRINT    "), "TIME                  "),
        project.dir, "@PROJECT@");
}

// One line of a project file replaced; no line: a consensus tag appended
// to the ACE file instead.
struct Claim {
    const char* name;
    std::string file;
    std::string line;
    std::string replacement;
};

void Replace(const ScratchProject& project, const Claim& claim)
{
    std::string text = project.Read(claim.file);
    const std::size_t at = text.find(claim.line + "\n");
    ASSERT_NE(at, std::string::npos) << claim.line;
    text.replace(at, claim.line.size(), claim.replacement);
    project.Write(claim.file, text);
}

const std::vector<std::string> kAnalysis = {"-indel", "-source", "1", "2"};

RunResult Analyse(const ScratchProject& project)
{
    std::vector<std::string> args = {"-dir", project.dir};
    args.insert(args.end(), kAnalysis.begin(), kAnalysis.end());
    return Limited(project, DUSKMAR_BIN, args);
}

TEST(SizeLimits, AceSizeClaimsChangeNothing)
{
    ScratchProject plain;
    plain.CopyTree(kExample);
    const RunResult expected = Analyse(plain);
    ASSERT_EQ(expected.status, 0) << expected.err;

    const std::vector<Claim> claims = {
        {"contigs and reads of the file", kAce, "AS 1 11", "AS 2147483647 2147483647"},
        {"bases and reads of the contig", kAce, "CO Contig1 421 11 8 U",
            "CO Contig1 2147483647 2147483647 2147483647 U"},
        {"bases of a read", kAce, "RD S1-fwd 404 0 0",
            "RD S1-fwd 2147483647 2147483647 2147483647"},
        {"a base segment", kAce, "BS 1 60 S2-fwd", "BS 1 2147483647 S2-fwd"},
    };
    for (const Claim& claim : claims) {
        SCOPED_TRACE(claim.name);
        ScratchProject project;
        project.CopyTree(kExample);
        ASSERT_NO_FATAL_FAILURE(Replace(project, claim));
        const RunResult run = Analyse(project);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(StableReport(run.out, project), StableReport(expected.out, plain));
    }
}

TEST(SizeLimits, FarPositionsAndIndexesNeedNoMemory)
{
    const std::vector<Claim> claims = {
        {"quality clip", kAce, "QA 8 392 1 404", "QA 8 2147483647 1 2147483647"},
        {"trace index range", "phd_dir/S1-fwd.phd.1", "TRACE_ARRAY_MAX_INDEX: 4862",
            "TRACE_ARRAY_MAX_INDEX: 2147483647"},
        {"peak of a call", "phd_dir/S1-fwd.phd.1", "T 8 38", "T 8 2147483647"},
        {"POLY positions", "poly_dir/S1-fwd.poly", "T 38 127383 0 C 40 6453 0 379 689 637 15613",
            "T 2147483647 127383 0 C 2147483647 6453 0 379 689 637 15613"},
        {"consensus tag", kAce, "", ""},
        // Reads placed as far from the consensus as the int range allows,
        // and one placed beyond it, which is skipped.
        {"read far after the consensus", kAce, "AF S1-fwd U 3", "AF S1-fwd U 2147483000"},
        {"read far before the consensus", kAce, "AF S1-fwd U 3", "AF S1-fwd U -2147483000"},
        {"read beyond the int range", kAce, "AF S1-fwd U 3", "AF S1-fwd U 2147483647"},
    };
    for (const Claim& claim : claims) {
        SCOPED_TRACE(claim.name);
        ScratchProject project;
        project.CopyTree(kExample);
        if (claim.line.empty()) {
            // A tag of a type the run takes up, across the whole int range.
            project.Write(".duskmarrc", "columntag polymorphism\nverifiedtag polymorphism\n");
            project.Write(kAce,
                project.Read(kAce) +
                    "\nCT{\nContig1 polymorphism manual 1 2147483647 "
                    "261221:154405\n}\n");
        } else {
            ASSERT_NO_FATAL_FAILURE(Replace(project, claim));
        }
        const RunResult run = Analyse(project);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("END_CONTIG"), std::string::npos) << run.out;
    }
}

using VornelTest::AbifBuilder;
using VornelTest::Bytes;
using VornelTest::Put32;
using VornelTest::TraceData;

TraceData SmallTrace()
{
    return TraceData::Simple(200, "ACGTACGTACGTACGT");
}

Bytes AbifWith(const std::vector<std::string>& names, std::uint32_t count)
{
    AbifBuilder abif(SmallTrace());
    for (const std::string& name : names)
        for (auto& entry : abif.entries)
            if (entry.name == name)
                entry.count = count;
    return abif.Build();
}

Bytes ScfWith(std::size_t at, std::uint32_t value)
{
    Bytes scf = VornelTest::BuildScf(SmallTrace(), 3, 2, "");
    Put32(scf, at, value);
    return scf;
}

TEST(SizeLimits, TracesClaimingBillionsOfSamplesAreInvalid)
{
    {
        // The traces as built, before their counts are changed, are valid.
        ScratchProject project;
        const Bytes abif = AbifBuilder(SmallTrace()).Build();
        const Bytes scf = VornelTest::BuildScf(SmallTrace(), 3, 2, "");
        project.Write("chromat_dir/abif.ab1", std::string(abif.begin(), abif.end()));
        project.Write("chromat_dir/scf.scf", std::string(scf.begin(), scf.end()));
        const RunResult run = Limited(project, VORNEL_BIN, {});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(project.List("phd_dir"), (std::vector<std::string>{"abif.phd.1", "scf.phd.1"}))
            << run.err;
    }
    const struct {
        const char* name;
        Bytes trace;
    } traces[] = {
        {"samples.ab1", AbifWith({"DATA"}, 0x7fffffffu)},
        {"samples_beyond_int.ab1", AbifWith({"DATA"}, 0xffffffffu)},
        {"calls.ab1", AbifWith({"PBAS", "PCON", "PLOC"}, 0x7fffffffu)},
        {"call_method.ab1", AbifWith({"SPAC"}, 0xffffffffu)},
        {"samples.scf", ScfWith(4, 2000000000u)},
        {"calls.scf", ScfWith(12, 2000000000u)},
    };
    for (const auto& trace : traces) {
        SCOPED_TRACE(trace.name);
        ScratchProject project;
        project.Write(std::string("chromat_dir/") + trace.name,
            std::string(trace.trace.begin(), trace.trace.end()));
        const RunResult run = Limited(project, VORNEL_BIN, {});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("ERROR: invalid trace file " + project.Path("chromat_dir/") +
                      trace.name + " - skipping.\n"),
            std::string::npos)
            << run.err;
        EXPECT_TRUE(project.List("phd_dir").empty());
        EXPECT_TRUE(project.List("poly_dir").empty());
    }
}

}  // namespace
}  // namespace EndToEnd
