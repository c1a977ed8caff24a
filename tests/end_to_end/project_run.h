#ifndef DUSKMAR_TESTS_END_TO_END_PROJECT_RUN_H
#define DUSKMAR_TESTS_END_TO_END_PROJECT_RUN_H

// A scratch project directory for one test, laid out as duskmar expects
// it, and text helpers for comparing what the programs wrote with the
// expected outputs kept beside the tests.

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// The files that the runs rewrite, those of edit_dir/ and phd_dir/, by
// path relative to the project.
using Files = std::map<std::string, std::string>;

inline Files Snapshot(const ScratchProject& project)
{
    Files files;
    for (const std::string sub : {"edit_dir", "phd_dir"})
        for (const std::string& name : project.List(sub))
            files[sub + "/" + name] = project.Read(sub + "/" + name);
    return files;
}

// The run's date and time, which the tags carry, made a placeholder.
inline std::string WithoutDates(const std::string& text)
{
    static const std::regex aceDate(" [0-9]{6}:[0-9]{6}\n");
    static const std::regex phdDate("DATE: [0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(std::regex_replace(text, aceDate, " *\n"), phdDate, "DATE: *");
}

inline Files WithoutDates(Files files)
{
    for (auto& file : files)
        file.second = WithoutDates(file.second);
    return files;
}

// About count of the calls 1..total, spread evenly; the step is odd, so
// that the points do not keep falling on the same call of each file's
// rewrite (write, permissions, sync, rename). The last call is always one.
inline std::vector<unsigned long> CallPoints(unsigned long total, unsigned long count)
{
    std::vector<unsigned long> points;
    if (total == 0 || count == 0)
        return points;
    unsigned long step = std::max(1ul, total / count);
    if (step > 1 && step % 2 == 0)
        ++step;
    for (unsigned long n = 1; n < total; n += step)
        points.push_back(n);
    points.push_back(total);
    return points;
}

// The version line that every run of duskmar begins its standard error with.
inline const std::string kVersionLines =
    "\nDUSKMAR  Version 6.18\n--------------------------------------------------------------\n";

}  // namespace EndToEnd

#endif  // DUSKMAR_TESTS_END_TO_END_PROJECT_RUN_H
