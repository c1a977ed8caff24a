/*
 * Tells what a name stands for: one test asks stat, the other judges the text without touching the
 * disk.
 */
#include "lib/file_names.h"

#include <sys/stat.h>

namespace Duskmar {

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace Duskmar
