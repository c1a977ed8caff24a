// Replays the ACE files that fuzzing found (tests/data/fuzz/ace_file/):
// each must give the transcript kept beside it, its proper error or a
// clean read, and no sanitizer report.

#include <gtest/gtest.h>

#include <string>

#include "fuzz/reader_cases.h"
#include "support/found_inputs.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

TEST(AceFileRegressionTest, EveryFoundInputGivesItsTranscript)
{
    Testing::ExpectFoundInputsGiveTheirTranscripts("ace_file", ".ace",
        [](const ReaderCases::ProjectDirs& dirs, const Testing::TempDir& dir,
            const std::string& bytes) {
            return ReaderCases::ReadAceFile(dirs, dir.Write("input.ace", bytes));
        });
}

}  // namespace
}  // namespace Duskmar
