// The indel read scan pinned bit for bit: every field of the best fit, on
// the reads of the real-trace projects and on random reads, as the scan
// that aligned one candidate length at a time in a full matrix recorded
// them. Doubles are compared through their exact hexadecimal form.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_record.h"
#include "analysis/detect/indel_test_reads.h"
#include "analysis/model/ace_file.h"
#include "analysis/model/predicates.h"
#include "analysis/project/run_context.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

// Gives the exact value of a double as text: %a writes the significand in hexadecimal, so nothing
// is rounded and two finite doubles share a text only if they are the same, with 0 and -0 kept
// apart. For example -7 is -1.75 times 4 and prints as -0x1.cp+2.
std::string Hex(double value)
{
    // The longest text for a 64-bit double needs about two dozen characters (sign, 0x1., 13
    // digits, exponent), so snprintf never cuts it short here.
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// The fields one scan decides, in a form that shows every bit.
std::string FitText(const IndelRecord& r)
{
    // The order and the separators are part of every recorded line, so a change here outdates all
    // four lists. A record without a fit reads len 0, sites 0 and at -1, with pIndel at
    // -0x1.5af1d78b58c4p+66, which is -1e20. An llr of -0x1.cp+2, or -7, does not by itself mean
    // that: many lines with a length carry it too.
    return Hex(r.pIndel) + " " + Hex(r.pNonIndel) + " " + Hex(r.pIndelIR) + " " + Hex(r.llr) + " " +
        Hex(r.nsallr) + " len " + std::to_string(r.indelLen) + " down " +
        std::to_string(r.downstreamLen) + " sites " + std::to_string(r.nSites) + " at " +
        std::to_string(r.indelPosn);
}

// Loads the first contig of a project on disk, with its reads, and keeps alive what the scan
// needs. The context points at the options inside the same object, so a RealProject has to stay
// where it was built; moving it would leave that pointer aimed at the old place.
class RealProject {
public:
    explicit RealProject(const std::string& name)
    {
        // TEST_DATA_DIR comes from the build and must expand to a string. The name is the
        // directory below indel, so the part after the # belongs to it as well.
        const std::string root = std::string(TEST_DATA_DIR) + "/indel/" + name + "/";
        // The options are filled in before the AceFile and the reads see them. The recorded
        // numbers belong to these settings, and the limit and the window are handed to each read
        // again below.
        options.qualityLimit = 20;
        options.qualityWindow = 10;
        options.update = false;
        context.options = &options;
        context.aceFilePath = root + "edit_dir/indel.ace.1";
        context.phdDir = String(root + "phd_dir/");
        context.polyDir = String(root + "poly_dir/");
        // The path is passed as a pointer into context.aceFilePath, a member, so it stays valid as
        // long as ace does. The AceFile itself ends with the constructor, while the contig it
        // returned lives on in the member.
        AceFile ace(context.aceFilePath.c_str(), &options, &context, &all);
        // Whatever the loading prints to stderr is captured and dropped, which keeps it out of the
        // test log. The capture spans the index, the contig and all reads.
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        auto index = ace.ReadContigIndex();
        // Only the first contig of the index is scanned. The index must not be empty, because
        // front() of an empty container is undefined.
        contig = ace.ReadContig(index->front());
        // ReadContig delivers the sequences of the contig; this second pass loads each one with
        // the quality settings. It has to finish before a detector looks at the contig.
        for (Sequence* read : *contig)
            read->Read(contig.get(), options.qualityLimit, options.qualityWindow);
        capturedErr.Finish();
    }

    // The order of these members matters at the end of the object's life: they are destroyed from
    // the last to the first, so the contig goes while the options and the context still exist.
    Options options;
    RunContext context;
    StringTrue all;
    std::unique_ptr<Contig> contig;
};

// Every read of a project: the record of the scan as the analysis runs it,
// then fits over three fixed consensus ranges.
std::vector<std::string> RealFits(const std::string& name)
{
    RealProject p(name);
    Contig& contig = *p.contig;
    IndelDetector detector(false, p.options.minRepeatCopies);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    // The contig is prepared once, before the first read is scanned, and the same detector then
    // serves all reads. Its messages are captured like those of the loading.
    detector.PrepareContig(contig);
    capturedErr.Finish();
    std::vector<std::string> fits;
    for (Sequence* read : contig) {
        detector.ScanSequence(contig, *read, contig.consensus);
        // ScanSequence returns nothing that is used here; its outcome is looked up in
        // detector.records under the name of the read. The lookup relies on the scan having stored
        // an entry for that name, since the iterator is dereferenced directly.
        fits.push_back(FitText(detector.records.find(read->name)->second));
        // The ranges are nested, so a read is fitted with much, less and little sequence around
        // the same place. In the recorded lists the sites number one less than the distance
        // between the ends: 579 for 20 to 600, 299 for 100 to 400 and 99 for 150 to 250.
        const int ranges[][2] = {{20, 600}, {100, 400}, {150, 250}};
        for (const auto& range : ranges) {
            // Each range gets a fresh record, so no field can carry over from the range before or
            // from the record the detector keeps for this read.
            IndelRecord record;
            // The three whole numbers after the detector are the longest insertion, the longest
            // deletion and the band, in the order of Shape below. The 0.05 is the same in
            // RandomFits.
            read->ScoreIndel(
                range[0], range[1], contig.consensus, record, detector, 15, 15, 20, 0.05);
            fits.push_back(FitText(record));
        }
    }
    return fits;
}

// The longest insertion and deletion a fit tries, and its band.
struct Shape {
    // The shapes in the tests are written as bare braces and filled by position, so swapping two
    // of these members would compile and silently exchange the limits.
    int maxInsertion, maxDeletion, band;
};
// The count is part of the parameter type of RandomFits. A list with more shapes does not compile,
// but a shorter one does and is filled up with zeros, so the tests must spell out all five.
const int kShapeCount = 5;

// Reads of a random consensus with random qualities, noise peaks, no-calls
// and planted indels of every length, fitted with the shapes in turn.
std::vector<std::string> RandomFits(const Shape (&shapes)[kShapeCount])
{
    // The numbers of mt19937 for a given seed are fixed by the C++ standard. All reads share this
    // one generator, so adding, removing or reordering a draw anywhere in the loop changes every
    // later read and outdates both recorded lists.
    std::mt19937 random(20261231);
    // Gives 0 to n - 1, and n must not be 0. The plain remainder is used because the standard
    // leaves the algorithm of uniform_int_distribution to each library, which could turn the same
    // generator output into other reads.
    auto below = [&](unsigned n) { return static_cast<int>(random() % n); };
    IndelTest::TestContig t(IndelTest::PlainConsensus(700, 11));
    IndelDetector detector(false, t.options.minRepeatCopies);
    std::vector<std::string> fits;
    // Several choices hang on n itself: n % 4 decides on a planted indel, n % 5 picks the shape
    // and n % 7 the short ranges. As 4 and 5 share no factor, the 40 reads meet each pair of the
    // first two exactly twice.
    for (int n = 0; n < 40; ++n) {
        const int first = 1 + below(100);
        // The read covers 81 to 580 consensus positions. With first at most 100, last is at most
        // 100 + 80 + 499 = 679, which stays inside the 700 bases of the consensus.
        const int last = first + 80 + below(500);
        const bool complemented = below(2);
        Sequence& read = t.AddPlainRead(
            "r" + std::to_string(n), first, std::min(last, 700), complemented, 10 + below(50));
        // Positions in a read count from 1, so the loop includes unpaddedLength and leaves index 0
        // alone. The bound is read before an indel is planted.
        for (int k = 1; k <= read.unpaddedLength; ++k) {
            // The qualities run from 0 to 61 and are drawn independently for each base, so low and
            // high ones stand side by side within a read.
            read.quality[static_cast<size_t>(k)] = static_cast<char>(below(62));
            // About one base in 40 loses its call to N, X or a dash. The noise peak hangs on the
            // else, so a position without a call never gets one; the draw for the noise is then
            // not made either.
            if (below(40) == 0)
                read.base1[k] = "NX-"[below(3)];
            else if (below(8) == 0) {
                const char second = "ACGT"[below(4)];
                // A second base equal to the called one is no second peak and is skipped, which
                // drops about one draw in four. With the chances above, roughly 39/40 * 1/8 * 3/4,
                // or 9 in 100 called bases, end up with a noise peak.
                if (second != read.base1[k]) {
                    // The second base is kept in two places and its height in two more. All four
                    // are set together, so the scan finds the same peak whichever of them it
                    // reads.
                    read.loadedSecondBase[static_cast<size_t>(k)] = second;
                    read.base2[k] = second;
                    // Channel gives access to the stored trace value, which takes a height from 50
                    // to 449. The next line reads it back instead of repeating the draw, so
                    // height2 agrees with the trace.
                    IndelTest::Channel(read, second, k) = 50 + below(400);
                    read.height2[k] = IndelTest::Channel(read, second, k);
                }
            }
        }
        // Every fourth read (n = 3, 7, up to 39) gets no indel, which leaves ten reads with
        // nothing but noise and missing calls.
        if (n % 4 != 3) {
            // The draw gives -15 to 15, both signs alike. A length of 0 would plant nothing, so it
            // becomes 4, which makes 4 twice as likely as any other length. Some lengths exceed
            // what the shape of the read allows, so the fit must also cope with an indel it cannot
            // try.
            int length = below(31) - 15;
            if (length == 0)
                length = 4;
            t.PlantIndel(read, first + 30 + below(200), length, 0.2 + 0.1 * below(8));
        }
        // The shape takes no draw from the generator, so both random tests fit exactly the same 40
        // reads and differ only in the limits of the fit.
        const Shape& s = shapes[n % kShapeCount];
        // The range begins up to 29 positions into the read, which is inside even the shortest
        // one.
        const int start = first + below(30);
        // Reads 6, 13, 20, 27 and 34 get a range of only 12 positions, where there may be too
        // little sequence for any fit; the recorded lines show at most 11 sites there. The other
        // ranges span 40 to 439 positions and may end beyond the last base of a short read.
        const int end = n % 7 == 6 ? start + 12 : start + 40 + below(400);
        IndelRecord record;
        read.ScoreIndel(start, end, t.contig.consensus, record, detector, s.maxInsertion,
            s.maxDeletion, s.band, 0.05);
        fits.push_back(FitText(record));
    }
    return fits;
}

// Compares line by line and names the index of each one that differs. EXPECT_EQ lets the loop go
// on, so one run shows every changed fit and tells a single odd read from a general shift.
void ExpectFits(const std::vector<std::string>& actual, const std::vector<std::string>& recorded)
{
    // ASSERT_EQ leaves this function when the counts differ, so the loop never indexes past the
    // end of a shorter recorded list. It needs a function returning void.
    ASSERT_EQ(actual.size(), recorded.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], recorded[i]) << "fit " << i;
}

