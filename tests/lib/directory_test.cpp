/*
 * Checks how directories are listed and tested for access, how paths are split as text, and how
 * the home and working directories are found. Tests that need a disk build a small tree under the
 * fixture's temporary directory, then compare sorted name lists or turn what Directory::Check
 * throws back into text. The path splitting tests are tables of strings and create no files. The
 * working directory tests change state that the whole process shares: the fixture switches and
 * restores the directory, and PWD is set through ScopedEnv.
 */
#include "lib/directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Names = std::vector<std::string>;

using Testing::ScopedEnv;

class DirectoryTest : public testing::Test {
protected:
    void MakeFile(const std::string& name) { Testing::WriteFile(dir + "/" + name, "x"); }
    // mkdir filters its mode through the process umask, so a separate chmod sets the exact bits. A
    // failed call is recorded as a test failure, but the path is still returned.
    std::string MakeDir(const std::string& name, mode_t mode = 0700)
    {
        std::string path = dir + "/" + name;
        EXPECT_EQ(0, mkdir(path.c_str(), 0700));
        EXPECT_EQ(0, chmod(path.c_str(), mode));
        return path;
    }

    // The Message and Path of what Check throws, "" when it returns.
    std::string CheckFailure(
        const std::string& path, bool mustRead, bool mustWrite, std::string* thrownPath = nullptr)
    {
        // Catching the base class lets one handler serve the different failure classes. An
        // exception of another type passes through and fails the test.
        try {
            Directory::Check(path.c_str(), mustRead, mustWrite);
        } catch (const Directory::Exception& e) {
            // Written only on a throw, so the caller's string keeps its old value when the check
            // passes.
            if (thrownPath)
                *thrownPath = e.Path();
            return e.Message();
        }
        return "";
    }

    Testing::TempDir temp{"directory"};
    // Must stay below temp, because members are initialised in declaration order and this one
    // copies temp's path.
    std::string dir = temp.path;
};

TEST_F(DirectoryTest, ListsSortedNamesWithoutHiddenEntries)
{
    MakeFile("b");
    MakeFile("a");
    MakeFile(".hidden");
    MakeFile("B");
    MakeDir("sub");
    MakeDir("Zsub");
    Directory listing(dir.c_str());
    // The order goes by byte value, not by alphabet: 'B' is 66 and 'a' is 97, so "B" comes first.
    EXPECT_EQ((Names{"B", "a", "b"}), listing.files);
    EXPECT_EQ((Names{"Zsub", "sub"}), listing.subdirectories);

    // A second read replaces the lists instead of adding to them. With true, names that begin with
    // a dot come in, and "." and ".." count as subdirectories.
    ASSERT_TRUE(listing.Read(dir.c_str(), true));
    EXPECT_EQ((Names{".hidden", "B", "a", "b"}), listing.files);
    EXPECT_EQ((Names{".", "..", "Zsub", "sub"}), listing.subdirectories);
}

TEST_F(DirectoryTest, TrailingSlashMakesNoDifference)
{
    MakeFile("f");
    MakeDir("d");
    Directory plain(dir.c_str());
    Directory slashed((dir + "/").c_str());
    EXPECT_EQ(plain.files, slashed.files);
    EXPECT_EQ(plain.subdirectories, slashed.subdirectories);
    // Pins the actual content, since the two comparisons above would also hold if both listings
    // were empty.
    EXPECT_EQ(Names{"f"}, slashed.files);
}

TEST_F(DirectoryTest, UnreadableDirectoryKeepsTheLists)
{
    MakeFile("f");
    Directory listing(dir.c_str());
    std::string missing = dir + "/missing";
    // A failed Read reports false and leaves the lists from the earlier read in place. The
    // constructor below has no result to return, so a missing directory shows only as two empty
    // lists.
    EXPECT_FALSE(listing.Read(missing.c_str(), false));
    EXPECT_EQ(Names{"f"}, listing.files);
    Directory empty(missing.c_str());
    EXPECT_TRUE(empty.files.empty());
    EXPECT_TRUE(empty.subdirectories.empty());
}

TEST_F(DirectoryTest, SymbolicLinksCountAsWhatTheyReach)
{
    MakeDir("real");
    MakeFile("file");
    ASSERT_EQ(0, symlink((dir + "/real").c_str(), (dir + "/to_dir").c_str()));
    ASSERT_EQ(0, symlink((dir + "/file").c_str(), (dir + "/to_file").c_str()));
    // symlink does not need its target to exist, so this call succeeds and leaves a link that
    // leads nowhere.
    ASSERT_EQ(0, symlink((dir + "/nowhere").c_str(), (dir + "/dangling").c_str()));
    Directory listing(dir.c_str());
    EXPECT_EQ((Names{"real", "to_dir"}), listing.subdirectories);
    EXPECT_EQ((Names{"file", "to_file"}), listing.files) << "a dangling link is left out";
}

