#ifndef DUSKMAR_LIB_FILE_NAMES_H
#define DUSKMAR_LIB_FILE_NAMES_H

#include <string>

namespace Duskmar {

// Whether path names a regular file (a symbolic link is followed).
bool IsRegularFile(const std::string& path);

// Whether name names a file of the directory it is looked up in: not
// empty, no "/", and neither "." nor "..".
bool IsPlainFileName(const std::string& name);

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_FILE_NAMES_H
