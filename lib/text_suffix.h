#ifndef DUSKMAR_LIB_TEXT_SUFFIX_H
#define DUSKMAR_LIB_TEXT_SUFFIX_H

#include <string>

namespace Duskmar {

// Whether text ends with tail (every text ends with the empty one).
bool EndsWith(const std::string& text, const std::string& tail);

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_TEXT_SUFFIX_H
