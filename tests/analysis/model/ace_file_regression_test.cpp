// Replays the ACE files that fuzzing found (tests/data/fuzz/ace_file/):
// each must give the transcript kept beside it, its proper error or a
// clean read, and no sanitizer report.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/reader_cases.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Testing::TempDir;

const std::filesystem::path kCases = std::filesystem::path(TEST_DATA_DIR) / "fuzz" / "ace_file";

std::vector<std::filesystem::path> Cases()
{
    std::vector<std::filesystem::path> cases;
    for (const auto& entry : std::filesystem::directory_iterator(kCases))
        if (entry.path().extension() == ".ace")
            cases.push_back(entry.path());
    std::sort(cases.begin(), cases.end());
    return cases;
}

TEST(AceFileRegressionTest, EveryFoundInputGivesItsTranscript)
{
    std::vector<std::filesystem::path> cases = Cases();
    ASSERT_FALSE(cases.empty());
    for (const std::filesystem::path& input : cases) {
        TempDir dir;
        ReaderCases::ProjectDirs dirs{
            dir.Path(""), dir.MakeDir("phd_dir"), dir.MakeDir("poly_dir")};
        std::string ace = dir.Write("input.ace", Testing::ReadFile(input.string()));
        std::filesystem::path expected = input;
        expected.replace_extension(".txt");
        EXPECT_EQ(ReaderCases::ReadAceFile(dirs, ace), Testing::ReadFile(expected.string()))
            << input.filename();
    }
}

}  // namespace
}  // namespace Duskmar
