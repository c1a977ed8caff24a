#ifndef DUSKMAR_LIB_LINE_WORDS_H
#define DUSKMAR_LIB_LINE_WORDS_H

#include <string>
#include <vector>

namespace Duskmar {

// The words of a line of a project or settings file, split at white space
// as IsWhiteSpace gives it.
std::vector<std::string> LineWords(const std::string& line);

// Whether line holds a char other than white space.
bool HasWord(const std::string& line);

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_LINE_WORDS_H