// The eight reads give 32 lines. Reads 2 to 5, counted from 0, fit length 3 at 157 or 160 in the
// two wider ranges. In the narrow one reads 3 and 5 turn to length 14 at 161, so the pins also
// hold the choice between close candidates.
TEST(IndelScanPins, RealReadsWithTheDeletion)
{
    // The first line of each group of four comes from ScanSequence and shows no fit in this
    // project, although the fixed ranges of the same read do find one. Only pNonIndel differs
    // among those first lines.
    const std::vector<std::string> recorded = {
        "-0x1.5af1d78b58c4p+66 -0x1.618b31fe7fcebp+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.dc8f61e047aa4p+8 -0x1.e446f0a79d6cp+8 -0x1.e46e26fa6fd49p+3 -0x1.cp+2 -0x1.cp+2 len "
        "13 down 10 sites 579 at 590",
        "-0x1.7c87e9a2b9fdp+7 -0x1.76c18a14c158p+7 -0x1.8bdb7d30ed519p+1 -0x1.cp+2 -0x1.cp+2 len 2 "
        "down 2 sites 299 at 398",
        "-0x1.d1b0081cd3447p+5 -0x1.bac00390ae38cp+5 -0x1.8e9b9e1dcce36p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 3 sites 99 at 247",
        "-0x1.5af1d78b58c4p+66 -0x1.5e65bb39fd523p+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.b152b67997c9cp+8 -0x1.c0057220aed0fp+8 -0x1.a9596080835aap+4 -0x1.0b1e5ad4de78p+1 "
        "0x1.2f1b6356f1174p+2 len 1 down 14 sites 579 at 34",
        "-0x1.10b5c7a46273bp+7 -0x1.1071e7b80a9dcp+7 -0x1.d95e4c83a65c1p+1 -0x1.cp+2 -0x1.cp+2 len "
        "7 down 2 sites 299 at 102",
        "-0x1.abbe0a3a8906dp+5 -0x1.977e9284d2627p+5 -0x1.bea124daeae68p+2 -0x1.cp+2 -0x1.cp+2 len "
        "11 down 7 sites 99 at 157",
        "-0x1.5af1d78b58c4p+66 -0x1.bd033d43c2ceap+10 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 "
        "sites 0 at -1",
        "-0x1.965721f27046bp+9 -0x1.7df84d4ed2cc9p+10 -0x1.38afe64d7e89fp+9 0x1.86e745d90acp+2 "
        "0x1.2ea6067b4edadp+2 len 3 down 440 sites 579 at 160",
        "-0x1.3abf984b9848fp+8 -0x1.77e888e368f18p+9 -0x1.0b750aa0497b3p+8 0x1.6baa786aa0dp+2 "
        "0x1.2e90bac295daap+2 len 3 down 240 sites 299 at 160",
        "-0x1.9803eab7f3e86p+6 -0x1.f5b74bdac9e59p+7 -0x1.5a63e31dcbb39p+6 0x1.e38cc19e6fcp+1 "
        "0x1.2e621bc17abcep+2 len 3 down 84 sites 99 at 166",
        "-0x1.5af1d78b58c4p+66 -0x1.c2fee61649f14p+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.c593ba4c67a78p+8 -0x1.42af0a4d60dd8p+9 -0x1.a61488ac8285p+7 0x1.ae30a678eeap+1 "
        "0x1.2fb22ea3774aep+2 len 3 down 137 sites 579 at 157",
        "-0x1.2581b6bac8091p+7 -0x1.12473de898db4p+8 -0x1.d6e537a5355f2p+5 0x1.e3f43ce57258p+1 "
        "0x1.3072e67b08f36p+2 len 3 down 60 sites 299 at 160",
        "-0x1.c19ae3a2e22a3p+5 -0x1.1ef5c3448dce9p+6 -0x1.1008f53aca254p+4 -0x1.3c7492eaeb28p+0 "
        "0x1.2ff1d2d6c12dbp+2 len 14 down 11 sites 99 at 161",
        "-0x1.5af1d78b58c4p+66 -0x1.9aa8a9c19a6acp+10 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 "
        "sites 0 at -1",
        "-0x1.4b7af44395006p+9 -0x1.616274864f3a8p+10 -0x1.15315f6b2b478p+9 0x1.f38449935dp+1 "
        "0x1.2f1d5e9b29172p+2 len 3 down 443 sites 579 at 157",
        "-0x1.1c1b11fab0cfcp+8 -0x1.6a15944fadbe2p+9 -0x1.fc7b37177d533p+7 0x1.a6183f1f9c2p+1 "
        "0x1.2fb9408cf486ep+2 len 3 down 243 sites 299 at 157",
        "-0x1.97eb69027ca2bp+6 -0x1.f6712aec3cd4ap+7 -0x1.3c4c8eecf1f6fp+6 0x1.eef5cf6dc53p+0 "
        "0x1.2dd0fbf1be00ep+2 len 3 down 84 sites 99 at 166",
        "-0x1.5af1d78b58c4p+66 -0x1.af260aea3ed07p+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.ba04f05e726afp+8 -0x1.39b6fdedd709bp+9 -0x1.b34ac20cf6631p+7 0x1.c9603c58bbp-1 "
        "0x1.2ff2ba1a1e9ep+2 len 3 down 137 sites 579 at 157",
        "-0x1.263b95cc3af82p+7 -0x1.0f41ced769082p+8 -0x1.d6e537a5355f2p+5 0x1.44572f9aff1p+1 "
        "0x1.308ad1cf56ef6p+2 len 3 down 60 sites 299 at 160",
        "-0x1.a4a80ae03dd55p+5 -0x1.107c56e33ba42p+6 -0x1.1008f53aca254p+4 -0x1.4f850a23f658p+1 "
        "0x1.3048f2691ef02p+2 len 14 down 11 sites 99 at 161",
        "-0x1.5af1d78b58c4p+66 -0x1.9a33a3875926fp+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.125cc7bde5a78p+9 -0x1.21d62ebf302e4p+9 -0x1.1dd3610180eaep+6 -0x1.c689f69ee09p+1 "
        "0x1.2e9ad9f5fcf64p+2 len 1 down 44 sites 579 at 556",
        "-0x1.9f504c4e80c05p+7 -0x1.9989ecc0881b5p+7 -0x1.8bdb7d30ed519p+1 -0x1.cp+2 -0x1.cp+2 len "
        "2 down 2 sites 299 at 398",
        "-0x1.ecc2fcec1d9a4p+5 -0x1.d5d2f85ff88e9p+5 -0x1.8e9b9e1dcce36p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 3 sites 99 at 247",
        "-0x1.5af1d78b58c4p+66 -0x1.4747d7dda2081p+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.8b9f9cc00b1e7p+8 -0x1.98bc497a9d59fp+8 -0x1.cfdfc5241e85fp+4 -0x1.051a17395974p+1 "
        "0x1.2f581b3572cbep+2 len 12 down 14 sites 579 at 34",
        "-0x1.ca2e19a3265c3p+6 -0x1.c9a659ca76b04p+6 -0x1.d95e4c83a65c1p+1 -0x1.cp+2 -0x1.cp+2 len "
        "7 down 2 sites 299 at 102",
        "-0x1.1f3e2a35d110fp+5 -0x1.0afeb2801a6c9p+5 -0x1.bea124daeae68p+2 -0x1.cp+2 -0x1.cp+2 len "
        "11 down 7 sites 99 at 157",
    };
    ExpectFits(RealFits("het_deletion#3100"), recorded);
}

