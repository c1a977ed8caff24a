/*
 * Checks two questions about file names. Whether a name is plain is decided from its text, so that
 * table needs no files. Whether a path is a regular file depends on the disk, so that test builds
 * a folder, a file and links in a temporary directory.
 */
#include "lib/file_names.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace Duskmar {
namespace {

// A project's file names come from its ACE file; only a name without a
// directory part stays inside the directory it is looked up in.
TEST(FileNames, PlainFileNamesHaveNoDirectoryPart)
{
    // Only "." and ".." are special among names made of dots; "..." is an ordinary file name. A
    // trailing slash, as in "dir/", is enough to make a name not plain.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"read1.phd.1", true},
        {".hidden", true},
        {"...", true},
        {"a b", true},
        {"", false},
        {".", false},
        {"..", false},
        {"/etc/passwd", false},
        {"../read1.phd.1", false},
        {"sub/read1.phd.1", false},
        {"dir/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << '"' << c.name << '"';
}

TEST(FileNames, RegularFilesAreTheFilesALinkReachesToo)
{
    Testing::TempDir dir;
    const std::string folder = dir.MakeDir("folder");
    const std::string file = dir.Write("file", "text\n");
    ASSERT_EQ(symlink(folder.c_str(), dir.Path("to_folder").c_str()), 0);
    ASSERT_EQ(symlink(file.c_str(), dir.Path("to_file").c_str()), 0);
    ASSERT_EQ(symlink(dir.Path("none").c_str(), dir.Path("dangling").c_str()), 0);
    // /dev/null exists but is a device, so existence alone does not make a path regular.
    const struct {
        std::string path;
        bool regular;
    } cases[] = {
        {file, true},
        {dir.Path("to_file"), true},
        {folder, false},
        {dir.Path("to_folder"), false},
        {dir.Path("dangling"), false},
        {dir.Path("none"), false},
        {"/dev/null", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRegularFile(c.path), c.regular) << c.path;
}
}  // namespace
}  // namespace Duskmar
