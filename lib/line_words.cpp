#include "lib/line_words.h"

#include "lib/char_class.h"

namespace Duskmar {

std::vector<std::string> LineWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsWhiteSpace(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsWhiteSpace(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool HasWord(const std::string& line)
{
    for (char c : line)
        if (!IsWhiteSpace(c))
            return true;
    return false;
}

}  // namespace Duskmar
