/*
 * Tests for a suffix; checking sizes first keeps the unsigned offset from wrapping.
 */
#include "lib/text_suffix.h"

namespace Duskmar {

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
        text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace Duskmar
