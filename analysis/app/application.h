#ifndef DUSKMAR_ANALYSIS_APP_APPLICATION_H
#define DUSKMAR_ANALYSIS_APP_APPLICATION_H

#include <string>

#include "analysis/model/options.h"
#include "lib/line_buffer.h"

namespace Duskmar {

// The program itself: the settings record with the program's defaults,
// plus start-up, the top-level failure handling and the signal handler.
// There is one, with static storage duration, defined beside main.
class Application : public Options {
public:
    Application();

    // The exit status of the program (help and version words end it earlier).
    int Main(int argc, char** argv);

    // Run sequence (analysis/app/run_sequence.cpp): one run; the exit status
    // when it ends without an exception: 1 when the ACE file could not be
    // updated, else 0.
    int Run(int argc, char** argv);

    // Usage text (analysis/app/usage_text.cpp).
    std::string Usage() const;

    std::string VersionText() const;

    // Signal handler (analysis/app/signal_handler.cpp).
    static void OnSignal(int signal);

private:
    void SetProgramDefaults();
    void AnswerHelpOrVersion(int argc, char** argv) const;
    void PrintVersionLine() const;

    // Standard error goes out in whole lines during the run.
    LineBuffer errorLines;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_APP_APPLICATION_H
