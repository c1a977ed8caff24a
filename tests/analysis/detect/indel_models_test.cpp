// The fitted models of the indel search, pinned by value at inputs where
// every term of every form is far from zero: a coefficient changed by 0.01
// moves its model's value far beyond the tolerance.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/detect/indel_locus_model.h"
#include "analysis/detect/indel_read_model.h"

namespace Duskmar {
namespace {

// The bound is absolute. The expected values lie between about 0.04 and 5.5 in size, where a
// double resolves 1e-15 or finer, so 1e-9 leaves room for a different order of summation but not
// for a changed term.
const double kTolerance = 1e-9;

TEST(IndelReadModel, CarrierLogOddsByValue)
{
    struct Case {
        IndelFitFeatures features;
        double expected;
    };
    // The inner braces fill the features by position, so a change in the order of the fields of
    // IndelFitFeatures must be followed here.
    const Case cases[] = {
        {{0.875, -118.43, 262.07, 177, 0.2229}, 4.7772212107058749},
        {{1.3, -50.5, 40.2, 25, -0.4}, -3.7109477286606989},
        {{0.3, -20, 12, 11, 1.1}, -4.0978056941933261},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(IndelReadModel::CarrierLogOdds(c.features), c.expected, kTolerance)
            << "htRatio " << c.features.htRatio;
}

TEST(IndelReadModel, NoiseLogOddsByValue)
{
    struct Case {
        IndelNoiseFeatures features;
        double expected;
    };
    const Case cases[] = {
        {{-1.6, -1, 39.75, 0.22}, 4.2374629946920352},
        {{-3.3, 0.6, 25, -0.3}, 5.4985165553287132},
        {{-0.5, 0.185, 55, 1.2}, 4.7670905013081288},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(IndelReadModel::NoiseLogOdds(c.features), c.expected, kTolerance)
            << "X " << c.features.fitPerBase;
}

TEST(IndelReadModel, OnlyNoiseAboveTheLimitVetoes)
{
    EXPECT_FALSE(IndelReadModel::VetoesCarrier(4.9));
    // The limit itself does not veto. Doubles near 4.9 are about 9e-16 apart, so the neighbours on
    // both sides pin a strict comparison that a rounded literal such as 4.91 would leave open.
    EXPECT_TRUE(IndelReadModel::VetoesCarrier(std::nextafter(4.9, 5.0)));
    EXPECT_FALSE(IndelReadModel::VetoesCarrier(std::nextafter(4.9, 4.0)));
    EXPECT_FALSE(IndelReadModel::VetoesCarrier(-7.0));
}

TEST(IndelLocusModel, LocusLogOddsByValue)
{
    struct Case {
        double bestLlr;
        double hitShare;
        double expected;
    };
    const Case cases[] = {
        {3, 0.8, 1.4080988563259362},
        {-0.9, 0.25, 1.3457245100759361},
        {8.5, 1.0, 1.2528978543259361},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(IndelLocusModel::LocusLogOdds(c.bestLlr, c.hitShare), c.expected, kTolerance)
            << c.bestLlr << ", " << c.hitShare;
}

TEST(IndelLocusModel, ExtraBaseScoreByValue)
{
    struct Case {
        int extraBaseQuality;
        int eventCount;
        int indelLen;
        double expected;
    };
    const Case cases[] = {
        {30, 2, 2, 0.15487548118621999},  // as many extra bases as the indel is long
        {17, 1, -3, -0.23077664477257739},
        {25, 4, -4, 0.12133726148141495},
    };
    for (const Case& c : cases) {
        // Just the two inputs of the case are set. The other members stay as IndelRegionStats is
        // default-constructed, so a score that comes to read another member needs it set here too.
        IndelRegionStats stats;
        stats.extraBaseQuality = c.extraBaseQuality;
        stats.eventCount = c.eventCount;
        EXPECT_NEAR(IndelLocusModel::ExtraBaseScore(stats, c.indelLen), c.expected, kTolerance)
            << c.extraBaseQuality << ", " << c.eventCount << ", " << c.indelLen;
    }
}

TEST(IndelLocusModel, DiscontinuityScoreByValue)
{
    struct Case {
        int meanQuality;
        int localQuality;
        int eventCount;
        double spacingRatio;
        int indelLen;
        double expected;
    };
    // The spacing ratios cover the inside of the range and both ends: 0.45 is used as it is, 0.95
    // is cut to 0.9 and -0.2 is raised to 0. The expected values of the last two rows hold only
    // with that clamping.
    const Case cases[] = {
        {38, 22, 2, 0.45, 2, 0.044590597593993579},
        {30, 15, 3, 0.95, 1, -0.31386506320099233},  // ratio read as 0.9
        {45, 40, 1, -0.2, -1, 0.36005355338151523},  // ratio read as 0
    };
    for (const Case& c : cases) {
        IndelRegionStats stats;
        stats.meanQuality = c.meanQuality;
        stats.localQuality = c.localQuality;
        stats.eventCount = c.eventCount;
        stats.spacingRatio = c.spacingRatio;
        EXPECT_NEAR(IndelLocusModel::DiscontinuityScore(stats, c.indelLen), c.expected, kTolerance)
            << c.meanQuality << ", " << c.localQuality << ", " << c.eventCount;
    }
}

}  // namespace
}  // namespace Duskmar