TEST_F(DirectoryTest, CheckThrowsOneClassPerFailure)
{
    MakeFile("file");
    // 0500 lets the owner read and search but not write; 0300 lets the owner write and search but
    // not read.
    std::string readOnly = MakeDir("read_only", 0500);
    std::string writeOnly = MakeDir("write_only", 0300);
    // An empty message means that Check returns. Permissions matter only when asked for, so
    // readOnly passes with mustWrite false. A path that runs through a regular file, such as
    // file/child, is reported like a missing one. A name of NAME_MAX + 1 bytes is one over the
    // limit and gives the general access error.
    const struct {
        std::string path;
        bool mustRead;
        bool mustWrite;
        const char* message;
    } cases[] = {
        {dir, true, true, ""},
        {dir + "/", true, true, ""},
        {dir + "/file", false, false, "not a directory"},
        {dir + "/missing", false, false, "no such file or directory:"},
        {dir + "/missing/child", true, false, "no such file or directory:"},
        {dir + "/file/child", false, false, "no such file or directory:"},
        {readOnly, true, true, "could not write to directory:"},
        {readOnly, true, false, ""},
        {readOnly, false, false, ""},
        {writeOnly, true, false, "could not read directory:"},
        {writeOnly, false, true, ""},
        {dir + "/" + std::string(NAME_MAX + 1, 'n'), false, false, "could not access directory:"},
        {"", false, false, "no such file or directory:"},
    };
    for (const auto& c : cases) {
        std::string thrownPath;
        EXPECT_EQ(c.message, CheckFailure(c.path, c.mustRead, c.mustWrite, &thrownPath))
            << c.path << " read " << c.mustRead << " write " << c.mustWrite;
        // On a throw the exception must carry the path exactly as it was passed, even the empty
        // one. Rows that pass leave thrownPath unset.
        if (*c.message) {
            EXPECT_EQ(c.path, thrownPath);
        }
    }
}

TEST_F(DirectoryTest, CheckSaysPermissionDeniedWhenThePathCannotBeExamined)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may examine every path";
    // Without the search bit on closed, looking up child fails with a permission error whether or
    // not child exists.
    std::string closed = MakeDir("closed", 0000);
    EXPECT_EQ("permission denied", CheckFailure(closed + "/child", false, false));
}

// Matches the thrown type, which a comparison of messages cannot do. EXPECT_THROW also accepts a
// class derived from the one named.
TEST_F(DirectoryTest, CheckThrowsTheSubclassesByType)
{
    MakeFile("file");
    EXPECT_THROW(Directory::Check((dir + "/file").c_str(), false, false), Directory::NotADirectory);
    EXPECT_THROW(Directory::Check((dir + "/missing").c_str(), false, false), Directory::NotFound);
    EXPECT_THROW(
        Directory::Check(MakeDir("ro", 0500).c_str(), false, true), Directory::NotWriteable);
    EXPECT_THROW(
        Directory::Check(MakeDir("wo", 0300).c_str(), true, false), Directory::NotReadable);
    EXPECT_THROW(
        Directory::Check((dir + "/" + std::string(NAME_MAX + 1, 'n')).c_str(), false, false),
        Directory::AccessError);
    EXPECT_NO_THROW(Directory::Check(dir.c_str(), true, true));
}

TEST(DirectoryExceptions, FixedMessagesAndThePath)
{
    // Runs parallel to messages, and the loop bound must match both arrays. Index 3, for example,
    // pairs NotADirectory with "not a directory" and the path "p4".
    std::unique_ptr<Directory::Exception> all[] = {
        std::make_unique<Directory::NotFound>("p1"),
        std::make_unique<Directory::PermissionDenied>("p2"),
        std::make_unique<Directory::AccessError>("p3"),
        std::make_unique<Directory::NotADirectory>("p4"),
        std::make_unique<Directory::NotReadable>("p5"),
        std::make_unique<Directory::NotWriteable>("p6"),
    };
    const char* messages[] = {
        "no such file or directory:",
        "permission denied",
        "could not access directory:",
        "not a directory",
        "could not read directory:",
        "could not write to directory:",
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(messages[i], all[i]->Message());
        EXPECT_EQ("p" + std::to_string(i + 1), all[i]->Path());
        EXPECT_EQ(all[i]->path, all[i]->Path());
    }
}

