#ifndef DUSKMAR_LIB_PARSE_ERROR_H
#define DUSKMAR_LIB_PARSE_ERROR_H

#include <exception>
#include <string>

namespace Duskmar {

// A rejected input or setting: the message, where the input came from (a
// file name, "COMMAND LINE", ".vornelrc file"; empty when not known) and
// the line number (0 when not known). what() composes the three.
class ParseError : public std::exception {
public:
    ParseError(const std::string& message, const std::string& source, int line);
    ~ParseError() override;

    // "in <source>" and "line <n>" (each only when given, no separator
    // between them), ": " after either, then the message.
    const char* what() const noexcept override;

    std::string source;
    int line;
    std::string message;

private:
    std::string Compose() const;

    // The text handed out by what(), kept here so that it lives as long as
    // the exception.
    mutable std::string composed;
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_PARSE_ERROR_H
