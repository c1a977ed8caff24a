#include "lib/progress_meter.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace Duskmar {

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

void ProgressMeter::Print(const char* label)
{
    EraseLine();
    // Formatted apart from the stream, so that flags others set on
    // std::cerr neither change the field nor are changed by it.
    char field[16];
    std::snprintf(field, sizeof field, "%4d", percent);
    std::cerr << field << "% done";
    if (label)
        std::cerr << " (" << label << ")";
    if (tty)
        std::cerr << "\033[A";
    std::cerr << '\n';
    std::cerr.flush();
}

void ProgressMeter::EraseLine()
{
    if (tty)
        std::cerr << "\033[2K";
}

}  // namespace Duskmar
