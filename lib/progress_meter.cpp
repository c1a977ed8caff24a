#include "lib/progress_meter.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace Duskmar {

namespace {

const char kEraseLine[] = "\033[2K";
const char kLineUp[] = "\033[A";

}  // namespace

ProgressMeter::ProgressMeter(int total)
    : tty(isatty(2) != 0), total(total), scaled(0), percent(0), threshold(0)
{
}

void ProgressMeter::SetTotal(int n)
{
    total = n;
    threshold = 0;
}

void ProgressMeter::Start()
{
    scaled = 0;
    Print(nullptr);
}

void ProgressMeter::Advance(const char* label)
{
    scaled += 100;
    // An empty range has no percentage to raise; stepping the threshold by
    // a total below 1 would never catch up with scaled.
    if (total < 1 || scaled <= threshold)
        return;
    while (scaled > threshold) {
        ++percent;
        threshold += total;
    }
    Print(label);
}

// The line is made whole before it goes to the stream, so that it leaves
// in one write.
void ProgressMeter::Print(const char* label)
{
    std::string line = EraseSequence();
    // Formatted apart from the stream, so that flags others set on
    // std::cerr neither change the field nor are changed by it.
    char field[16];
    std::snprintf(field, sizeof field, "%4d", percent);
    line += field;
    line += "% done";
    if (label) {
        line += " (";
        line += label;
        line += ")";
    }
    if (tty)
        line += kLineUp;
    line += '\n';
    std::cerr << line;
    std::cerr.flush();
}

void ProgressMeter::EraseLine()
{
    if (tty)
        std::cerr << kEraseLine;
}

std::string ProgressMeter::EraseSequence() const
{
    return tty ? kEraseLine : "";
}

}  // namespace Duskmar
