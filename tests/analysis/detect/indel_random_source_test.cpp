#include "analysis/detect/indel_random_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace Duskmar {
namespace {

const int kDraws = 1000;

std::vector<int> DrawsAfterSeeding()
{
    IndelRandomSource::SeedFromProcessId();
    std::vector<int> draws;
    for (int i = 0; i < kDraws; ++i)
        draws.push_back(IndelRandomSource::DrawFromLibrary());
    return draws;
}

// The loci of a run depend on these numbers: they must stay those of the
// C library's generator seeded with the process id.
TEST(IndelRandomSourceTest, DrawsWhatRandDrawsAfterSrandOfTheProcessId)
{
    std::srand(static_cast<unsigned>(getpid()));
    std::vector<int> expected;
    for (int i = 0; i < kDraws; ++i)
        expected.push_back(std::rand());
    EXPECT_EQ(DrawsAfterSeeding(), expected);
}

// Contigs clustered side by side each get the serial sequence, whatever
// the other threads draw meanwhile.
TEST(IndelRandomSourceTest, EachThreadDrawsTheSameSequenceUndisturbed)
{
    const std::vector<int> serial = DrawsAfterSeeding();
    std::vector<int> first;
    std::vector<int> second;
    IndelRandomSource::SeedFromProcessId();
    IndelRandomSource::DrawFromLibrary();
    std::thread a([&first] { first = DrawsAfterSeeding(); });
    std::thread b([&second] { second = DrawsAfterSeeding(); });
    a.join();
    b.join();
    EXPECT_EQ(first, serial);
    EXPECT_EQ(second, serial);
}

}  // namespace
}  // namespace Duskmar
