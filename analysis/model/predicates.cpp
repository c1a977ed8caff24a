#include "analysis/model/predicates.h"

namespace Duskmar {

StringPredicate::~StringPredicate() = default;

bool StringTrue::operator()(const std::string&) const
{
    return true;
}

ReMatcher::ReMatcher(const char* pattern)
{
    const char* text = pattern ? pattern : "";
    // A pattern that fails to compile leaves nothing to free: the
    // constructor throws before the object exists.
    if (regcomp(&expression, text, REG_EXTENDED | REG_NOSUB) != 0)
        throw BadRegexp(text);
}

ReMatcher::~ReMatcher()
{
    regfree(&expression);
}

bool ReMatcher::operator()(const std::string& name) const
{
    return regexec(&expression, name.c_str(), 0, nullptr, 0) == 0;
}

BadRegexp::BadRegexp(const std::string& pattern)
    : pattern(pattern), message("invalid regular expression: `" + pattern + "'")
{
}

BadRegexp::~BadRegexp() = default;

const char* BadRegexp::what() const noexcept
{
    return message.c_str();
}

const char* BadRegexp::Pattern() const
{
    return pattern.c_str();
}

}  // namespace Duskmar
