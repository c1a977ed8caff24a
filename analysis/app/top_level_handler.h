#ifndef DUSKMAR_ANALYSIS_APP_TOP_LEVEL_HANDLER_H
#define DUSKMAR_ANALYSIS_APP_TOP_LEVEL_HANDLER_H

#include <functional>

namespace Duskmar {

// Where users are told to report a problem that the program did not expect.
extern const char kReportProblemsLine[];

// Calls run and turns whatever escapes it into its message on standard
// error. Returns the exit status: 0 when run returns normally.
int RunInsideTopLevelHandlers(const std::function<void()>& run);

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_APP_TOP_LEVEL_HANDLER_H
