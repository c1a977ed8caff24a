#include "lib/available_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace Duskmar {
namespace {

// The count follows the affinity mask, so that `taskset -c 0` gives the
// serial path whatever the machine has.
TEST(AvailableCoresTest, FollowsTheAffinityMask)
{
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(AvailableCores::Count(), CPU_COUNT(&before));

    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(AvailableCores::Count(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
}

}  // namespace
}  // namespace Duskmar
