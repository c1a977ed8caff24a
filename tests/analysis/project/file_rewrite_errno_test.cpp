// A failing FileRewrite method leaves errno as the failing system call set
// it, so that the caller can name the system's reason, also when the
// cleanup after the failure fails in turn. This test program replaces the
// calls that FileRewrite makes (it is linked in statically) by ones that
// can be made to fail with a chosen errno: fsync, fchmod, link and rename
// then fail without effect; close and unlink do their work and report a
// failure all the same, so that nothing is left open or behind.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "analysis/project/file_rewrite.h"
#include "analysis/project/tag_fixture.h"

namespace {

// The errno that each named call fails with; empty outside the step under
// test.
std::map<std::string, int>& Planned()
{
    static std::map<std::string, int> planned;
    return planned;
}

int PlannedError(const char* call)
{
    const auto found = Planned().find(call);
    return found == Planned().end() ? 0 : found->second;
}

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Fails with the planned errno, or does the real call.
template <typename Function, typename... Args>
int FailOrCall(const char* name, Args... args)
{
    if (const int error = PlannedError(name)) {
        errno = error;
        return -1;
    }
    return Real<Function>(name)(args...);
}

// Does the real call, then fails with the planned errno.
template <typename Function, typename... Args>
int CallThenFail(const char* name, Args... args)
{
    const int result = Real<Function>(name)(args...);
    if (const int error = PlannedError(name)) {
        errno = error;
        return -1;
    }
    return result;
}

}  // namespace

extern "C" {

int fsync(int fd)
{
    return FailOrCall<int (*)(int)>("fsync", fd);
}

int fchmod(int fd, mode_t mode)
{
    return FailOrCall<int (*)(int, mode_t)>("fchmod", fd, mode);
}

int link(const char* from, const char* to)
{
    return FailOrCall<int (*)(const char*, const char*)>("link", from, to);
}

int rename(const char* from, const char* to)
{
    return FailOrCall<int (*)(const char*, const char*)>("rename", from, to);
}

int close(int fd)
{
    return CallThenFail<int (*)(int)>("close", fd);
}

int unlink(const char* path)
{
    return CallThenFail<int (*)(const char*)>("unlink", path);
}

}  // extern "C"

namespace Duskmar {
namespace {

using Testing::Entries;
using Testing::TempDir;

// How far the rewrite is brought before the step under test.
enum class Stage { kMade, kCreated, kFinished };

struct ErrnoCase {
    const char* name;
    Stage stage;
    std::map<std::string, int> failures;
    std::function<bool(FileRewrite&)> step;
    int expected;  // errno after the failed step
    std::multiset<std::string>
        left;  // the directory's entries afterwards ("temp": the rewrite's own)
};

TEST(FileRewriteErrnoTest, EachFailureLeavesTheReasonOfTheFailingCall)
{
    const auto keepTargetMode = [](FileRewrite& r) { return r.KeepTargetMode(); };
    const auto finish = [](FileRewrite& r) { return r.Finish(); };
    const auto commit = [](FileRewrite& r) { return r.Commit(); };
    const std::vector<ErrnoCase> cases = {
        {"permission bits of no temporary file", Stage::kMade, {},
            [](FileRewrite& r) { return r.SetMode(0644); }, EBADF, {"data.txt"}},
        {"permission change fails", Stage::kCreated, {{"fchmod", EIO}}, keepTargetMode, EIO,
            {"data.txt", "temp"}},
        {"sync fails, and the close after it", Stage::kCreated, {{"fsync", EIO}, {"close", ENOSPC}},
            finish, EIO, {"data.txt", "temp"}},
        {"close fails", Stage::kCreated, {{"close", EDQUOT}}, finish, EDQUOT, {"data.txt", "temp"}},
        {"rename fails, and the removal after it", Stage::kFinished,
            {{"rename", EIO}, {"unlink", EACCES}}, commit, EIO, {"data.txt"}},
        {"no hard link, the copy's sync fails, and its cleanup", Stage::kFinished,
            {{"link", EPERM}, {"fsync", EIO}, {"close", EBADF}, {"unlink", EACCES}},
            [](FileRewrite& r) { return r.KeepBackup(r.Target() + ".bak"); }, EIO,
            {"data.txt", "temp"}},
        {"backup rename fails, and the removal after it", Stage::kFinished,
            {{"rename", EROFS}, {"unlink", EACCES}},
            [](FileRewrite& r) { return r.KeepBackup(r.Target() + ".bak"); }, EROFS,
            {"data.txt", "temp"}},
    };
    for (const ErrnoCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.Write("data.txt", "old\n");
        FileRewrite rewrite(target, "temp");
        if (c.stage != Stage::kMade) {
            ASSERT_TRUE(rewrite.Create());
            std::ofstream(rewrite.TempPath(), std::ios::binary) << "new\n";
        }
        if (c.stage == Stage::kFinished) {
            ASSERT_TRUE(rewrite.Finish());
        }

        Planned() = c.failures;
        errno = 0;
        const bool done = c.step(rewrite);
        const int error = errno;
        Planned().clear();

        EXPECT_FALSE(done);
        EXPECT_EQ(error, c.expected) << std::strerror(error);
        std::multiset<std::string> left;
        for (const std::string& name : Entries(dir.path))
            left.insert(name.rfind("temp", 0) == 0 ? "temp" : name);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(Testing::ReadFile(target), "old\n");
    }
}

// The failures that need no replaced call.
TEST(FileRewriteErrnoTest, MissingDirectoryAndTarget)
{
    TempDir dir;
    FileRewrite inMissing(dir.Path("missing/data.txt"), "temp");
    errno = 0;
    EXPECT_FALSE(inMissing.Create());
    EXPECT_EQ(errno, ENOENT);

    const std::string target = dir.Write("data.txt", "old\n");
    FileRewrite rewrite(target, "temp");
    ASSERT_TRUE(rewrite.Create());
    ASSERT_EQ(::unlink(target.c_str()), 0);
    errno = 0;
    EXPECT_FALSE(rewrite.KeepTargetMode());
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace Duskmar