// The counterpart of four reads and 16 lines. The fixed ranges still report a best length here,
// such as 1, 2 or 11, but every llr is negative, the highest about -3.76. A length in a record is
// therefore the best candidate, not a finding.
TEST(IndelScanPins, RealReadsWithoutIndel)
{
    const std::vector<std::string> recorded = {
        "-0x1.5af1d78b58c4p+66 -0x1.ab60b139c950dp+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.2435a0892643p+9 -0x1.39bfefff00fe8p+9 -0x1.4e7f1360fcff7p+6 -0x1.027053418174p+2 "
        "0x1.2e7f2c5681759p+2 len 1 down 43 sites 579 at 557",
        "-0x1.a77c19984b0f1p+7 -0x1.a1b5ba0a526a1p+7 -0x1.8bdb7d30ed519p+1 -0x1.cp+2 -0x1.cp+2 len "
        "2 down 2 sites 299 at 398",
        "-0x1.cfd024297945p+5 -0x1.b8e01f9d54395p+5 -0x1.8e9b9e1dcce36p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 3 sites 99 at 247",
        "-0x1.5af1d78b58c4p+66 -0x1.3043003686a6ep+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.6b5d4beed307bp+8 -0x1.74dcc56d5cfe9p+8 -0x1.10d2a37d582cfp+5 -0x1.e1d21d9d3b6p+1 "
        "0x1.2f9531d02dc77p+2 len 1 down 18 sites 579 at 38",
        "-0x1.09372b5f1cef2p+7 -0x1.08f34b72c5193p+7 -0x1.d95e4c83a65c1p+1 -0x1.cp+2 -0x1.cp+2 len "
        "7 down 2 sites 299 at 102",
        "-0x1.73802d2a78178p+5 -0x1.5f40b574c1732p+5 -0x1.bea124daeae68p+2 -0x1.cp+2 -0x1.cp+2 len "
        "11 down 7 sites 99 at 157",
        "-0x1.5af1d78b58c4p+66 -0x1.13d924febd0b9p+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.a1afe54e323fdp+8 -0x1.a36745dbac672p+8 -0x1.61d1aba7d91c6p+2 -0x1.cp+2 -0x1.cp+2 len "
        "1 down 3 sites 579 at 597",
        "-0x1.6e0e610fd8e45p+7 -0x1.68480181e03f5p+7 -0x1.8bdb7d30ed519p+1 -0x1.cp+2 -0x1.cp+2 len "
        "2 down 2 sites 299 at 398",
        "-0x1.cfd0242979456p+5 -0x1.b8e01f9d5439bp+5 -0x1.8e9b9e1dcce36p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 3 sites 99 at 247",
        "-0x1.5af1d78b58c4p+66 -0x1.9b8a0560920f2p+9 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.073ada91336f1p+9 -0x1.1220a038194ecp+9 -0x1.f2edb9468aafp+5 -0x1.e3565c647d98p+1 "
        "0x1.2eb22f61965ap+2 len 1 down 31 sites 579 at 51",
        "-0x1.422582186729p+7 -0x1.41e1a22c0f531p+7 -0x1.d95e4c83a65c1p+1 -0x1.cp+2 -0x1.cp+2 len "
        "7 down 2 sites 299 at 102",
        "-0x1.c85f7d446bdedp+5 -0x1.b420058eb53a7p+5 -0x1.bea124daeae68p+2 -0x1.cp+2 -0x1.cp+2 len "
        "11 down 7 sites 99 at 157",
    };
    ExpectFits(RealFits("no_indel#3100"), recorded);
}

