/*
 * Runs a function and turns whatever it throws into a message and exit status 1. The handlers are
 * tried in order, so bad_alloc has to stand before its base std::exception, or running out of
 * memory would be reported as an unexpected error.
 */
#include "analysis/app/top_level_handler.h"

#include <exception>
#include <iostream>
#include <new>

namespace Duskmar {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this file.
const char kReportProblemsLine[] = "Please report this problem as the section \"Reporting "
                                   "problems\" of the duskmar README describes.";

namespace {

const int kFailureStatus = 1;
const int kOutOfMemoryStatus = 1;

}  // namespace

int RunInsideTopLevelHandlers(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::bad_alloc& error) {
        std::cerr << "Error: duskMar is out of memory! (" << error.what() << ")" << std::endl;
        return kOutOfMemoryStatus;
    } catch (const std::exception& error) {
        std::cerr << "duskmar: unexpected error: " << error.what() << "\n"
                  << kReportProblemsLine << std::endl;
        return kFailureStatus;
    } catch (int) {
        // The component that threw has already said what went wrong.
        std::cerr << "\n\nDUSKMAR is terminating.\n" << std::endl;
        return kFailureStatus;
    } catch (...) {
        std::cerr << "\n A string error has occurred.\n" << kReportProblemsLine << std::endl;
        return kFailureStatus;
    }
    return 0;
}

}  // namespace Duskmar
