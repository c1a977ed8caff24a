/*
 * Feeds hand-made hit records to the detector's locus analysis and checks what it leaves in the
 * contig: indel sites, navigation entries and one call per read. The fixture swaps the global
 * random hooks for fixed ones and restores them when it ends, so the results do not change from
 * run to run. Tests either use its five-read contig or build a contig and detector of their own,
 * and both go through the static Analyze, which also captures standard error. The last two Loci
 * tests plant indels in the traces instead and call Run, so that the records come from the real
 * read scan.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_logistic.h"
#include "analysis/detect/indel_random_source.h"
#include "analysis/detect/indel_test_reads.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

using IndelTest::TestContig;

// Fixed replacements for the random source's two hooks: nothing is seeded and each draw gives 0.
void NoSeed() { }
int ZeroDraw()
{
    return 0;
}

// Fields not set here keep the defaults of IndelRecord. The 77 is a marker that the tests look for
// again in the site, the navigation entry and the read call.
IndelRecord Hit(int posn, int length, double llr)
{
    IndelRecord r;
    r.indelPosn = posn;
    r.indelLen = length;
    r.llr = llr;
    r.msatPosn = 77;
    return r;
}

// Five reads over consensus 1..380 of a 400-base contig; the tests put the
// hit records straight into the detector.
class Loci : public ::testing::Test {
protected:
    Loci() : t(IndelTest::PlainConsensus(400)), detector(false, t.options.minRepeatCopies)
    {
        // The hooks are global, so they must be in place before a test analyses anything, and the
        // destructor has to put the old ones back for tests outside this fixture.
        IndelRandomSource::seed = &NoSeed;
        IndelRandomSource::draw = &ZeroDraw;
        for (const char* name : {"r1", "r2", "r3", "r4"})
            t.AddPlainRead(name, 1, 380);
        // The only complemented read: its hits are shifted by their length and its read positions
        // count from the other end.
        t.AddPlainRead("r5", 1, 380, true);
        detector.maxInsertion = detector.maxDeletion = 15;
    }
    ~Loci() override { IndelRandomSource::Restore(); }

    // Bypasses the read scan. The key must be the name of a read in the contig, since that is how
    // a hit and its read are matched.
    void Add(const char* name, const IndelRecord& r) { detector.records.emplace(String(name), r); }

    std::string Analyze() { return Analyze(detector, t.contig); }

    // Analyses the loci of another detector and contig; returns what went
    // to standard error.
    static std::string Analyze(IndelDetector& d, Contig& contig)
    {
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        d.AnalyzeLoci(contig);
        return capturedErr.Finish();
    }

    // Works only for a locus at position 200. Both lookups use at(), so a missing locus or call
    // throws and fails the test instead of adding an empty entry.
    const IndelReadCall& Call(const char* name) { return t.contig.indelReadCalls.at(200).at(name); }

    // Must stay declared before detector, whose initializer reads t.options.
    TestContig t;
    IndelDetector detector;
};

TEST_F(Loci, CallsReadsFromTheirOwnHits)
{
    Add("r1", Hit(200, 2, 3.0));
    Add("r2", Hit(200, 2, -0.5));  // x = 0: positive
    Add("r4", Hit(200, 2, -5.0));  // in the locus, but no call of its own
    Add("r5", Hit(205, 5, 1.0));  // complemented: moved to 200
    // Added only to show that the analysis empties the list of repeats.
    t.contig.tandemRepeats.Add(RepeatSite(10, 20, 1));
    const std::string err = Analyze();
    // Compares just the first 24 characters, the length of this line, so later output does not
    // matter.
    EXPECT_EQ(err.substr(0, 24), "Analyzing 1 indel loci.\n");
    EXPECT_TRUE(t.contig.tandemRepeats.empty());
    // The shift, 205 - 5, is written back into the detector's own record, not just into the
    // results.
    EXPECT_EQ(detector.records.find(String("r5"))->second.indelPosn, 200);

    // Locus [200, 200]: four hits among five covering reads.
    const double f = 4 / 5.0001;
    // The 3 is the best llr in the locus, the 9 its square and f the share of covering reads with
    // a hit, r4's weak one included. The sum is about 1.408, which gives a score of 80 percent.
    const double llr = 0.060773 + 0.1379427 * 3 + 1.2477933 * f - 0.0047538 * 9 -
        1.7787847 * f * f - 0.0364597 * 3 * f - std::log(0.3);
    ASSERT_EQ(t.contig.indelSites.size(), 1u);
    const IndelSite& site = t.contig.indelSites[0];
    EXPECT_EQ(site.position, 200);
    EXPECT_EQ(site.alignedPosition, 199);
    EXPECT_EQ(site.indelLength, 2);
    EXPECT_EQ(site.scorePercent, static_cast<int>(100 / (1 + std::exp(-llr))));
    EXPECT_EQ(site.start, 200);
    EXPECT_EQ(site.end, 200);
    EXPECT_EQ(site.msatPosn, 77);
    EXPECT_EQ(site.dbmsatPosn, -1);
    EXPECT_FALSE(site.suppressed);
    EXPECT_NEAR(site.llr, llr, 1e-12);

    ASSERT_EQ(t.contig.indelNavEntries.size(), 1u);
    const IndelNavEntry& nav = t.contig.indelNavEntries[0];
    EXPECT_STREQ(nav.readName.data, "r1");
    EXPECT_EQ(nav.scorePercent, site.scorePercent);
    // Uses the bare llr of the best hit, while the read call below adds 0.5 first; hence 95 here
    // and 97 there for the same hit.
    EXPECT_EQ(nav.readPercent, 95);  // trunc(100 * logistic(3))
    EXPECT_EQ(nav.position, 200);
    EXPECT_EQ(nav.indelLength, 2);
    EXPECT_EQ(nav.msatPosn, 77);

    const IndelReadCall& r1 = Call("r1");
    EXPECT_EQ(r1.state, 'H');
    EXPECT_EQ(r1.position, 200);
    EXPECT_EQ(r1.readPosition, 200);
    EXPECT_EQ(r1.hitPosition, 200);
    EXPECT_EQ(r1.hitLength, 2);
    EXPECT_EQ(r1.percent, 97);  // trunc(100 * logistic(3.5))
    EXPECT_EQ(r1.msatPosn, 77);
    EXPECT_EQ(Call("r2").state, 'H');
    EXPECT_EQ(Call("r2").percent, 50);
    EXPECT_EQ(Call("r5").state, 'H');
    // The read covers 1..380, so consensus 200 is its base 181 counted from its own start.
    EXPECT_EQ(Call("r5").readPosition, 380 + 1 - 200);  // own orientation
    EXPECT_EQ(Call("r5").hitPosition, 200);
    EXPECT_EQ(Call("r5").hitLength, 5);
    // Reads without a positive hit follow their alignment (no extra bases,
    // no discontinuities here: 'L').
    EXPECT_EQ(Call("r4").state, 'L');
    // r4 has a record, but as it is not positive no hit is reported. Its percent still comes from
    // that record's llr.
    EXPECT_EQ(Call("r4").hitPosition, 0);
    EXPECT_EQ(Call("r4").percent, 1);  // trunc(100 * logistic(-4.5))
    EXPECT_EQ(Call("r3").state, 'L');
    EXPECT_EQ(Call("r3").percent, 0);
    EXPECT_EQ(Call("r3").posterior, 0.0);
    EXPECT_TRUE(t.contig.FindSequence(String("r1"))->indelFlag);
    EXPECT_FALSE(t.contig.FindSequence(String("r4"))->indelFlag);
}

TEST_F(Loci, ScoreLimitIsInclusive)
{
    Add("r1", Hit(200, 2, 2.0));
    Analyze();
    ASSERT_EQ(t.contig.indelSites.size(), 1u);
    // The first run only finds out the score. The same input is then analysed again in new
    // contigs, with the limit equal to that score (kept) and one above it (dropped).
    const int percent = t.contig.indelSites[0].scorePercent;
    for (int limit : {percent, percent + 1}) {
        TestContig fresh(IndelTest::PlainConsensus(400));
        for (const char* name : {"r1", "r2", "r3", "r4"})
            fresh.AddPlainRead(name, 1, 380);
        fresh.AddPlainRead("r5", 1, 380, true);
        fresh.contig.indelScoreLimit = static_cast<float>(limit);
        IndelDetector d(false, fresh.options.minRepeatCopies);
        d.records.emplace(String("r1"), Hit(200, 2, 2.0));
        Analyze(d, fresh.contig);
        EXPECT_EQ(fresh.contig.indelSites.size(), limit == percent ? 1u : 0u) << limit;
    }
}

TEST_F(Loci, NoConvincingHitStoresNothing)
{
    // Exactly -1.0 is not enough: a hit has to lie above it to make a locus. Without a locus
    // nothing is printed, yet the repeats are still cleared.
    Add("r1", Hit(200, 2, -1.0));
    Add("r2", Hit(250, 2, -7.0));
    t.contig.tandemRepeats.Add(RepeatSite(10, 20, 1));
    EXPECT_EQ(Analyze(), "");
    EXPECT_TRUE(t.contig.indelSites.empty());
    EXPECT_TRUE(t.contig.indelNavEntries.empty());
    EXPECT_TRUE(t.contig.indelReadCalls.empty());
    EXPECT_TRUE(t.contig.tandemRepeats.empty());
}

TEST_F(Loci, CalledLocusWithoutPositiveReadIsDropped)
{
    // A hit above -1.0 makes a locus; with x = llr + 0.5 below 0 no read
    // becomes positive.
    Add("r1", Hit(200, 2, -0.6));
    Add("r2", Hit(200, 2, -0.7));
    Add("r3", Hit(201, 2, -0.8));
    Add("r4", Hit(201, 2, -0.9));
    // No score falls below a limit of 0, so the lack of a positive read is what drops the locus.
    t.contig.indelScoreLimit = 0.0f;
    Analyze();
    EXPECT_TRUE(t.contig.indelSites.empty());
    EXPECT_TRUE(t.contig.indelReadCalls.empty());
}

TEST_F(Loci, ReadsThatCannotBeEvaluated)
{
    Add("r1", Hit(200, 2, 3.0));
    // An invalid read is not left out of the calls; it gets state 'N' and percent -1.
    t.contig.FindSequence(String("r3"))->valid = false;
    // r4 covers the window but has no base at 200 itself.
    t.contig.FindSequence(String("r4"))->base1[200] = 'N';
    Analyze();
    EXPECT_EQ(Call("r3").state, 'N');
    EXPECT_EQ(Call("r3").percent, -1);
    EXPECT_EQ(Call("r4").state, 'X');
    // Not derived from the locus: far1 in the next test, which starts at 300, gets the same 10.
    EXPECT_EQ(Call("r4").readPosition, 10);
    EXPECT_EQ(Call("r1").state, 'H');
}

TEST_F(Loci, HitsOfReadsOutsideTheWindow)
{
    t.AddPlainRead("far1", 300, 380);
    t.AddPlainRead("far2", 300, 380);
    Add("r1", Hit(200, 2, 3.0));
    Add("far1", Hit(200, 2, 1.0));  // positive: called, but no base at the locus
    Add("far2", Hit(200, 2, -0.9));  // negative: no call at all
    Analyze();
    const auto& calls = t.contig.indelReadCalls.at(200);
    EXPECT_EQ(calls.at("far1").state, 'X');
    EXPECT_EQ(calls.at("far1").readPosition, 10);
    EXPECT_TRUE(t.contig.FindSequence(String("far1"))->indelFlag);
    EXPECT_EQ(calls.count("far2"), 0u);
    // The five reads of the fixture plus far1.
    EXPECT_EQ(calls.size(), 6u);
}

TEST_F(Loci, ExtraBasesDecideWhenTwoReadsShowThem)
{
    // Consensus pads at 201 and 202: reads with bases there have two extra
    // bases, matching an indel of length 2.
    const std::string plain = IndelTest::PlainConsensus(400);
    std::string consensus = plain;
    // Offset 200 counts from zero, so the pads become consensus positions 201 and 202. The reads
    // get bases or pads at the same offset to stay aligned with it.
    consensus.insert(200, "**");
    TestContig g(consensus);
    std::string extra = plain.substr(0, 380);
    extra.insert(200, "AC");
    std::string flat = plain.substr(0, 380);
    flat.insert(200, "**");
    for (const char* name : {"a1", "a2"})
        g.AddRead(name, 0, extra);
    Sequence& f = g.AddRead("f", 0, flat);
    f.base1[201] = 'A';  // makes no difference: only the alignment counts
    g.AddRead("p", 0, flat);
    g.contig.indelScoreLimit = 0.0f;
    IndelDetector d(false, g.options.minRepeatCopies);
    // The hit lies a few bases before the pads, so the locus is keyed by 190 and the extra bases
    // are found in its neighbourhood.
    d.records.emplace(String("p"), Hit(190, 2, 3.0));
    Analyze(d, g.contig);
    const auto& calls = g.contig.indelReadCalls.at(190);
    // p is aligned just like f; its own positive hit decides before the alignment is considered.
    EXPECT_EQ(calls.at("p").state, 'H');
    EXPECT_EQ(calls.at("a1").state, 'L');  // scoreA above 0.2
    EXPECT_EQ(calls.at("a2").state, 'L');
    EXPECT_EQ(calls.at("f").state, 'S');  // scoreA mode: at most 0.2
}

TEST_F(Loci, SamplesPoolTheirReads)
{
    TestContig g(IndelTest::PlainConsensus(400));
    for (const char* name : {"s1a", "s1b", "s2a", "s2b"})
        g.AddPlainRead(name, 1, 380);
    // The first two characters of a read name are its sample, so the four reads form s1 and s2.
    g.contig.sourceIdLength = 2;
    g.contig.sourceIdStart = 0;
    IndelDetector d(false, g.options.minRepeatCopies);
    d.records.emplace(String("s1a"), Hit(200, 3, 2.0));
    Analyze(d, g.contig);
    // Sample s1's best hit has llr 2: 0.28 in the first pass (prior 0.05),
    // then the prior becomes the mean of the two samples' posteriors.
    const double first = 0.05 / 0.95 * std::exp(2.0) / (1 + 0.05 / 0.95 * std::exp(2.0));
    EXPECT_NEAR(first, 0.28, 0.005);
    // Sample s2 has no hit and enters with -7, the llr of a rejected fit.
    const double other = 0.05 / 0.95 * std::exp(-7.0) / (1 + 0.05 / 0.95 * std::exp(-7.0));
    const double prior = (first + other) / 2;
    const double odds = prior / (1 - prior);
    const double second = odds * std::exp(2.0) / (1 + odds * std::exp(2.0));
    // The 'H' calls below rest on this. The mean prior is about 0.14, which lifts s1 from 0.28 to
    // about 0.546; the first pass alone would stay below one half.
    ASSERT_GE(second, 0.5);
    const auto& calls = g.contig.indelReadCalls.at(200);
    for (const char* name : {"s1a", "s1b"}) {
        EXPECT_EQ(calls.at(name).state, 'H') << name;
        EXPECT_NEAR(calls.at(name).posterior, second, 1e-12);
        // s1b has no record of its own and takes over the position and length of s1a's hit.
        EXPECT_EQ(calls.at(name).hitPosition, 200);
        EXPECT_EQ(calls.at(name).hitLength, 3);
    }
    EXPECT_TRUE(g.contig.FindSequence(String("s1b"))->indelFlag);
    // Sample s2: only its chosen read is called.
    EXPECT_EQ(calls.at("s2a").state, 'L');
    EXPECT_EQ(
        calls.at("s2a").percent, Percent(odds * std::exp(-7.0) / (1 + odds * std::exp(-7.0))));
    EXPECT_EQ(calls.at("s2b").state, 'w');
}

TEST(Logistic, CannotOverflow)
{
    EXPECT_EQ(Logistic(0.0), 0.5);
    EXPECT_EQ(Logistic(1e6), 1.0);
    EXPECT_EQ(Logistic(-1e6), 0.0);
    EXPECT_EQ(Logistic(HUGE_VAL), 1.0);
    EXPECT_EQ(Logistic(-HUGE_VAL), 0.0);
    // exp(800) is beyond the range of a double, so the plain form exp(x) / (1 + exp(x)) would
    // divide infinity by infinity and give NaN.
    EXPECT_FALSE(std::isnan(Logistic(800.0)));
    EXPECT_NEAR(Logistic(2.0), std::exp(2.0) / (1 + std::exp(2.0)), 1e-15);
    EXPECT_EQ(Percent(Logistic(1e300)), 100);
    EXPECT_EQ(Percent(Logistic(-1e300)), 0);
}

TEST_F(Loci, HugeLogOddsScoreWithoutOverflow)
{
    // The locus model is quadratic in the best hit: a huge one scores 0%.
    Add("r1", Hit(200, 2, 1e6));
    // The squared term, about -4.75e9, swamps the linear one of about 1.4e5. The score is
    // therefore 0, and only a limit of 0 keeps the site.
    t.contig.indelScoreLimit = 0.0f;
    Analyze();
    ASSERT_EQ(t.contig.indelSites.size(), 1u);
    EXPECT_EQ(t.contig.indelSites[0].scorePercent, 0);
    EXPECT_EQ(t.contig.indelNavEntries[0].readPercent, 100);
    EXPECT_EQ(Call("r1").percent, 100);
    EXPECT_EQ(Call("r1").posterior, 1.0);
}

TEST_F(Loci, PlantedIndelFromScanToReadCalls)
{
    for (const char* name : {"r1", "r3", "r5"})
        t.PlantIndel(*t.contig.FindSequence(String(name)), 200, 3);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    detector.Run(t.contig);
    capturedErr.Finish();
    ASSERT_EQ(t.contig.indelSites.size(), 1u);
    const IndelSite& site = t.contig.indelSites[0];
    EXPECT_NEAR(site.position, 200, 4);  // the best hit's breakpoint
    EXPECT_EQ(site.indelLength, 3);
    ASSERT_EQ(t.contig.indelReadCalls.size(), 1u);
    // The locus may lie up to 4 bases from 200, so the map's only entry is taken instead of using
    // Call, which expects the key 200.
    const auto& calls = t.contig.indelReadCalls.begin()->second;
    ASSERT_EQ(calls.size(), 5u);
    for (const char* name : {"r1", "r3", "r5"}) {
        EXPECT_EQ(calls.at(name).state, 'H') << name;
        EXPECT_EQ(calls.at(name).hitLength, 3) << name;
    }
    for (const char* name : {"r2", "r4"})
        EXPECT_EQ(calls.at(name).state, 'L') << name;
}

TEST_F(Loci, RunScansEveryUsableRead)
{
    t.PlantIndel(*t.contig.FindSequence(String("r1")), 200, 3);
    t.contig.FindSequence(String("r2"))->valid = false;
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    detector.Run(t.contig);
    const std::string err = capturedErr.Finish();
    EXPECT_NE(err.find("Searching for indel sites with insertion/deletion lengths up to 15/15\n"),
        std::string::npos);
    // Five reads less the invalid r2. The scan also records reads without an indel, so the count
    // says nothing about hits.
    EXPECT_EQ(detector.records.size(), 4u);
    EXPECT_EQ(detector.records.count(String("r2")), 0u);
    EXPECT_GT(detector.records.find(String("r1"))->second.llr, -1.0);
}

}  // namespace
}  // namespace Duskmar
