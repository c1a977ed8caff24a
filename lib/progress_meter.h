#ifndef DUSKMAR_LIB_PROGRESS_METER_H
#define DUSKMAR_LIB_PROGRESS_METER_H

#include <string>

namespace Duskmar {

// A percentage line on standard error ("  42% done (label)"). On a terminal
// the line is redrawn in place; otherwise every update is a line of its own
// and no control sequences are written.
class ProgressMeter {
public:
    explicit ProgressMeter(int total);

    // A new range of n steps; the shown percentage stays.
    void SetTotal(int n);
    void Start();
    // One step; prints only when the shown percentage goes up. label may be
    // null.
    void Advance(const char* label);
    void Print(const char* label);
    void EraseLine();

    bool tty;
    int total;
    int scaled;
    int percent;
    int threshold;

private:
    void AppendPercent();

    std::string line;  // the line being printed
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_PROGRESS_METER_H
