/*
 * Owns at most one mkstemp file: Create sets descriptor and path together, and Remove, called by
 * the destructor and by Create itself, clears both.
 */
#include "vornel/temporary_file.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace Vornel {

TemporaryFile::TemporaryFile() : fd(-1) { }

TemporaryFile::~TemporaryFile()
{
    Remove();
}

bool TemporaryFile::Create(const std::string& prefix)
{
    Remove();
    std::vector<char> name(prefix.begin(), prefix.end());
    const char suffix[] = "XXXXXX";
    // sizeof counts the terminating NUL, which mkstemp needs.
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    path.assign(name.data());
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
        path.clear();
    }
}

}  // namespace Vornel
