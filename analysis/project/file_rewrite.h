#ifndef DUSKMAR_ANALYSIS_PROJECT_FILE_REWRITE_H
#define DUSKMAR_ANALYSIS_PROJECT_FILE_REWRITE_H

#include <sys/types.h>

#include <string>

namespace Duskmar {

// Replaces one project file by a new version without ever leaving it
// half-written or lost. The new content goes to a temporary file of a unique
// name in the target's own directory (so that the final rename never crosses
// a file system); the caller writes it through a stream of its own, closes
// that stream, and then the rewrite syncs the file to disk and renames it
// over the target in one step. Until Commit succeeds the target is
// untouched; a rewrite that is not committed removes its temporary file.
//
// Use: Create, write and close TempPath(), SetMode or KeepTargetMode,
// Finish, optionally KeepBackup, Commit.
//
// Every temporary file that a rewrite makes is noted in PendingTemporaries
// until it is renamed or removed, so that an interrupted run removes it too.
// A method that fails leaves errno as the failing system call set it, for
// the caller's message; the cleanup that follows a failure does not change
// it.
class FileRewrite {
public:
    // runTempPath: the run's temporary path; its base name (after the last
    // "/") prefixes the temporary file's name.
    FileRewrite(const std::string& target, const std::string& runTempPath);
    ~FileRewrite();
    FileRewrite(const FileRewrite&) = delete;
    FileRewrite& operator=(const FileRewrite&) = delete;

    // Makes the temporary file (mode 0600). False when it cannot be made.
    bool Create();
    // The temporary file once created; before that the name pattern.
    const std::string& TempPath() const { return tempPath; }
    const std::string& Target() const { return target; }

    // Permission bits of the temporary file, set before it is renamed.
    bool SetMode(mode_t mode);
    // The target's own permission bits for the new file.
    bool KeepTargetMode();
    // Flushes the temporary file to disk and closes it; false when the data
    // may not have reached the disk.
    bool Finish();
    // Makes backupPath a copy of the target as it is now (a hard link, or a
    // copy where the file system does not link), replacing an earlier file
    // of that name only once the copy is complete.
    bool KeepBackup(const std::string& backupPath);
    // Renames the temporary file over the target. On failure the temporary
    // file is removed and the target stays as it was.
    bool Commit();
    // Removes the temporary file (also done by the destructor); errno is
    // kept.
    void Discard();

private:
    bool StageLink(std::string& staged, int& stagedSlot) const;
    bool StageCopy(std::string& staged, int& stagedSlot) const;
    bool MakeUnique(std::string& path, int& fd, int& slot) const;

    std::string target;
    std::string pattern;  // directory of target, prefix, "XXXXXX"
    std::string tempPath;
    int fd;
    int pendingSlot;  // where the temporary file is noted, -1 when nowhere
    bool created;
    bool finished;  // synced and closed without error
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_PROJECT_FILE_REWRITE_H
