#include "lib/parse_error.h"

namespace Duskmar {

ParseError::ParseError(const std::string& message, const std::string& source, int line)
    : source(source), line(line), message(message), composed(Compose())
{
}

ParseError::~ParseError() = default;

std::string ParseError::Compose() const
{
    std::string text;
    if (!source.empty())
        text += "in " + source;
    if (line != 0)
        text += "line " + std::to_string(line);
    if (!text.empty())
        text += ": ";
    text += message;
    return text;
}

const char* ParseError::what() const noexcept
{
    // Recomposed only when a member was changed, so that a text handed out
    // before stays valid.
    try {
        std::string now = Compose();
        if (now != composed)
            composed.swap(now);
    } catch (...) {
        // Out of memory: the text composed earlier is the best answer left.
    }
    return composed.c_str();
}

}  // namespace Duskmar
