#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_BASE_CODES_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_BASE_CODES_H

namespace Duskmar {

// Byte value -> base code: A 0, C 1, G 2, T 3 (either case; a code below 4
// selects that channel's height array), N 16, '*' 32, anything else 64.
// Null until InitBaseCodeTable has run; it lives as long as the process.
extern const unsigned char* baseCodeTable;

void InitBaseCodeTable();

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_BASE_CODES_H
