#include "lib/progress_meter.h"
#include "lib/output_route.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace Duskmar {

namespace {

const char kEraseLine[] = "\033[2K";
const char kLineUp[] = "\033[A";
const int kPercentWidth = 4;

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
// in one write. Off a terminal a run prints about a hundred lines per
// contig: the line's storage is kept from one to the next.
void ProgressMeter::Print(const char* label)
{
    line.clear();
    if (tty)
        line += kEraseLine;
    AppendPercent();
    line += "% done";
    if (label) {
        line += " (";
        line += label;
        line += ")";
    }
    if (tty)
        line += kLineUp;
    line += '\n';
    OutputRoute::Err().write(line.data(), static_cast<std::streamsize>(line.size()));
    OutputRoute::Err().flush();
}

// The percentage as "%4d" writes it, formatted apart from the stream, so
// that flags others set on the error stream neither change the field nor are
// changed by it.
void ProgressMeter::AppendPercent()
{
    if (percent < 0) {
        char field[16];
        std::snprintf(field, sizeof field, "%4d", percent);
        line += field;
        return;
    }
    char digits[kPercentWidth + 16];
    char* const end = digits + sizeof digits;
    char* first = end;
    int value = percent;
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (end - first < kPercentWidth)
        *--first = ' ';
    line.append(first, static_cast<size_t>(end - first));
}

void ProgressMeter::EraseLine()
{
    if (tty)
        OutputRoute::Err() << kEraseLine;
}

}  // namespace Duskmar
