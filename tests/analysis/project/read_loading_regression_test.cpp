// Replays the PHD and POLY inputs that fuzzing found
// (tests/data/fuzz/read_loading/, in the read-loading fuzz target's
// layout): each must give the transcript kept beside it and no sanitizer
// report.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/reader_cases.h"
#include "support/found_inputs.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

TEST(ReadLoadingRegressionTest, EveryFoundInputGivesItsTranscript)
{
    Testing::ExpectFoundInputsGiveTheirTranscripts("read_loading", ".in",
        [](const ReaderCases::ProjectDirs& dirs, const Testing::TempDir&,
            const std::string& bytes) {
            return ReaderCases::LoadRead(dirs, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                bytes.size(), [](const std::string& path, const std::string& text) {
                    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
                });
        });
}

}  // namespace
}  // namespace Duskmar
