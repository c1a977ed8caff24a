#ifndef DUSKMAR_ANALYSIS_MODEL_PREDICATES_H
#define DUSKMAR_ANALYSIS_MODEL_PREDICATES_H

#include <exception>
#include <string>

#include <regex.h>

namespace Duskmar {

// A test on a read name.
class StringPredicate {
public:
    virtual ~StringPredicate();
    virtual bool operator()(const std::string& name) const = 0;
};

// Selects every name.
class StringTrue : public StringPredicate {
public:
    bool operator()(const std::string& name) const override;
};

// Selects the names that a POSIX extended regular expression matches
// anywhere (case-sensitive).
class ReMatcher : public StringPredicate {
public:
    // Throws BadRegexp when the pattern does not compile.
    explicit ReMatcher(const char* pattern);
    ReMatcher(const ReMatcher&) = delete;
    ReMatcher& operator=(const ReMatcher&) = delete;
    ~ReMatcher() override;

    bool operator()(const std::string& name) const override;

private:
    regex_t expression;
};

// A pattern that regcomp rejected.
class BadRegexp : public std::exception {
public:
    explicit BadRegexp(const std::string& pattern);
    ~BadRegexp() override;

    const char* what() const noexcept override;
    const char* Pattern() const;

private:
    std::string pattern;
    std::string message;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_PREDICATES_H