TEST(IndelScanPins, RandomReads)
{
    const std::vector<std::string> recorded = {
        "-0x1.2594c72179496p+6 -0x1.18addfabcca1fp+7 -0x1.7184b86ae4495p+5 -0x1.cp+2 "
        "0x1.3f2c17b24fc52p+2 len 4 down 36 sites 51 at 103",
        "-0x1.36228020bf31p+4 -0x1.d14d919e22955p+4 -0x1.14ebccb5c339ap+4 -0x1.cp+2 -0x1.cp+2 len "
        "6 down 10 sites 25 at 75",
        "-0x1.5cd170bf7ce78p+7 -0x1.8816500d5e8d3p+7 -0x1.22da81fe698c6p+7 -0x1.3fbcd3dc3fep+2 "
        "0x1.2ec3ff5989c33p+2 len 3 down 63 sites 136 at 146",
        "-0x1.eb949fb44cf5ap+6 -0x1.eb7a28423e688p+6 -0x1.fce1aea35624cp+1 -0x1.cp+2 -0x1.cp+2 len "
        "1 down 3 sites 235 at 306",
        "-0x1.84a9dcfee6992p+5 -0x1.562ecc73e1793p+5 -0x1.7f7427b73e391p+2 -0x1.cp+2 -0x1.cp+2 len "
        "1 down 2 sites 97 at 128",
        "-0x1.9cd0dc6961e88p+8 -0x1.b694cf6604409p+9 -0x1.733b54397d1e6p+8 0x1.4b3fb8fe16cp+2 "
        "0x1.2ee4a1a7ad5b7p+2 len 1 down 227 sites 322 at 116",
        "-0x1.5af1d78b58c4p+66 -0x1.28bc40654add7p+5 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.54839b74652cep+7 -0x1.4f5b61cbccf2ep+7 -0x1.3fd2c102942fp-3 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 2 sites 376 at 18",
        "-0x1.b2a72affbb859p+8 -0x1.b361aaa63157ep+9 -0x1.9156bccb2a845p+8 0x1.9bbe42072ccp+2 "
        "0x1.2e70a5a246821p+2 len 4 down 301 sites 385 at 145",
        "-0x1.1de039636f14ep+7 -0x1.5b6c69113b91bp+7 -0x1.6c2a429d4ab29p+6 -0x1.beee900d888p+1 "
        "0x1.30e5690409f18p+2 len 3 down 39 sites 104 at 113",
        "-0x1.5af1d78b58c4p+66 -0x1.33d9c27e95315p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.5af1d78b58c4p+66 0x0p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites 0 at -1",
        "-0x1.322f4a54012dfp+2 -0x1.de3a449f6c415p+0 -0x1.97366330910b4p+1 -0x1.cp+2 -0x1.cp+2 len "
        "3 down 2 sites 12 at 120",
        "-0x1.5af1d78b58c4p+66 -0x1.463c56c863b19p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.1294771ed292fp+8 -0x1.29065fd1f7af1p+8 -0x1.00d80cf7a4909p+7 -0x1.dd4ad5b9bffp+1 "
        "0x1.389592996e91bp+2 len 1 down 55 sites 161 at 161",
        "-0x1.4f53b6a008ee3p+5 -0x1.382d09fc02446p+5 -0x1.a518dc370d264p+1 -0x1.cp+2 -0x1.cp+2 len "
        "3 down 5 sites 78 at 129",
        "-0x1.52fc5140b291dp+7 -0x1.02b65c952c4c8p+8 -0x1.e88ee8664bc2ap+6 0x1.f6b2d0d1c2p-2 "
        "0x1.2eeb3ebaf082bp+2 len 9 down 70 sites 151 at 151",
        "-0x1.21d4eeba846d6p+8 -0x1.d9fe5738cbf9cp+8 -0x1.67ef9b6747511p+7 0x1.de08d292f6cp+1 "
        "0x1.2f5b58ee68098p+2 len 4 down 124 sites 326 at 220",
        "-0x1.7b6d606e9950ep+8 -0x1.23dbe4613e08ap+9 -0x1.59884eb02aebbp+8 0x1.46fc805f058p+1 "
        "0x1.2e9129cd7b743p+2 len 10 down 194 sites 262 at 127",
        "-0x1.5af1d78b58c4p+66 0x0p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites 0 at -1",
        "-0x1.5af1d78b58c4p+66 -0x1.ed0cd6a817e1ap+3 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.7b9c112b17011p+8 -0x1.8093f73f671ep+9 -0x1.40fab78ec378dp+8 0x1.0a1c6bc56ep+1 "
        "0x1.2e5a07ffb33dcp+2 len 2 down 192 sites 362 at 281",
        "-0x1.2d12483343c94p+5 -0x1.15dc6a4949f61p+5 -0x1.896caff3b83cep+1 -0x1.cp+2 -0x1.cp+2 len "
        "3 down 2 sites 79 at 198",
        "-0x1.7dc6462475d02p+5 -0x1.836507c195614p+5 -0x1.b83bf10f0b7f8p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 2 sites 114 at 166",
        "-0x1.57197b88e816fp+7 -0x1.31978e50903b5p+8 -0x1.140082c94e389p+7 0x1.99ff7b6fe9cp-1 "
        "0x1.2f323a2b35504p+2 len 2 down 75 sites 132 at 127",
        "-0x1.8baf526882a05p+4 -0x1.6079718b5d969p+4 -0x1.1ac4cfa8495fdp+0 -0x1.cp+2 -0x1.cp+2 len "
        "3 down 2 sites 47 at 64",
        "-0x1.5af1d78b58c4p+66 0x0p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites 0 at -1",
        "-0x1.b2d803cd141a5p+2 -0x1.4022424a276b8p+2 -0x1.215a441934847p-2 -0x1.cp+2 -0x1.cp+2 len "
        "3 down 2 sites 11 at 98",
        "-0x1.eb192bd06862ap+6 -0x1.50a8262e67f23p+7 -0x1.58db902eb6cccp+5 0x1.e2e342d4422p-1 "
        "0x1.2ef896522be45p+2 len 12 down 33 sites 172 at 54",
        "-0x1.637687abc34dp+8 -0x1.977ad3fef035bp+8 -0x1.5ad49fa47057ap+7 -0x1.854802da234p+0 "
        "0x1.31d67f2515053p+2 len 2 down 82 sites 324 at 286",
        "-0x1.841521257e41ep+6 -0x1.01707b139c94fp+7 -0x1.f90356abdc987p+5 -0x1.cp+2 "
        "0x1.51e8cde0fac61p+2 len 12 down 29 sites 46 at 124",
        "-0x1.b70c7fc4aa8e4p+5 -0x1.9fe93235dd31ap+5 -0x1.871639c55db68p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 2 sites 130 at 84",
        "-0x1.f4a62bebcc8e1p+6 -0x1.84b5523b3636fp+7 -0x1.3faf6b2faf3bep+6 0x1.feb2bc7fdap-4 "
        "0x1.2f2ecc49fc3d5p+2 len 3 down 76 sites 192 at 170",
        "-0x1.6f1fc12a81282p+8 -0x1.0137b6f41d73bp+9 -0x1.1130acb57f1dap+8 0x1.8b808416cbp-2 "
        "0x1.2eb0d5a43f324p+2 len 11 down 140 sites 345 at 219",
        "-0x1.eb3e737341c73p+4 -0x1.530ad03d9a953p+5 -0x1.0d38638ec8358p+4 -0x1.cp+2 -0x1.cp+2 len "
        "1 down 7 sites 10 at 89",
        "-0x1.9fa095938a9e5p+3 -0x1.b61a0fab6eae3p+3 -0x1.99a77846a2c58p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 2 sites 23 at 124",
        "-0x1.c5cc1bbeb26a4p+3 -0x1.dc574be17fe23p+3 -0x1.df582bd83529ap+1 -0x1.cp+2 -0x1.cp+2 len "
        "6 down 5 sites 26 at 115",
        "-0x1.6c17ac1741ca8p+7 -0x1.90e6897990e5cp+7 -0x1.65b2d16d33d3fp+6 -0x1.893fdb90a37p+1 "
        "0x1.2e7d6cbd04f16p+2 len 4 down 41 sites 247 at 322",
        "-0x1.9a6dc2d5a1565p+5 -0x1.8360096feb4a2p+5 -0x1.9370dd7fe2823p+1 -0x1.cp+2 -0x1.cp+2 len "
        "6 down 3 sites 88 at 115",
        "-0x1.44ea678614abp+7 -0x1.3dd9aca86a16fp+7 -0x1.04cd7e1baed71p+2 -0x1.cp+2 -0x1.cp+2 len "
        "1 down 2 sites 301 at 74",
    };
    // The first two shapes are equal, so two reads in five use the limits of the real reads. The
    // others bring fewer insertions than deletions, a band of 7, which is narrower than the
    // longest lengths tried, and a wide band with short lengths.
    ExpectFits(
        RandomFits({{15, 15, 20}, {15, 15, 20}, {5, 9, 20}, {15, 15, 7}, {3, 2, 30}}), recorded);
}

