/*
 * Throws one kind of object after another inside RunInsideTopLevelHandlers and checks the exit
 * status and the text on standard error that each is turned into. RunCapturingErrors wraps the
 * call, so a test supplies only the function that returns or throws.
 */
#include "analysis/app/top_level_handler.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "lib/parse_error.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

struct Outcome {
    int status;
    std::string errors;
};

Outcome RunCapturingErrors(const std::function<void()>& run)
{
    Testing::CapturedOutput captured(
        Testing::CapturedOutput::kStderr, Testing::CapturedOutput::kStreamBuffer);
    int status = RunInsideTopLevelHandlers(run);
    return {status, captured.Finish()};
}

const std::string kReportLine = std::string(kReportProblemsLine) + "\n";

TEST(TopLevelHandlerTest, NormalReturnIsSuccessAndSilent)
{
    bool ran = false;
    Outcome outcome = RunCapturingErrors([&ran] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
}

TEST(TopLevelHandlerTest, ReportedFailureOnlySaysTerminating)
{
    Outcome outcome = RunCapturingErrors([] { throw 1; });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "\n\nDUSKMAR is terminating.\n\n");
    // The thrown number is not passed on as the status: 2 also ends in 1.
    EXPECT_EQ(RunCapturingErrors([] { throw 2; }).status, 1);
}

TEST(TopLevelHandlerTest, ExceptionsPrintTheirMessageAndWhereToReport)
{
    Outcome outcome = RunCapturingErrors([] { throw std::runtime_error("cannot open `x.nav'"); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "duskmar: unexpected error: cannot open `x.nav'\n" + kReportLine);

    outcome = RunCapturingErrors([] { throw ParseError("bad tag", "x.ace", 12); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(
        outcome.errors, "duskmar: unexpected error: in x.aceline 12: bad tag\n" + kReportLine);
}

TEST(TopLevelHandlerTest, OutOfMemoryIsAFailureOfItsOwn)
{
    // std::bad_alloc is also a std::exception, so its handler has to come before the general one.
    // Otherwise this would print the "unexpected error" text with the line on where to report.
    Outcome outcome = RunCapturingErrors([] { throw std::bad_alloc(); });
    EXPECT_NE(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "Error: duskMar is out of memory! (std::bad_alloc)\n");
}

TEST(TopLevelHandlerTest, AnythingElseIsAStringError)
{
    // A string literal is thrown as a const char*, which no std::exception handler matches, and
    // its text does not appear in the output.
    Outcome outcome = RunCapturingErrors([] { throw "String: index out of range"; });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "\n A string error has occurred.\n" + kReportLine);
}

}  // namespace
}  // namespace Duskmar
