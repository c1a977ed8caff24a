#ifndef DUSKMAR_ANALYSIS_PROJECT_ACE_FORMAT_H
#define DUSKMAR_ANALYSIS_PROJECT_ACE_FORMAT_H

// The lines of the ACE file that its rewriters (the tag update and the tag
// clearing) must recognise alike.

#include "lib/text_string.h"

namespace Duskmar {
namespace AceFormat {

// The line that closes a tag block: "}" alone, white space after it (a
// carriage return) ignored.
inline bool IsTagBlockEnd(const String& line)
{
    String trimmed(line);
    trimmed.TrimRight();
    return trimmed.length == 1 && trimmed.data[0] == '}';
}

}  // namespace AceFormat
}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_PROJECT_ACE_FORMAT_H
