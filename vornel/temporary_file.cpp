/*
 * Keeps at most one temporary file per object: Create and the destructor both go through Remove,
 * which does nothing when repeated.
 */
#include "vornel/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "vornel/live_temporary_files.h"

namespace Vornel {

TemporaryFile::TemporaryFile() : fd(-1), known(-1) { }

TemporaryFile::~TemporaryFile()
{
    Remove();
}

bool TemporaryFile::Create(const std::string& prefix)
{
    Remove();
    std::vector<char> name(prefix.begin(), prefix.end());
    const char suffix[] = "XXXXXX";
    // sizeof counts the closing NUL too, which mkostemp needs and the vector would not add.
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    // Not inherited: a program that another thread starts meanwhile would
    // hold the file open.
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    path.assign(name.data());
    known = LiveTemporaryFiles::Add(path.c_str());
    return true;
}

void TemporaryFile::Remove()
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (!path.empty()) {
        unlink(path.c_str());
        // Given up only after the unlink, so that a signal in between still finds the file listed.
        LiveTemporaryFiles::Forget(known);
        known = -1;
        path.clear();
    }
}

}  // namespace Vornel
