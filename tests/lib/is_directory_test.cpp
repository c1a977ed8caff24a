// IsDirectory: what the readers of named files test before they open one.

#include "lib/directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Testing::TempDir;

TEST(IsDirectory, TellsDirectoriesFromEverythingElse)
{
    TempDir dir;
    const std::string folder = dir.MakeDir("folder");
    const std::string file = dir.Write("file", "text\n");
    ASSERT_EQ(symlink(folder.c_str(), dir.Path("to_folder").c_str()), 0);
    ASSERT_EQ(symlink(file.c_str(), dir.Path("to_file").c_str()), 0);
    // symlink() does not need its target to exist, so this makes a link that leads nowhere.
    ASSERT_EQ(symlink(dir.Path("none").c_str(), dir.Path("dangling").c_str()), 0);
    // A link counts as what it leads to: to_folder is a directory, to_file is not, and a dangling
    // link gives false just as a missing path does.
    struct Case {
        std::string path;
        bool directory;
    } cases[] = {
        {folder, true},
        {dir.Path("folder"), true},
        {dir.Path("to_folder"), true},
        {file, false},
        {dir.Path("to_file"), false},
        {dir.Path("dangling"), false},
        {dir.Path("none"), false},
        {"/dev/null", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDirectory(c.path.c_str()), c.directory) << c.path;
    // Null needs its own check because the table holds std::string, whose c_str() is never null.
    EXPECT_FALSE(IsDirectory(nullptr));
}

}  // namespace
}  // namespace Duskmar