TEST(PathFunctions, TakePathsApart)
{
    // The directory part keeps its slash, so directoryPart followed by baseName gives the path
    // back in each row. The extension follows the last dot of the base name, "gz" for x.tar.gz. It
    // is empty for .profile, whose only dot comes first, and for a/b.c/d, whose dot lies in the
    // directory part.
    const struct {
        const char* path;
        const char* directoryPart;
        const char* baseName;
        const char* extension;
    } cases[] = {
        {"a/b", "a/", "b", ""},
        {"b", "", "b", ""},
        {"a/b.c/d", "a/b.c/", "d", ""},
        {".profile", "", ".profile", ""},
        {"x.tar.gz", "", "x.tar.gz", "gz"},
        {"/abs/file.ace.1", "/abs/", "file.ace.1", "1"},
        {"dir/", "dir/", "", ""},
        {"", "", "", ""},
        {"a.", "", "a.", ""},
    };
    for (const auto& c : cases) {
        String path(c.path);
        EXPECT_EQ(c.directoryPart, DirectoryPart(path).AsStdString()) << c.path;
        EXPECT_EQ(c.baseName, BaseName(path).AsStdString()) << c.path;
        EXPECT_EQ(c.extension, Extension(path).AsStdString()) << c.path;
    }
}

TEST(PathFunctions, ParentDirectoryCutsOneTrailingSlashFromItsArgument)
{
    // One slash is cut first and the parent is taken from what remains. "a/b/" becomes "a/b" with
    // parent "a/", while "a//" becomes "a/", whose parent is "a/" again because a slash still ends
    // it.
    const struct {
        const char* path;
        const char* parent;
        const char* after;
    } cases[] = {
        {"a/b/", "a/", "a/b"},
        {"a/b", "a/", "a/b"},
        {"a//", "a/", "a/"},
        {"b/", "", "b"},
        {"/", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        String path(c.path);
        // Has to run before the check of after, as this call is what shortens path.
        EXPECT_EQ(c.parent, ParentDirectory(path).AsStdString()) << c.path;
        EXPECT_EQ(c.after, path.AsStdString()) << c.path;
    }
}

TEST(PathFunctions, HomeDirectoryEndsInASlash)
{
    {
        // Each case sits in its own block so that its ScopedEnv ends before the next one sets
        // HOME.
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ("", HomeDirectory().AsStdString());
    }
    {
        ScopedEnv home("HOME", "/home/u/");
        EXPECT_EQ("/home/u/", HomeDirectory().AsStdString());
    }
    {
        ScopedEnv home("HOME", "/home/u");
        EXPECT_EQ("/home/u/", HomeDirectory().AsStdString());
    }
    {
        // Set but empty differs from unset: the slash is still added, giving "/" and not "".
        ScopedEnv home("HOME", "");
        EXPECT_EQ("/", HomeDirectory().AsStdString());
    }
}

// Runs the test body inside a fresh directory reached through a symbolic
// link, so that PWD and getcwd can give different names for it.
class CurrentDirectoryTest : public DirectoryTest {
protected:
    void SetUp() override
    {
        DirectoryTest::SetUp();
        // Resolves links in the temporary path itself, so that real is the same text that getcwd
        // gives.
        real = std::filesystem::canonical(MakeDir("real")).string();
        link = dir + "/link";
        ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
        char old[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(old, sizeof old));
        previous = old;
        ASSERT_EQ(0, chdir(link.c_str()));
    }
    // Leaves the temporary directory before the fixture's members are destroyed, and gives later
    // tests the directory they started from.
    void TearDown() override
    {
        EXPECT_EQ(0, chdir(previous.c_str()));
        DirectoryTest::TearDown();
    }

    std::string real;
    std::string link;
    std::string previous;
};

TEST_F(CurrentDirectoryTest, PwdNamingThisDirectoryIsUsed)
{
    // getcwd would give real here, so a result that starts with link shows that PWD was used.
    ScopedEnv pwd("PWD", link.c_str());
    EXPECT_EQ(link + "/", CurrentDirectory().AsStdString());
    ScopedEnv slashed("PWD", (link + "/").c_str());
    EXPECT_EQ(link + "/", CurrentDirectory().AsStdString());
}

TEST_F(CurrentDirectoryTest, StaleRelativeEmptyOrMissingPwdFallsBackToGetcwd)
{
    // "/" and "/tmp" exist but are other directories. "." does name the working directory, yet it
    // is refused because it is relative.
    const char* values[] = {"/", "/tmp", "real", ".", "", nullptr};
    std::string staleMissing = dir + "/gone";
    for (const char* value : values) {
        ScopedEnv pwd("PWD", value);
        EXPECT_EQ(real + "/", CurrentDirectory().AsStdString()) << (value ? value : "(unset)");
    }
    ScopedEnv pwd("PWD", staleMissing.c_str());
    EXPECT_EQ(real + "/", CurrentDirectory().AsStdString());
}

TEST_F(CurrentDirectoryTest, ReadCurrentListsTheWorkingDirectory)
{
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // listing.
    std::ofstream(real + "/here") << "x";
    ScopedEnv pwd("PWD", nullptr);
    // Starts with empty lists, so "here" can only come from ReadCurrent.
    Directory listing("/nonexistent-for-sure");
    ASSERT_TRUE(listing.ReadCurrent(false));
    EXPECT_EQ(Names{"here"}, listing.files);
}

}  // namespace
}  // namespace Duskmar
