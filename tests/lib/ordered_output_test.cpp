#include "lib/ordered_output.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "lib/output_route.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

using Testing::CapturedOutput;

// The output only ever goes through std::cerr and std::cout, which is
// what the ordering is about.
struct CapturedStreams {
    CapturedOutput err{CapturedOutput::kStderr, CapturedOutput::kStreamBuffer};
    CapturedOutput out{CapturedOutput::kStdout, CapturedOutput::kStreamBuffer};
};

TEST(OrderedOutputTest, HoldsTextAndActionsInTheirOrderUntilItGoesLive)
{
    CapturedStreams streams;
    OrderedOutput output;
    std::string order;
    std::thread worker([&output, &order] {
        OutputRoute::Scope route(output);
        OutputRoute::Err() << "one " << 1 << '\n';
        OutputRoute::Out() << "table\n";
        OutputRoute::WhenDue([&order] {
            order += "renamed after 'one'";
            std::cerr << "[rename]";
        });
        OutputRoute::Err() << "two\n" << std::flush;
    });
    worker.join();
    EXPECT_EQ(streams.err.Text(), "");
    EXPECT_EQ(order, "");

    output.GoLive();
    EXPECT_EQ(streams.err.Text(), "one 1\n[rename]two\n");
    EXPECT_EQ(streams.out.Text(), "table\n");
    EXPECT_EQ(order, "renamed after 'one'");

    // Live: straight through, actions at once.
    OutputRoute::Scope route(output);
    OutputRoute::Err() << "three\n";
    OutputRoute::WhenDue([] { std::cerr << "[now]"; });
    EXPECT_EQ(streams.err.Text(), "one 1\n[rename]two\nthree\n[now]");
}

TEST(OrderedOutputTest, OffTheRouteEverythingGoesStraightToTheStreams)
{
    CapturedStreams streams;
    bool ran = false;
    OutputRoute::Err() << "message\n";
    OutputRoute::WhenDue([&ran] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(streams.err.Text(), "message\n");
}

// A failing action is the last thing of its unit: what came after it in
// a serial run was never written.
TEST(OrderedOutputTest, AFailingActionEndsTheUnitThere)
{
    CapturedStreams streams;
    OrderedOutput output;
    {
        OutputRoute::Scope route(output);
        OutputRoute::Err() << "before\n";
        OutputRoute::WhenDue([] {
            std::cerr << "ERROR: cannot rename\n";
            throw 1;
        });
        OutputRoute::Err() << "after\n";
    }
    EXPECT_THROW(output.GoLive(), int);
    EXPECT_EQ(streams.err.Text(), "before\nERROR: cannot rename\n");
    OutputRoute::Scope route(output);
    OutputRoute::Err() << "later\n";
    EXPECT_EQ(streams.err.Text(), "before\nERROR: cannot rename\n");
}

// A dropped unit writes nothing and never runs its actions, whose
// captured state (a temporary file's rewrite) is given back at once.
TEST(OrderedOutputTest, DroppedUnitsWriteNothingAndReleaseTheirActions)
{
    CapturedStreams streams;
    OrderedOutput output;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    {
        OutputRoute::Scope route(output);
        OutputRoute::Err() << "never\n";
        OutputRoute::WhenDue([held] { *held = 1; });
    }
    held.reset();
    EXPECT_FALSE(watch.expired());
    output.Drop();
    EXPECT_TRUE(watch.expired());
    output.GoLive();
    EXPECT_EQ(streams.err.Text(), "");
}

// A helper's part lands where the unit's own thread passes it on: inside
// that thread's held unit, or on the real streams off the route; what the
// helper writes after that is lost.
TEST(OrderedOutputTest, PassedOnPartsJoinTheRouteOfThePassingThread)
{
    CapturedStreams streams;
    OrderedOutput part;
    std::string order;
    std::thread helper([&part, &order] {
        OutputRoute::Scope route(part);
        OutputRoute::Err() << "part ";
        OutputRoute::WhenDue([&order] { order += "renamed"; });
        OutputRoute::Out() << "row\n";
    });
    helper.join();

    OrderedOutput unit;
    {
        OutputRoute::Scope route(unit);
        OutputRoute::Err() << "before ";
        part.PassOn();
        OutputRoute::Err() << "after\n";
    }
    EXPECT_EQ(order, "");
    {
        OutputRoute::Scope route(part);
        OutputRoute::Err() << "late\n";
    }
    unit.GoLive();
    EXPECT_EQ(streams.err.Text(), "before part after\n");
    EXPECT_EQ(streams.out.Text(), "row\n");
    EXPECT_EQ(order, "renamed");

    OrderedOutput straight;
    {
        OutputRoute::Scope route(straight);
        OutputRoute::Err() << "direct\n";
        OutputRoute::WhenDue([&order] { order += " again"; });
    }
    straight.PassOn();
    EXPECT_EQ(streams.err.Text(), "before part after\ndirect\n");
    EXPECT_EQ(order, "renamed again");
}

// The unit's streams format as std::cerr and std::cout did when it was
// made, without changing them.
TEST(OrderedOutputTest, StreamsStartWithTheFormattingOfTheRealOnes)
{
    CapturedStreams streams;
    std::cout.setf(std::ios::left, std::ios::adjustfield);
    OrderedOutput output;
    std::cout.setf(std::ios::right, std::ios::adjustfield);
    output.Out().width(4);
    output.Out() << 7 << '|';
    output.GoLive();
    EXPECT_EQ(streams.out.Text(), "7   |");
    EXPECT_EQ(output.Err().tie(), nullptr);
    std::cout.unsetf(std::ios::adjustfield);
}

}  // namespace
}  // namespace Duskmar
