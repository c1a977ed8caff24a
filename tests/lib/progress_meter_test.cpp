/*
 * Compares the exact text that a ProgressMeter writes to the captured standard error with what is
 * expected. A step prints only when the whole percentage rises, one line each time, or redraws the
 * same line on a terminal. The meter's members are read directly to check its state, and one test
 * sets tty to choose the terminal form.
 */
#include "lib/progress_meter.h"

#include <gtest/gtest.h>

#include <string>

#include "support/captured_output.h"

namespace Duskmar {
namespace {

using Testing::CapturedOutput;

TEST(ProgressMeterTest, NotATerminalWhenStandardErrorIsCaptured)
{
    CapturedOutput err(CapturedOutput::kStderr);
    ProgressMeter meter(3);
    err.Finish();
    EXPECT_FALSE(meter.tty);
    EXPECT_EQ(3, meter.total);
    EXPECT_EQ(0, meter.scaled);
    EXPECT_EQ(0, meter.percent);
    EXPECT_EQ(0, meter.threshold);
}

TEST(ProgressMeterTest, ThreeStepsPrintTheirPercentagesOnePerLine)
{
    CapturedOutput err(CapturedOutput::kStderr);
    ProgressMeter meter(3);
    meter.Start();
    meter.Advance(nullptr);
    meter.Advance(nullptr);
    meter.Advance("contig1");
    // Percentages are rounded up, so one third shows as 34 and two thirds as 67.
    EXPECT_EQ("   0% done\n"
              "  34% done\n"
              "  67% done\n"
              " 100% done (contig1)\n",
        err.Finish());
    EXPECT_EQ(100, meter.percent);
    EXPECT_EQ(300, meter.scaled);
}

TEST(ProgressMeterTest, PrintsOnlyWhenThePercentageRises)
{
    CapturedOutput err(CapturedOutput::kStderr);
    ProgressMeter meter(200);
    std::string afterFirst;
    // Half a percent per step, rounded up: step 1 gives 1, step 2 stays at 1, step 3 gives 2, and
    // step 199 already reaches 100.
    for (int step = 1; step <= 200; ++step) {
        meter.Advance("reading sequences");
        if (step == 1)
            afterFirst = err.Text();
    }
    std::string rest = err.Finish().substr(afterFirst.size());
    EXPECT_EQ("   1% done (reading sequences)\n", afterFirst);
    int printed = 0;
    for (char c : rest)
        printed += c == '\n';
    EXPECT_EQ(99, printed) << "steps 3, 5, ..., 199 print";
    EXPECT_NE(std::string::npos, rest.find("   2% done (reading sequences)\n"));
    EXPECT_EQ(0u, rest.find("   2% done"));
    EXPECT_EQ(100, meter.percent);
}

TEST(ProgressMeterTest, EmptyRangeNeitherLoopsNorPrints)
{
    CapturedOutput err(CapturedOutput::kStderr);
    ProgressMeter meter(0);
    meter.Start();
    meter.Advance("x");
    meter.Advance(nullptr);
    ProgressMeter negative(-5);
    negative.Advance(nullptr);
    // A total of zero or less gives no percentage to rise to, so only the line from Start appears.
    EXPECT_EQ("   0% done\n", err.Finish());
    EXPECT_EQ(0, meter.percent);
}

TEST(ProgressMeterTest, SetTotalStartsANewRangeKeepingThePercentage)
{
    CapturedOutput err(CapturedOutput::kStderr);
    ProgressMeter meter(2);
    meter.Advance(nullptr);
    meter.Advance(nullptr);
    meter.SetTotal(4);
    EXPECT_EQ(0, meter.threshold);
    EXPECT_EQ(100, meter.percent);
    meter.Start();
    EXPECT_EQ(0, meter.scaled);
    // One step of four adds 25 to the 100 that was kept, hence 125.
    meter.Advance(nullptr);
    EXPECT_EQ("  50% done\n"
              " 100% done\n"
              " 100% done\n"
              " 125% done\n",
        err.Finish());
}

TEST(ProgressMeterTest, TerminalRedrawsTheLineInPlace)
{
    CapturedOutput err(CapturedOutput::kStderr);
    ProgressMeter meter(2);
    // Set by hand, since the captured stream is not a terminal.
    meter.tty = true;
    meter.Start();
    meter.Advance("c");
    meter.EraseLine();
    // Each line ends with cursor up and a newline, which together leave the cursor at the start of
    // the same line.
    EXPECT_EQ("\033[2K   0% done\033[A\n"
              "\033[2K  50% done (c)\033[A\n"
              "\033[2K",
        err.Finish());
}

TEST(ProgressMeterTest, EraseLineWritesNothingOffATerminal)
{
    CapturedOutput err(CapturedOutput::kStderr);
    ProgressMeter meter(1);
    meter.EraseLine();
    EXPECT_EQ("", err.Finish());
}

}  // namespace
}  // namespace Duskmar