// Lengths that fill three, four and five blocks of lanes and one lane
// only, more insertions than deletions, and a narrow band.
TEST(IndelScanPins, RandomReadsWithOtherLengths)
{
    // Comparing a line with the same one of RandomReads shows the effect of the limits alone. Read
    // 9 goes from length 3 at 113 to length 1 at 110 when its shape changes from {3, 2, 30} to {1,
    // 1, 5}, with pNonIndel unchanged. Read 37 goes from length 4 to 15 under {20, 3, 20}, which
    // only an insertion can reach there.
    const std::vector<std::string> recorded = {
        "-0x1.2594c72179496p+6 -0x1.18addfabcca1fp+7 -0x1.7184b86ae4495p+5 -0x1.cp+2 "
        "0x1.3f2c17b24fc52p+2 len 4 down 36 sites 51 at 103",
        "-0x1.5a692505e667bp+4 -0x1.d14d919e22955p+4 -0x1.5ed9c8416cd6cp+2 -0x1.cp+2 -0x1.cp+2 len "
        "7 down 3 sites 25 at 82",
        "-0x1.2d34754e3f09bp+7 -0x1.8816500d5e8d3p+7 -0x1.9e1b41881d335p+6 -0x1.62e9e4c1c9cp+1 "
        "0x1.2f1fc6203ad31p+2 len 10 down 56 sites 136 at 139",
        "-0x1.eb949fb44cf5ap+6 -0x1.eb7a28423e688p+6 -0x1.fce1aea35624cp+1 -0x1.cp+2 -0x1.cp+2 len "
        "1 down 3 sites 235 at 306",
        "-0x1.84a9dcfee6992p+5 -0x1.562ecc73e1793p+5 -0x1.7f7427b73e391p+2 -0x1.cp+2 -0x1.cp+2 len "
        "1 down 2 sites 97 at 128",
        "-0x1.9cd0dc6961e88p+8 -0x1.b694cf6604409p+9 -0x1.733b54397d1e6p+8 0x1.4b3fb8fe16cp+2 "
        "0x1.2ee4a1a7ad5b7p+2 len 1 down 227 sites 322 at 116",
        "-0x1.5af1d78b58c4p+66 -0x1.28bc40654add7p+5 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.3208e383c877p+7 -0x1.2d1234dad31fdp+7 -0x1.1ce6c093d9663p-2 -0x1.cp+2 -0x1.cp+2 len "
        "3 down 2 sites 353 at 21",
        "-0x1.b2a72affbb859p+8 -0x1.b361aaa63157ep+9 -0x1.9156bccb2a845p+8 0x1.9bbe42072ccp+2 "
        "0x1.2e70a5a246821p+2 len 4 down 301 sites 385 at 145",
        "-0x1.45aaf1705bf64p+7 -0x1.5b6c69113b91bp+7 -0x1.96dea64e6066ap+6 -0x1.77d3e58b66cp+2 "
        "0x1.35bf14712f882p+2 len 1 down 36 sites 104 at 110",
        "-0x1.5af1d78b58c4p+66 -0x1.33d9c27e95315p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.5af1d78b58c4p+66 0x0p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites 0 at -1",
        "-0x1.5af1d78b58c4p+66 -0x1.de3a449f6c415p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.5af1d78b58c4p+66 -0x1.463c56c863b19p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.22d4ff630936cp+8 -0x1.29065fd1f7af1p+8 -0x1.856ebe72b6fbap+4 -0x1.cp+2 "
        "0x1.3e54e273355b3p+2 len 1 down 11 sites 161 at 205",
        "-0x1.4f53b6a008ee3p+5 -0x1.382d09fc02446p+5 -0x1.a518dc370d264p+1 -0x1.cp+2 -0x1.cp+2 len "
        "3 down 5 sites 78 at 129",
        "-0x1.52fc5140b291dp+7 -0x1.02b65c952c4c8p+8 -0x1.e88ee8664bc2ap+6 0x1.f6b2d0d1c2p-2 "
        "0x1.2eeb3ebaf082bp+2 len 9 down 70 sites 151 at 151",
        "-0x1.21d4eeba846d6p+8 -0x1.d9fe5738cbf9cp+8 -0x1.67ef9b6747511p+7 0x1.de08d292f6cp+1 "
        "0x1.2f5b58ee68098p+2 len 4 down 124 sites 326 at 220",
        "-0x1.7b6d606e9950ep+8 -0x1.23dbe4613e08ap+9 -0x1.59884eb02aebbp+8 0x1.46fc805f058p+1 "
        "0x1.2e9129cd7b743p+2 len 10 down 194 sites 262 at 127",
        "-0x1.5af1d78b58c4p+66 0x0p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites 0 at -1",
        "-0x1.5af1d78b58c4p+66 -0x1.ed0cd6a817e1ap+3 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.7b9c112b17011p+8 -0x1.8093f73f671ep+9 -0x1.40fab78ec378dp+8 0x1.0a1c6bc56ep+1 "
        "0x1.2e5a07ffb33dcp+2 len 2 down 192 sites 362 at 281",
        "-0x1.2d12483343c94p+5 -0x1.15dc6a4949f61p+5 -0x1.896caff3b83cep+1 -0x1.cp+2 -0x1.cp+2 len "
        "3 down 2 sites 79 at 198",
        "-0x1.7dc6462475d02p+5 -0x1.836507c195614p+5 -0x1.b83bf10f0b7f8p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 2 sites 114 at 166",
        "-0x1.0e285abc2aa7p+8 -0x1.31978e50903b5p+8 -0x1.d8c0288740a35p+7 -0x1.873759778c7p+2 "
        "0x1.2f413d2dfbc1ep+2 len 1 down 74 sites 132 at 126",
        "-0x1.8baf526882a05p+4 -0x1.6079718b5d969p+4 -0x1.1ac4cfa8495fdp+0 -0x1.cp+2 -0x1.cp+2 len "
        "3 down 2 sites 47 at 64",
        "-0x1.5af1d78b58c4p+66 0x0p+0 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites 0 at -1",
        "-0x1.5af1d78b58c4p+66 -0x1.4022424a276b8p+2 0x0p+0 -0x1.cp+2 -0x1.cp+2 len 0 down 0 sites "
        "0 at -1",
        "-0x1.eb192bd06862ap+6 -0x1.50a8262e67f23p+7 -0x1.58db902eb6cccp+5 0x1.e2e342d4422p-1 "
        "0x1.2ef896522be45p+2 len 12 down 33 sites 172 at 54",
        "-0x1.8bf310e5054e3p+8 -0x1.977ad3fef035bp+8 -0x1.bb1cff8abf429p+4 -0x1.bdc4df03fa1p+0 "
        "0x1.37f81e8b89187p+2 len 1 down 11 sites 324 at 358",
        "-0x1.9922fc082ae8bp+6 -0x1.01707b139c94fp+7 -0x1.3ba88315d0c3ap+6 -0x1.cp+2 "
        "0x1.50771a4161d4cp+2 len 12 down 34 sites 46 at 129",
        "-0x1.b70c7fc4aa8e4p+5 -0x1.9fe93235dd31ap+5 -0x1.871639c55db68p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 2 sites 130 at 84",
        "-0x1.f4a62bebcc8e1p+6 -0x1.84b5523b3636fp+7 -0x1.3faf6b2faf3bep+6 0x1.feb2bc7fdap-4 "
        "0x1.2f2ecc49fc3d5p+2 len 3 down 76 sites 192 at 170",
        "-0x1.6f1fc12a81282p+8 -0x1.0137b6f41d73bp+9 -0x1.1130acb57f1dap+8 0x1.8b808416cbp-2 "
        "0x1.2eb0d5a43f324p+2 len 11 down 140 sites 345 at 219",
        "-0x1.c3fd2926169b4p+4 -0x1.530ad03d9a953p+5 -0x1.4d5acb989ccaap+4 -0x1.cp+2 -0x1.cp+2 len "
        "1 down 9 sites 10 at 91",
        "-0x1.9fa095938a9e5p+3 -0x1.b61a0fab6eae3p+3 -0x1.99a77846a2c58p+1 -0x1.cp+2 -0x1.cp+2 len "
        "4 down 2 sites 23 at 124",
        "-0x1.c5cc1bbeb26a4p+3 -0x1.dc574be17fe23p+3 -0x1.df582bd83529ap+1 -0x1.cp+2 -0x1.cp+2 len "
        "6 down 5 sites 26 at 115",
        "-0x1.5da996c40c465p+7 -0x1.90e6897990e5cp+7 -0x1.4ea856f27521ep+6 -0x1.7961019f665p+0 "
        "0x1.2e78ccaeddb78p+2 len 15 down 47 sites 247 at 316",
        "-0x1.9a6dc2d5a1565p+5 -0x1.8360096feb4a2p+5 -0x1.9370dd7fe2823p+1 -0x1.cp+2 -0x1.cp+2 len "
        "6 down 3 sites 88 at 115",
        "-0x1.44ea678614abp+7 -0x1.3dd9aca86a16fp+7 -0x1.04cd7e1baed71p+2 -0x1.cp+2 -0x1.cp+2 len "
        "1 down 2 sites 301 at 74",
    };
    // Under the last shape, used by reads 4, 9, 14 and so on, a fit can only report length 1 or
    // none, and the recorded lines agree. The order of the shapes decides which read meets which
    // limits, so it is as much a part of the pins as their values.
    ExpectFits(
        RandomFits({{10, 12, 20}, {20, 20, 20}, {20, 3, 20}, {12, 12, 9}, {1, 1, 5}}), recorded);
}

}  // namespace
}  // namespace Duskmar
