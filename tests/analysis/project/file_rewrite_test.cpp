// FileRewrite: the atomic replacement of a project file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "analysis/project/file_rewrite.h"
#include "analysis/project/tag_fixture.h"

namespace Duskmar {
namespace {

using Testing::Entries;
using Testing::TempDir;

// Holds a target with the content "old" in a directory of its own, so that listing the directory
// reveals every temporary file left behind.
class FileRewriteTest : public ::testing::Test {
protected:
    FileRewriteTest() : target(dir.Write("data.txt", "old\n")) { }

    // Creates the rewrite and writes text into its temporary file.
    void Prepare(FileRewrite& rewrite, const std::string& text)
    {
        // A fatal assertion leaves only this helper; the calling test goes on after it.
        ASSERT_TRUE(rewrite.Create());
        std::ofstream out(rewrite.TempPath(), std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        // Checked after the close, because an error in writing buffered text may show only then.
        ASSERT_FALSE(out.fail());
    }

    // Must stay declared before target, whose initialiser calls dir.Write.
    TempDir dir;
    std::string target;
};

TEST_F(FileRewriteTest, CommitReplacesTheTargetWithItsMode)
{
    chmod(target.c_str(), 0640);
    // The directory part of the second argument is ignored: the temporary file is expected next to
    // the target, as a rename replaces a file atomically only within one file system.
    FileRewrite rewrite(target, "/elsewhere/temp261221090807");
    Prepare(rewrite, "new\n");
    EXPECT_EQ(rewrite.TempPath().rfind(dir.Path("temp261221090807"), 0), 0u);
    // Six generated characters take the place of the X's, so the length stays that of the
    // template.
    EXPECT_EQ(rewrite.TempPath().size(), (dir.Path("temp261221090807XXXXXX")).size());
    EXPECT_EQ(Testing::ReadFile(target), "old\n");  // untouched until the commit
    // Mode first, then Finish, then Commit: the rename carries the temporary file's mode and
    // content over to the target.
    EXPECT_TRUE(rewrite.KeepTargetMode());
    EXPECT_TRUE(rewrite.Finish());
    EXPECT_TRUE(rewrite.Commit());
    EXPECT_EQ(Testing::ReadFile(target), "new\n");
    EXPECT_EQ(Testing::Mode(target), 0640u);
    EXPECT_EQ(Entries(dir.path), std::set<std::string>{"data.txt"});
}

TEST_F(FileRewriteTest, SetModeAndTwoRewritesOfOneSecond)
{
    // Both use the same prefix, so only the generated ending keeps their files apart.
    FileRewrite first(target, "temp");
    FileRewrite second(target, "temp");
    Prepare(first, "first\n");
    Prepare(second, "second\n");
    EXPECT_NE(first.TempPath(), second.TempPath());
    // Sets the given mode on the new file, whatever mode the target had.
    EXPECT_TRUE(first.SetMode(0660));
    EXPECT_TRUE(first.Finish());
    EXPECT_TRUE(first.Commit());
    EXPECT_EQ(Testing::Mode(target), 0660u);
    EXPECT_EQ(Testing::ReadFile(target), "first\n");
}

TEST_F(FileRewriteTest, UncommittedRewriteLeavesNothingBehind)
{
    {
        FileRewrite rewrite(target, "temp");
        Prepare(rewrite, "new\n");
        // The target and the temporary file. Leaving the block destroys the rewrite, which has to
        // remove the latter.
        EXPECT_EQ(Entries(dir.path).size(), 2u);
    }
    EXPECT_EQ(Testing::ReadFile(target), "old\n");
    EXPECT_EQ(Entries(dir.path), std::set<std::string>{"data.txt"});

    FileRewrite unfinished(target, "temp");
    Prepare(unfinished, "new\n");
    EXPECT_FALSE(unfinished.Commit());  // not synced yet
    EXPECT_EQ(Testing::ReadFile(target), "old\n");
    // The refused commit removes its temporary file at once, while the object still exists.
    EXPECT_EQ(Entries(dir.path), std::set<std::string>{"data.txt"});
}

TEST_F(FileRewriteTest, FailedRenameRemovesTheTemporaryFile)
{
    FileRewrite rewrite(target, "temp");
    Prepare(rewrite, "new\n");
    ASSERT_TRUE(rewrite.Finish());
    // Something else now stands under the target's name.
    unlink(target.c_str());
    // A non-empty directory under the target's name makes the rename itself fail, although Finish
    // succeeded.
    dir.MakeDir("data.txt/inside");
    EXPECT_FALSE(rewrite.Commit());
    EXPECT_EQ(Entries(dir.path), std::set<std::string>{"data.txt"});
    EXPECT_EQ(Entries(dir.Path("data.txt")), std::set<std::string>{"inside"});
}

TEST_F(FileRewriteTest, TemporaryFileThatCannotBeMade)
{
    FileRewrite rewrite(dir.Path("missing/data.txt"), "temp");
    EXPECT_FALSE(rewrite.Create());
    // Without a created file the path still shows the unfilled template, and the later steps
    // return false.
    EXPECT_EQ(rewrite.TempPath(), dir.Path("missing/tempXXXXXX"));
    EXPECT_FALSE(rewrite.Finish());
    EXPECT_FALSE(rewrite.Commit());
}

TEST_F(FileRewriteTest, BackupKeepsThePreviousContent)
{
    dir.Write("data.txt.bak", "older\n");
    chmod(target.c_str(), 0604);
    FileRewrite rewrite(target, "temp");
    Prepare(rewrite, "new\n");
    ASSERT_TRUE(rewrite.KeepTargetMode());
    ASSERT_TRUE(rewrite.Finish());
    // Called after Finish, so the new content is complete before the old is given a second name.
    // The existing backup is replaced, and the new one has the target's old mode.
    EXPECT_TRUE(rewrite.KeepBackup(target + ".bak"));
    EXPECT_TRUE(rewrite.Commit());
    EXPECT_EQ(Testing::ReadFile(target + ".bak"), "old\n");
    EXPECT_EQ(Testing::Mode(target + ".bak"), 0604u);
    EXPECT_EQ(Testing::ReadFile(target), "new\n");
    EXPECT_EQ(Entries(dir.path), (std::set<std::string>{"data.txt", "data.txt.bak"}));
}

// A run that stopped after its backup but before its commit leaves the
// backup a link of the target itself; the next backup must leave no
// temporary name beside them.
TEST_F(FileRewriteTest, BackupThatAlreadyIsALinkOfTheTarget)
{
    // POSIX rename does nothing when both names are links to the same file. A backup made by
    // linking to a temporary name and renaming that would therefore leave the temporary name
    // behind.
    ASSERT_EQ(link(target.c_str(), (target + ".bak").c_str()), 0);
    FileRewrite rewrite(target, "temp");
    Prepare(rewrite, "new\n");
    ASSERT_TRUE(rewrite.Finish());
    EXPECT_TRUE(rewrite.KeepBackup(target + ".bak"));
    EXPECT_TRUE(rewrite.Commit());
    EXPECT_EQ(Testing::ReadFile(target + ".bak"), "old\n");
    EXPECT_EQ(Testing::ReadFile(target), "new\n");
    EXPECT_EQ(Entries(dir.path), (std::set<std::string>{"data.txt", "data.txt.bak"}));
}

TEST_F(FileRewriteTest, BackupThatCannotBeMade)
{
    dir.MakeDir("data.txt.bak/inside");
    FileRewrite rewrite(target, "temp");
    Prepare(rewrite, "new\n");
    ASSERT_TRUE(rewrite.Finish());
    // The directory in the way is not empty and so cannot be replaced. The target stays as it was,
    // and Discard then removes the temporary file.
    EXPECT_FALSE(rewrite.KeepBackup(target + ".bak"));
    rewrite.Discard();
    EXPECT_EQ(Testing::ReadFile(target), "old\n");
    EXPECT_EQ(Entries(dir.path), (std::set<std::string>{"data.txt", "data.txt.bak"}));
}

}  // namespace
}  // namespace Duskmar
