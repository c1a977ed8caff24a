// Replays the PHD and POLY inputs that fuzzing found
// (tests/data/fuzz/read_loading/, in the read-loading fuzz target's
// layout): each must give the transcript kept beside it and no sanitizer
// report.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/reader_cases.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Testing::TempDir;

const std::filesystem::path kCases = std::filesystem::path(TEST_DATA_DIR) / "fuzz" / "read_loading";

std::vector<std::filesystem::path> Cases()
{
    std::vector<std::filesystem::path> cases;
    for (const auto& entry : std::filesystem::directory_iterator(kCases))
        if (entry.path().extension() == ".in")
            cases.push_back(entry.path());
    std::sort(cases.begin(), cases.end());
    return cases;
}

TEST(ReadLoadingRegressionTest, EveryFoundInputGivesItsTranscript)
{
    std::vector<std::filesystem::path> cases = Cases();
    ASSERT_FALSE(cases.empty());
    for (const std::filesystem::path& input : cases) {
        TempDir dir;
        ReaderCases::ProjectDirs dirs{
            dir.Path(""), dir.MakeDir("phd_dir"), dir.MakeDir("poly_dir")};
        std::string bytes = Testing::ReadFile(input.string());
        std::filesystem::path expected = input;
        expected.replace_extension(".txt");
        std::string transcript =
            ReaderCases::LoadRead(dirs, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                bytes.size(), [](const std::string& path, const std::string& text) {
                    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
                });
        EXPECT_EQ(transcript, Testing::ReadFile(expected.string())) << input.filename();
    }
}

}  // namespace
}  // namespace Duskmar
