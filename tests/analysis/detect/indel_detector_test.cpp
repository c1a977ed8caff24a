/*
 * Checks how the indel detector cuts a read's search region at tandem repeats, finds the repeat
 * nearest an indel, counts reads, and scans a read for a planted indel. Each test builds its own
 * contig on a generated consensus. Repeats are either filed by hand, which fixes their coordinates
 * exactly, or found by PrepareContig, which must run before a read is scanned or added to the
 * depth. PrepareContig also reports progress on stderr, so the tests capture that stream around
 * it. Intervals and records are in consensus positions counted from 1, while filed repeats use
 * aligned positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_test_reads.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

using IndelTest::TestContig;
using Intervals = std::vector<std::pair<int, int>>;

// A consensus position's aligned position is one below it in these contigs.
void AddRepeat(Contig& contig, int rs, int re, int period)
{
    contig.tandemRepeats.Add(RepeatSite(rs - 1, re - 1, period));
}

TEST(RepeatFreeIntervals, WhichRepeatsSplit)
{
    // The copy number is the repeat's span divided by its period, and the repeat starts at 200,
    // well inside the region 50..350.
    struct Case {
        int copies;
        int period;
        bool splits;
    };
    // For periods 2, 3 and 10 the limit lies between 8 and 9 copies, whatever the length in bases:
    // 9 copies of period 2 (200 to 218) split, 8 copies of period 10 (200 to 280) do not. Period 1
    // is exempt from this limit, so even 3 copies split.
    const Case cases[] = {{8, 2, false}, {9, 2, true}, {12, 2, true}, {8, 3, false}, {9, 3, true},
        {8, 1, true}, {3, 1, true}, {8, 10, false}, {9, 10, true}};
    for (const Case& c : cases) {
        TestContig t(IndelTest::PlainConsensus(400));
        AddRepeat(t.contig, 200, 200 + c.copies * c.period, c.period);
        IndelDetector detector(false, t.options.minRepeatCopies);
        const Intervals got = detector.GetRepeatFreeIntervals(t.contig, 50, 350, false);
        // The base before the repeat closes one interval and the repeat's first base opens the
        // next, so no position is lost or scored twice.
        const Intervals expected =
            c.splits ? Intervals{{50, 199}, {200, 350}} : Intervals{{50, 350}};
        EXPECT_EQ(got, expected) << c.copies << " copies of period " << c.period;
    }
}

TEST(RepeatFreeIntervals, RepeatsAsTheFinderFilesThem)
{
    // The same limit as above, but with start and end as the finder files them, so that the finder
    // and the interval rule must agree on how copies are counted.
    for (int copies : {8, 9}) {
        std::string text = IndelTest::PlainConsensus(400);
        // The G and T on either side stop the AC run from growing by a base of the generated
        // consensus, which would change the length checked below.
        std::string block = "G";
        for (int c = 0; c < copies; ++c)
            block += "AC";
        block += "T";
        text.replace(199, block.size(), block);  // the repeat starts at 201
        TestContig t(text);
        IndelDetector detector(false, t.options.minRepeatCopies);
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        detector.PrepareContig(t.contig);
        capturedErr.Finish();
        ASSERT_EQ(t.contig.tandemRepeats.size(), 1u) << copies;
        const RepeatSite& repeat = t.contig.tandemRepeats.begin()->second;
        EXPECT_EQ(repeat.period, 2);
        // The difference is the full length, so the filed end lies one past the last repeat base:
        // 9 copies from 201 fill 201..218 and end at 219. AddRepeat is called with ends of the
        // same kind.
        EXPECT_EQ(repeat.end - repeat.position, 2 * copies);
        const Intervals got = detector.GetRepeatFreeIntervals(t.contig, 50, 350, false);
        EXPECT_EQ(got, copies == 9 ? (Intervals{{50, 200}, {201, 350}}) : (Intervals{{50, 350}}))
            << copies;
    }
}

TEST(RepeatFreeIntervals, EachIntervalEndsBeforeARepeatInTheReadDirection)
{
    TestContig t(IndelTest::PlainConsensus(400));
    AddRepeat(t.contig, 100, 110, 1);
    AddRepeat(t.contig, 200, 220, 2);
    AddRepeat(t.contig, 340, 360, 1);  // reaches beyond the region: no split
    IndelDetector detector(false, t.options.minRepeatCopies);
    EXPECT_EQ(detector.GetRepeatFreeIntervals(t.contig, 50, 350, false),
        (Intervals{{50, 99}, {100, 199}, {200, 350}}));
    // A complemented read runs from high positions to low, so the cuts move to the repeats' ends.
    // Read downwards, 350..221 stops just before the repeat ending at 220, and 220..111 just
    // before the one ending at 110.
    EXPECT_EQ(detector.GetRepeatFreeIntervals(t.contig, 50, 350, true),
        (Intervals{{50, 110}, {111, 220}, {221, 350}}));
    // A repeat at the very start of a forward region does not split it.
    EXPECT_EQ(detector.GetRepeatFreeIntervals(t.contig, 100, 150, false), (Intervals{{100, 150}}));
}

TEST(NearestRepeat, SideAndDistanceFollowTheReadDirection)
{
    TestContig t(IndelTest::PlainConsensus(400));
    AddRepeat(t.contig, 100, 110, 1);
    AddRepeat(t.contig, 200, 220, 2);
    AddRepeat(t.contig, 380, 390, 1);  // outside the record's range
    IndelDetector detector(false, t.options.minRepeatCopies);
    IndelRecord r;
    r.start = 50;
    r.end = 350;
    r.indelPosn = 160;
    // A forward read measures from repeat ends: 160 - 110 = 50 beats 220 - 160 = 60. The position
    // given is the base before that repeat's start, 100 - 1.
    RepeatHit hit = detector.FindNearestRepeat(t.contig, r);
    EXPECT_EQ(hit.position, 99);  // beside the repeat end nearest 160 (110)
    EXPECT_EQ(hit.distance, 50);
    r.complement = true;
    // A complemented read measures from repeat starts, so the other repeat wins: 200 - 160 = 40
    // against 160 - 100 = 60.
    hit = detector.FindNearestRepeat(t.contig, r);
    EXPECT_EQ(hit.position, 221);  // start 200 is nearest; the base after its end
    EXPECT_EQ(hit.distance, 40);

    // A value no repeat here would give, so that the 40 below proves the distance was written.
    r.msDist = 999;
    detector.SetNearestRepeat(t.contig, r);
    EXPECT_EQ(r.msatPosn, 221);
    EXPECT_EQ(r.dbmsatPosn, 221);
    EXPECT_EQ(r.msDist, 40);

    // The range 300..350 now holds no repeat. The 5 is a marker: SetDebugRepeatPosition may change
    // only dbmsatPosn, while SetNearestRepeat also resets msatPosn to -1.
    r.start = 300;
    r.msatPosn = 5;
    detector.SetDebugRepeatPosition(t.contig, r);
    EXPECT_EQ(r.dbmsatPosn, -1);
    EXPECT_EQ(r.msatPosn, 5);
    detector.SetNearestRepeat(t.contig, r);
    EXPECT_EQ(r.msatPosn, -1);
    EXPECT_EQ(r.msDist, 40);  // kept when no repeat qualifies
}

TEST(CountingReads, CalledBasesOnlyAndPositionsBeyondTheEnd)
{
    TestContig t(IndelTest::PlainConsensus(300));
    t.AddPlainRead("a", 1, 100);
    Sequence& b = t.AddPlainRead("b", 50, 150);
    t.AddPlainRead("c", 98, 300);
    // Read bases are indexed from 1, so index 1 is the read's first base. The N still covers
    // position 50 but no longer counts there, which leaves read a alone.
    b.base1[1] = 'N';  // consensus 50
    IndelDetector detector(false, t.options.minRepeatCopies);
    EXPECT_EQ(detector.CountReadsWithBase(99, t.contig), 3);
    EXPECT_EQ(detector.CountReadsWithBase(50, t.contig), 1);
    EXPECT_EQ(detector.CountReadsWithBase(301, t.contig), 0);
    EXPECT_EQ(detector.CountReadsNear(52, t.contig, 3), 2);  // 49..54
    // The window reaches 3 below the position but only 2 above it. Read a ends at 100, so it
    // counts here through its last base and drops out at 104, where the window is 101..106.
    EXPECT_EQ(detector.CountReadsNear(103, t.contig, 3), 3);  // 100..105
    EXPECT_EQ(detector.CountReadsNear(104, t.contig, 3), 2);
    EXPECT_EQ(detector.CountReadsNear(299, t.contig, 3), 1);  // 296..301, 301 passed over
}

TEST(PrepareContig, RepeatsLengthsAndReadDepth)
{
    std::string text = IndelTest::PlainConsensus(300);
    text.replace(150, 12, "TTTTTTTTTTTT");
    TestContig t(text);
    t.contig.maxIndelLength = 7;
    t.AddPlainRead("a", 1, 100);
    t.AddPlainRead("b", 50, 250);
    IndelDetector detector(true, t.options.minRepeatCopies);
    Testing::CapturedOutput capturedOut(Testing::CapturedOutput::kStdout);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    detector.PrepareContig(t.contig);
    const std::string out = capturedOut.Finish();
    EXPECT_EQ(capturedErr.Finish(),
        "Searching for indel sites with insertion/deletion lengths up to 7/7\n");
    ASSERT_EQ(t.contig.tandemRepeats.size(), 1u);
    const RepeatSite& repeat = t.contig.tandemRepeats.begin()->second;
    // The expected line is built from the repeat as filed, because a T beside the planted run
    // would lengthen it. The check therefore fixes the layout of the output and not the
    // coordinates.
    char line[64];
    std::snprintf(line, sizeof line, "%10d %10d %10d\n", repeat.position, repeat.end, 1);
    EXPECT_EQ(out, line);
    EXPECT_EQ(detector.maxInsertion, 7);
    EXPECT_EQ(detector.maxDeletion, 7);
    // Depth is kept for positions 10..289 only, leaving out 9 at the start and 11 at the end. The
    // size is checked before the lookups below, since indexing a map with a missing key would add
    // an entry.
    EXPECT_EQ(detector.readDepth.size(), 300u - 20u);
    EXPECT_EQ(detector.readDepth.begin()->first, 10);
    EXPECT_EQ(detector.readDepth.rbegin()->first, 289);
    EXPECT_EQ(detector.readDepth[60], 2);
    EXPECT_EQ(detector.readDepth[200], 1);
    EXPECT_EQ(detector.readDepth[280], 0);
}

TEST(PrepareContig, ShortContigGetsNoReadDepth)
{
    // With 20 bases the same margins leave 20 - 20 = 0 positions, so the table stays empty
    // although a read covers the whole contig.
    TestContig t(IndelTest::PlainConsensus(20));
    t.AddPlainRead("a", 1, 20);
    IndelDetector detector(true, t.options.minRepeatCopies);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    detector.PrepareContig(t.contig);
    capturedErr.Finish();
    EXPECT_TRUE(detector.readDepth.empty());
}

TEST(PrepareContig, LoadedReadsAddToTheDepthOfAWindowedAnalysis)
{
    TestContig t(IndelTest::PlainConsensus(300));
    IndelDetector detector(true, t.options.minRepeatCopies);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    // This call only lays out the positions with depth 0; each AddLoadedRead then adds one read's
    // bases to them.
    detector.PrepareContig(t.contig);  // nothing loaded yet
    capturedErr.Finish();
    EXPECT_EQ(detector.readDepth[60], 0);
    detector.AddLoadedRead(t.contig, t.AddPlainRead("a", 1, 100));
    detector.AddLoadedRead(t.contig, t.AddPlainRead("b", 50, 250));
    EXPECT_EQ(detector.readDepth[60], 2);
    EXPECT_EQ(detector.readDepth[100], 2);
    EXPECT_EQ(detector.readDepth[101], 1);
    EXPECT_EQ(detector.readDepth[49], 1);
    EXPECT_EQ(detector.readDepth[260], 0);
    // Looked up with count, because indexing would create the very entry that must not exist.
    EXPECT_EQ(detector.readDepth.count(5), 0u);
    EXPECT_EQ(detector.readDepth.count(290), 0u);
    // Depth built up read by read must equal a fresh count over the loaded reads at every position
    // kept.
    for (const auto& entry : detector.readDepth)
        EXPECT_EQ(entry.second, detector.CountReadsWithBase(entry.first, t.contig)) << entry.first;
}

// A contig of 700 bases with a homopolymer at 401..412 and one forward read
// over 1..650 whose search region is 3..629.
class ReadScan : public ::testing::Test {
protected:
    ReadScan() : t(Consensus()) { }

    static std::string Consensus()
    {
        std::string text = IndelTest::PlainConsensus(700);
        text.replace(400, 12, "AAAAAAAAAAAA");
        return text;
    }

    // Each scan gets a new detector, so no record of an earlier scan can be mistaken for this
    // one's. The result is null when the read left no record.
    const IndelRecord* Scan(Sequence& read, bool writeData = false)
    {
        detector.reset(new IndelDetector(writeData, t.options.minRepeatCopies));
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        Testing::CapturedOutput capturedOut(Testing::CapturedOutput::kStdout);
        detector->PrepareContig(t.contig);
        detector->ScanSequence(t.contig, read, t.contig.consensus);
        capturedOut.Finish();
        capturedErr.Finish();
        const auto found = detector->records.find(String(read.name));
        return found == detector->records.end() ? nullptr : &found->second;
    }

    // Scans the read r1 over 1..last, an indel of length bases planted
    // after base after.
    const IndelRecord* ScanPlanted(int last, int after, int length, bool complemented = false)
    {
        Sequence& read = t.AddPlainRead("r1", 1, last, complemented);
        t.PlantIndel(read, after, length);
        return Scan(read);
    }

    // Taken from the repeat as found, not fixed at 401, because an A beside the planted run makes
    // the repeat longer. Valid only after a scan, since PrepareContig files the repeat.
    int RepeatStart() const
    {
        return t.contig.consensus.GetUnpaddedPosition(
            t.contig.tandemRepeats.begin()->second.position);
    }
    int RepeatEnd() const
    {
        return t.contig.consensus.GetUnpaddedPosition(t.contig.tandemRepeats.begin()->second.end);
    }

    TestContig t;
    // Held by the fixture because the record that Scan returns lives inside it; the next Scan
    // destroys both.
    std::unique_ptr<IndelDetector> detector;
};

TEST_F(ReadScan, FirstIntervalHitIsTakenAsItIs)
{
    const IndelRecord* r = ScanPlanted(650, 300, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->start, 3);
    EXPECT_EQ(r->end, RepeatStart() - 1);
    EXPECT_EQ(r->scanStart, 3);
    EXPECT_EQ(r->scanEnd, RepeatStart() - 1);
    EXPECT_GT(r->llr, -1.5);
    EXPECT_EQ(r->indelLen, 2);
    EXPECT_NEAR(r->indelPosn, 301, 1);
    // The record spans only the interval before the homopolymer, so it holds no repeat: the
    // position is -1 and the distance 0.
    EXPECT_EQ(r->msatPosn, -1);
    EXPECT_EQ(r->msDist, 0);
    EXPECT_FALSE(r->complement);
}

TEST_F(ReadScan, WholeRegionHitFarFromRepeats)
{
    // The indel lies beyond the homopolymer, so the first interval misses it and the whole region
    // 3..629 is scored. The hit is about 521 - 413 = 108 bases past the repeat, far enough to be
    // kept.
    const IndelRecord* r = ScanPlanted(650, 520, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->start, 3);
    EXPECT_EQ(r->end, 629);
    EXPECT_EQ(r->scanEnd, RepeatStart() - 1);  // the first interval's
    EXPECT_GT(r->llr, -1.0);
    EXPECT_NEAR(r->indelPosn, 521, 1);
    EXPECT_EQ(r->msatPosn, RepeatStart() - 1);
    EXPECT_EQ(r->msDist, r->indelPosn - RepeatEnd());
}

TEST_F(ReadScan, WholeRegionHitBesideARepeatIsRejected)
{
    // Here the hit is only about 451 - 413 = 38 bases past the repeat. The record stays, with its
    // distance, but the score of -7.0 and position 0 mark it as no hit; finding a record is
    // therefore not enough to tell that an indel was found.
    const IndelRecord* r = ScanPlanted(650, 450, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_LE(r->msDist, 60);
    EXPECT_EQ(r->llr, -7.0);
    EXPECT_EQ(r->indelPosn, 0);
}

TEST_F(ReadScan, ReadWithoutRepeatsIsScoredOnceAndKeepsItsHit)
{
    // The read ends at 380, before the homopolymer, so region and first interval are the same,
    // 3..359. The distance of 999 tells this case from a first-interval hit, which has 0.
    const IndelRecord* r = ScanPlanted(380, 200, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->start, 3);
    EXPECT_EQ(r->end, 380 - 20 - 1);
    EXPECT_EQ(r->scanStart, 3);
    EXPECT_EQ(r->scanEnd, 359);
    EXPECT_EQ(r->msDist, 999);
    EXPECT_EQ(r->msatPosn, -1);
    EXPECT_GT(r->llr, -1.0);
}

TEST_F(ReadScan, ComplementedRead)
{
    const IndelRecord* r = ScanPlanted(380, 200, 3, true);
    ASSERT_NE(r, nullptr);
    // Own index 3 is contig index 378; the region runs 20 bases short of
    // the read's other end.
    EXPECT_EQ(r->start, 378 - 358);
    EXPECT_EQ(r->end, 378);
    EXPECT_TRUE(r->complement);
    EXPECT_GT(r->llr, -1.0);
    // The position falls on the far side of the planted base in the read's direction: about 199
    // here, where a forward read gives about 201.
    EXPECT_NEAR(r->indelPosn, 199, 1);
}

TEST_F(ReadScan, ShortRegionsLeaveNoRecord)
{
    // A read of 45 bases: region of 45 - 3 - 20 = 22 bases, below 15 + 15.
    Sequence& a = t.AddPlainRead("a", 100, 144);
    EXPECT_EQ(Scan(a), nullptr);
    // Nothing readable at all: no record rather than a region before the read.
    Sequence& b = t.AddPlainRead("b", 100, 120);
    // Read a is still in the contig, but only b is scanned and looked up.
    EXPECT_EQ(Scan(b), nullptr);
}

TEST_F(ReadScan, ReadDepthOnlyWithData)
{
    Sequence& read = t.AddPlainRead("r1", 1, 380);
    t.AddPlainRead("r2", 150, 300);
    t.PlantIndel(read, 200, 3);
    const IndelRecord* r = Scan(read, true);
    ASSERT_NE(r, nullptr);
    // Both r1 and r2 cover the indel near 201. Without data writing the count is not made and
    // stays 0.
    EXPECT_EQ(r->nAlnReads, 2);
    r = Scan(read, false);
    EXPECT_EQ(r->nAlnReads, 0);
}

}  // namespace
}  // namespace Duskmar
