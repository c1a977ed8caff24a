#ifndef DUSKMAR_TESTS_SUPPORT_FOUND_INPUTS_H
#define DUSKMAR_TESTS_SUPPORT_FOUND_INPUTS_H

// Replays the inputs that fuzzing found (tests/data/fuzz/<folder>/): each
// input runs in a fresh project directory and must give the transcript
// kept beside it, "<case>.txt".

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/reader_cases.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace Testing {

// replay(dirs, dir, bytes) -> transcript, for the bytes of one input.
template <typename Replay>
void ExpectFoundInputsGiveTheirTranscripts(
    const std::string& folder, const std::string& extension, Replay replay)
{
    const std::filesystem::path found = std::filesystem::path(TEST_DATA_DIR) / "fuzz" / folder;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(found))
        if (entry.path().extension() == extension)
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty());
    for (const std::filesystem::path& input : inputs) {
        TempDir dir;
        ReaderCases::ProjectDirs dirs{
            dir.Path(""), dir.MakeDir("phd_dir"), dir.MakeDir("poly_dir")};
        std::filesystem::path expected = input;
        expected.replace_extension(".txt");
        EXPECT_EQ(replay(dirs, dir, ReadFile(input.string())), ReadFile(expected.string()))
            << input.filename();
    }
}

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_SUPPORT_FOUND_INPUTS_H
