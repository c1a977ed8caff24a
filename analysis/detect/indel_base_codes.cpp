#include "analysis/detect/indel_base_codes.h"

#include <mutex>

namespace Duskmar {

const unsigned char* baseCodeTable = nullptr;

namespace {

void BuildBaseCodeTable()
{
    static unsigned char table[256];
    for (unsigned char& code : table)
        code = 64;
    const char* letters[] = {"Aa", "Cc", "Gg", "Tt"};
    for (int c = 0; c < 4; ++c) {
        table[static_cast<unsigned char>(letters[c][0])] = static_cast<unsigned char>(c);
        table[static_cast<unsigned char>(letters[c][1])] = static_cast<unsigned char>(c);
    }
    table[static_cast<unsigned char>('N')] = 16;
    table[static_cast<unsigned char>('n')] = 16;
    table[static_cast<unsigned char>('*')] = 32;
    baseCodeTable = table;
}

}  // namespace

// Contigs analysed side by side reach this at once: every caller must see
// the table complete.
void InitBaseCodeTable()
{
    static std::once_flag built;
    std::call_once(built, &BuildBaseCodeTable);
}

}  // namespace Duskmar
