// TextSequence::FindRepeatRegions for the unit lengths 3 to 6, whose
// regions cap the scores of "-ms" X: per unit length the shortest clean
// repeat that counts, one base less, the same with one mismatch, with two,
// and a repeat that runs into the end of the text, where the length of the
// region rather than its score decides.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/model/text_sequence.h"

namespace Duskmar {
namespace {

// Flanks of G and T only, so that no flank base continues a unit of A and
// C, and without a repeat of their own.
const std::string kLeft = "GTGTGGTTGGTTGTGT";
const std::string kRight = "GGTTGGTTGGTGGTTG";
const int kStart = 16;  // the first base of the repeat, 0-based

struct RegionCase {
    const char* name;
    const char* unit;
    int length;  // bases of the repeat
    std::vector<int> mismatches;  // offsets in the repeat that become G
    bool atEnd;  // the repeat ends the text (no right flank)
    int end;  // the region's end, or 0 for no region
};

std::string Text(const RegionCase& c)
{
    const std::string unit = c.unit;
    std::string repeat;
    for (int i = 0; i < c.length; ++i)
        repeat += unit[static_cast<size_t>(i) % unit.size()];
    for (int offset : c.mismatches)
        repeat[static_cast<size_t>(offset)] = 'G';
    return kLeft + repeat + (c.atEnd ? "" : kRight);
}

std::string Regions(const SiteMap<RepeatSite>& regions)
{
    std::string out;
    for (const auto& entry : regions)
        out += "[" + std::to_string(entry.second.position) + ".." +
            std::to_string(entry.second.end) + " p" + std::to_string(entry.second.period) + "]";
    return out;
}

class RepeatRegionBounds : public ::testing::TestWithParam<RegionCase> { };

// The unit length d needs a clean stretch whose score (one per base that
// equals the base d further on) reaches 11, 12, 14 and 17 for d = 3..6,
// so 14, 16, 19 and 23 bases; a mismatch costs two per comparison it
// spoils (two of them) instead of gaining one, six in all. At the end of
// the text the last six bases are never scored, and a region must be
// longer than the threshold: 18, 19, 21 and 24 bases.
INSTANTIATE_TEST_SUITE_P(Units, RepeatRegionBounds,
    ::testing::Values(RegionCase{"Period3Clean", "AAC", 14, {}, false, kStart + 14},
        RegionCase{"Period3CleanShort", "AAC", 13, {}, false, 0},
        RegionCase{"Period3OneMismatch", "AAC", 20, {10}, false, kStart + 20},
        RegionCase{"Period3OneMismatchShort", "AAC", 19, {10}, false, 0},
        RegionCase{"Period3TwoMismatches", "AAC", 20, {6, 13}, false, 0},
        RegionCase{"Period3AtTheEnd", "AAC", 18, {}, true, kStart + 12},
        RegionCase{"Period3AtTheEndShort", "AAC", 17, {}, true, 0},
        RegionCase{"Period4Clean", "AACC", 16, {}, false, kStart + 16},
        RegionCase{"Period4CleanShort", "AACC", 15, {}, false, 0},
        RegionCase{"Period4OneMismatch", "AACC", 22, {11}, false, kStart + 22},
        RegionCase{"Period4OneMismatchShort", "AACC", 21, {11}, false, 0},
        RegionCase{"Period4TwoMismatches", "AACC", 22, {7, 14}, false, 0},
        RegionCase{"Period4AtTheEnd", "AACC", 19, {}, true, kStart + 13},
        RegionCase{"Period4AtTheEndShort", "AACC", 18, {}, true, 0},
        RegionCase{"Period5Clean", "AACAC", 19, {}, false, kStart + 19},
        RegionCase{"Period5CleanShort", "AACAC", 18, {}, false, 0},
        RegionCase{"Period5OneMismatch", "AACAC", 25, {12}, false, kStart + 25},
        RegionCase{"Period5OneMismatchShort", "AACAC", 24, {12}, false, 0},
        RegionCase{"Period5TwoMismatches", "AACAC", 25, {8, 16}, false, 0},
        RegionCase{"Period5AtTheEnd", "AACAC", 21, {}, true, kStart + 15},
        RegionCase{"Period5AtTheEndShort", "AACAC", 20, {}, true, 0},
        RegionCase{"Period6Clean", "AACACC", 23, {}, false, kStart + 23},
        RegionCase{"Period6CleanShort", "AACACC", 22, {}, false, 0},
        RegionCase{"Period6OneMismatch", "AACACC", 29, {14}, false, kStart + 29},
        RegionCase{"Period6OneMismatchShort", "AACACC", 28, {14}, false, 0},
        RegionCase{"Period6TwoMismatches", "AACACC", 29, {9, 19}, false, 0},
        RegionCase{"Period6AtTheEnd", "AACACC", 24, {}, true, kStart + 18},
        RegionCase{"Period6AtTheEndShort", "AACACC", 23, {}, true, 0}),
    [](const ::testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

TEST_P(RepeatRegionBounds, FilesTheRegionOnlyWhenItCounts)
{
    const RegionCase c = GetParam();
    const std::string text = Text(c);
    TextSequence seq;
    seq.Init(String("consensus"), 0, false);
    seq.SetSequence(text);
    SiteMap<RepeatSite> regions;
    seq.FindRepeatRegions(regions);
    const int period = static_cast<int>(std::string(c.unit).size());
    const std::string expected = c.end == 0 ? ""
                                            : "[" + std::to_string(kStart) + ".." +
            std::to_string(c.end) + " p" + std::to_string(period) + "]";
    EXPECT_EQ(Regions(regions), expected) << text;
}

TEST(RepeatRegionBounds, TheFlanksAloneHoldNoRegion)
{
    TextSequence seq;
    seq.Init(String("consensus"), 0, false);
    seq.SetSequence(kLeft + kRight);
    SiteMap<RepeatSite> regions;
    seq.FindRepeatRegions(regions);
    EXPECT_TRUE(regions.empty()) << Regions(regions);
}

}  // namespace
}  // namespace Duskmar
