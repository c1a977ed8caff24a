#ifndef DUSKMAR_ANALYSIS_PROJECT_PENDING_TEMPORARIES_H
#define DUSKMAR_ANALYSIS_PROJECT_PENDING_TEMPORARIES_H

#include <string>

namespace Duskmar {

// The names of the temporary files that the rewrites in progress have made,
// so that an interrupted run can remove them: nothing else ever would. The
// signal handler that reads them may interrupt anything, so the names live
// in storage that is never freed, each behind a flag that is set only once
// its name is complete. Any thread may note and release names.
class PendingTemporaries {
public:
    // Notes a temporary file that now exists. Returns its slot, or -1 when
    // the name is too long or all slots are taken (the file is then not
    // removed on an interrupt, but everything else works as before).
    static int Note(const std::string& path);
    // Forgets a slot (-1 is ignored) and sets it to -1: the file is gone or
    // has become a project file.
    static void Release(int& slot);
    // Removes every noted file. Safe in a signal handler: it reads only the
    // noted storage and calls only unlink, and it keeps errno.
    static void RemoveAll();
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_PROJECT_PENDING_TEMPORARIES_H
