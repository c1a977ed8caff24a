#include "vornel/output_text.h"

#include <algorithm>

namespace Vornel {

void OutputText::Append(const std::string& text)
{
    if (text.empty())
        return;
    char* at = Room(text.size());
    std::memcpy(at, text.data(), text.size());
    Commit(at + text.size());
}

// Doubling keeps the growth rare; the buffer then serves every later file
// of the run as it is.
void OutputText::Grow(std::size_t n)
{
    buffer_.resize(std::max(2 * buffer_.size(), used_ + n));
}

}  // namespace Vornel
