#ifndef DUSKMAR_TESTS_END_TO_END_PROJECT_RUN_H
#define DUSKMAR_TESTS_END_TO_END_PROJECT_RUN_H

// A scratch project directory for one test, laid out as duskmar expects
// it, and text helpers for comparing what the programs wrote with the
// expected outputs kept beside the tests.

#include <sstream>
#include <string>

#include "support/temp_project.h"

namespace EndToEnd {

using Duskmar::Testing::Exists;
using Duskmar::Testing::Mode;
using Duskmar::Testing::ReadFile;
using Duskmar::Testing::RunResult;
using Duskmar::Testing::WriteFile;

// Every occurrence of from replaced by to.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each line of text passed through change (a function of the line's text
// without its line end); the line ends stay as they were.
template <typename Change>
std::string EachLine(const std::string& text, Change change)
{
    std::string result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        result +=
            change(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        result += '\n';
        start = end + 1;
    }
    return result;
}

// Each line that begins with prefix has everything after the prefix
// replaced by mask (for values that change from run to run: times,
// thumbprints).
inline std::string MaskLines(
    const std::string& text, const std::string& prefix, const std::string& mask = "*")
{
    return EachLine(text, [&](const std::string& line) {
        return line.compare(0, prefix.size(), prefix) == 0 ? prefix + mask : line;
    });
}

// The lines of a text that begin with prefix, each with its line end.
inline std::string LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::istringstream in(text);
    std::string line, result;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            result += line + "\n";
    return result;
}

// An expected output kept beside the tests.
inline std::string Expected(const std::string& name)
{
    return ReadFile(std::string(TEST_DATA_DIR) + "/end_to_end/" + name);
}

// A project with the four standard subdirectories.
class ScratchProject : public Duskmar::Testing::TempProject {
public:
    ScratchProject()
        : TempProject({"edit_dir", "phd_dir", "poly_dir", "chromat_dir"}, "duskmar-e2e")
    {
    }
};

// The version line that every run of duskmar begins its standard error with.
inline const std::string kVersionLines =
    "\nDUSKMAR  Version 6.18\n--------------------------------------------------------------\n";

}  // namespace EndToEnd

#endif  // DUSKMAR_TESTS_END_TO_END_PROJECT_RUN_H
