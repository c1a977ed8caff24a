// PendingTemporaries: the temporary files that an interrupted run removes.

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/project/file_rewrite.h"
#include "analysis/project/pending_temporaries.h"
#include "analysis/project/tag_fixture.h"

namespace Duskmar {
namespace {

using Testing::Entries;
using Testing::TempDir;

// Checks the process-wide list of temporary files: FileRewrite enters a file while its rewrite is
// under way, and RemoveAll deletes what is still entered. Committing or discarding a rewrite ends
// its entry. The tests cover a single thread, many threads at once, and the limits of the list
// when Note and Release are called directly.
TEST(PendingTemporariesTest, RemovesTheFilesOfRewritesInProgressOnly)
{
    TempDir dir;
    const std::string done = dir.Write("done.txt", "old\n");
    const std::string open = dir.Write("open.txt", "old\n");
    FileRewrite committed(done, "temp");
    ASSERT_TRUE(committed.Create());
    std::ofstream(committed.TempPath(), std::ios::binary) << "new\n";
    ASSERT_TRUE(committed.Finish());
    ASSERT_TRUE(committed.Commit());
    FileRewrite discarded(done, "temp");
    ASSERT_TRUE(discarded.Create());
    discarded.Discard();
    FileRewrite inProgress(open, "temp");
    ASSERT_TRUE(inProgress.Create());
    // The two targets and the temporary file of the open rewrite; the other two rewrites have left
    // nothing.
    EXPECT_EQ(Entries(dir.path).size(), 3u);

    // RemoveAll must leave errno alone, so that code interrupted between a system call and its
    // error check still sees the right reason.
    errno = EIO;
    PendingTemporaries::RemoveAll();
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(Entries(dir.path), (std::set<std::string>{"done.txt", "open.txt"}));
    EXPECT_EQ(Testing::ReadFile(done), "new\n");
    EXPECT_EQ(Testing::ReadFile(open), "old\n");
}

// Workers of a parallel run each keep many rewrites ready at once, and an
// interrupt must remove every one of them.
TEST(PendingTemporariesTest, RemovesTheRewritesThatManyThreadsKeepReady)
{
    const int kThreads = 8;
    const int kEach = 40;
    TempDir dir;
    const std::string target = dir.Write("read.phd.1", "old\n");
    // The outer vector has its full size before any thread starts. Each thread then touches only
    // its own element, so no lock is needed.
    std::vector<std::vector<std::unique_ptr<FileRewrite>>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop changes it while the threads run.
        threads.emplace_back([&kept, &target, t] {
            for (int i = 0; i < kEach; ++i) {
                kept[t].push_back(std::make_unique<FileRewrite>(target, "temp"));
                kept[t].back()->Create();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The target and 8 * 40 = 320 temporary files, 321 in all. The list must therefore have room
    // for at least 320 names.
    EXPECT_EQ(Entries(dir.path).size(), 1u + kThreads * kEach);

    PendingTemporaries::RemoveAll();
    EXPECT_EQ(Entries(dir.path), (std::set<std::string>{"read.phd.1"}));
    EXPECT_EQ(Testing::ReadFile(target), "old\n");
}

TEST(PendingTemporariesTest, NamesThatDoNotFitAreNotNoted)
{
    EXPECT_EQ(PendingTemporaries::Note(std::string(5000, 'x')), -1);
    std::vector<int> slots;
    // Takes slots until the list is full and Note answers -1, which is what ends the loop.
    for (int slot; (slot = PendingTemporaries::Note("/nonexistent/temp")) >= 0;)
        slots.push_back(slot);
    EXPECT_FALSE(slots.empty());
    EXPECT_EQ(std::set<int>(slots.begin(), slots.end()).size(), slots.size());
    PendingTemporaries::Release(slots.front());
    // Release resets the caller's variable to -1. The loop at the end passes this one in again, so
    // releasing -1 must do nothing.
    EXPECT_EQ(slots.front(), -1);
    int again = PendingTemporaries::Note("/nonexistent/temp");
    EXPECT_GE(again, 0);
    PendingTemporaries::Release(again);
    // The list is shared by the whole process, so slots kept here would be lacking in later tests.
    for (int& slot : slots)
        PendingTemporaries::Release(slot);
}

}  // namespace
}  // namespace Duskmar
