/*
 * Turns the bound options into the concrete paths, limits and report stream that the rest of a run
 * reads from its context. SetupFiles drives the work: it copies the limits, resolves the
 * directories, settles the ACE file, and then derives the output paths, most of which build on the
 * assembly directory found before. It dereferences the options pointer, which starts null, so
 * settings must be bound first. Failures print a message to standard error and leave as a thrown
 * int, 1 or 2. ScoreToRank later applies the same thresholds that set the score limit here.
 */
#include "analysis/project/run_context.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "analysis/model/options.h"
#include "lib/char_class.h"
#include "lib/directory.h"

namespace Duskmar {

namespace {

const int kBufferSize = 131072;
const int kWorkCapacity = 1024;

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// The number that an assembly file name carries: the leading decimal
// integer of the word just past the "." that follows the first ".ace"
// (0 when the word holds none). Only names that contain ".ace" count;
// -1 for the others.
long AceFileNumber(const std::string& name)
{
    size_t at = name.find(".ace");
    if (at == std::string::npos)
        return -1;
    // Searching from at + 1 skips the "." of ".ace" itself, so "x.ace.12" yields the word "12",
    // while a plain "x.ace" has no further dot and yields an empty word.
    size_t dot = name.find('.', at + 1);
    size_t start = dot == std::string::npos ? name.size() : dot + 1;
    while (start < name.size() && IsWhiteSpace(name[start]))
        ++start;
    size_t stop = start;
    while (stop < name.size() && !IsWhiteSpace(name[stop]))
        ++stop;
    std::string word = name.substr(start, stop - start);
    // strtol stops at the first character that is no digit, so "12.bak" still counts as 12, and a
    // word such as "bak" gives 0.
    return std::strtol(word.c_str(), nullptr, 10);
}

// Directory::Check with the run's way of reporting a failure.
void CheckDirectory(const std::string& path, bool mustRead, bool mustWrite)
{
    try {
        Directory::Check(path.c_str(), mustRead, mustWrite);
    } catch (const Directory::Exception& e) {
        std::cerr << "ERROR: " << e.Message() << " " << e.Path() << std::endl;
        throw 1;
    }
}

}  // namespace

// Two initializers read other members: lineCursor is bound to lineBuffer, and dateText is
// formatted from runDate. Both rely on the declaration order in the class, which must keep the
// source member ahead of its user.
RunContext::RunContext()
    : reportStream(nullptr),
      reader(kBufferSize),
      writer(kBufferSize),
      lineBuffer(kWorkCapacity - 1),
      workBuffer(kWorkCapacity - 1),
      lineCursor(lineBuffer),
      progress(100),
      options(nullptr),
      currentDir(CurrentDirectory()),
      hetIndelTagType("heterozygoteIndel"),
      rankThresholds{99, 95, 90, 70, 50},
      rankLimit(0),
      update(true),
      verbosity(0),
      dateText(runDate.Format("%D/%M/%y %h:%m:%s").AsStdString())
{
}

void RunContext::ShareSettingsOf(const RunContext& run)
{
    runDate = run.runDate;
    // Only the pointer is copied, so both contexts work on one Options object, which must outlive
    // them; a change made through either is seen by the other.
    options = run.options;
    currentDir = run.currentDir;
    projectDir = run.projectDir;
    aceDir = run.aceDir;
    phdDir = run.phdDir;
    polyDir = run.polyDir;
    rcFilePath = run.rcFilePath;
    aceFilePath = run.aceFilePath;
    navFilePath = run.navFilePath;
    indelNavFilePath = run.indelNavFilePath;
    reportPath = run.reportPath;
    tempPath = run.tempPath;
    tagKind = run.tagKind;
    columnTagTypes = run.columnTagTypes;
    verifiedTagTypes = run.verifiedTagTypes;
    manualTagTypes = run.manualTagTypes;
    columnIndelTagTypes = run.columnIndelTagTypes;
    hetIndelTagType = run.hetIndelTagType;
    std::copy(std::begin(run.rankThresholds), std::end(run.rankThresholds), rankThresholds);
    rankLimit = run.rankLimit;
    update = run.update;
    verbosity = run.verbosity;
    tagName = run.tagName;
    tagType = run.tagType;
    tagDate = run.tagDate;
    tagComment = run.tagComment;
    dateText = run.dateText;
}

void RunContext::SetupFiles()
{
    rankLimit = options->rankLimit;
    // With the initial thresholds, a rankLimit of 2 takes rankThresholds[1] and sets the score
    // limit to 95. A rankLimit of 0 is score mode and leaves the limit in the options untouched.
    if (rankLimit >= 1 && rankLimit <= 5)
        options->scoreLimit = static_cast<float>(rankThresholds[rankLimit - 1]);
    else if (rankLimit > 5)
        // Rank 6 holds every score below the fifth threshold, so its limit
        // lets every site through.
        options->scoreLimit = 0.0f;

    update = options->update;
    tagKind = String(options->tagType);
    verbosity = options->verbosity;

    ResolveDirectories();
    if (options->aceFile.empty())
        ChooseAceFile();
    else
        FindNamedAceFile();

    reportPath = ResolveOutputPath(options->outputFile, "ERROR: no output file specified in ");
    OpenReport();

    navFilePath = ResolveOutputPath(options->navFile, "ERROR: no nav file specified in ");
    if (!navFilePath.EndsWith(".nav"))
        navFilePath.Append(".nav");
    indelNavFilePath =
        ResolveOutputPath(options->indelNavFile, "ERROR: no indel nav file specified in ");
    if (!indelNavFilePath.EndsWith(".nav"))
        indelNavFilePath.Append(".nav");

    tempPath = String(aceDir) + runDate.Format("temp%y%M%D%h%m%s");
}

// Paths are joined by plain concatenation with no "/" added, so each left-hand part has to end in
// one already.
void RunContext::ResolveDirectories()
{
    const std::string& project = options->projectDir;
    std::string projectPath = IsAbsolute(project) ? project : currentDir.AsStdString() + project;

    std::string assembly = options->aceDir;
    if (!IsAbsolute(assembly)) {
        // A project path that points into its own assembly directory is
        // moved back to the project, but only where the setting is a whole
        // last component: "myedit_dir/" is not "edit_dir/".
        size_t n = assembly.size();
        // For the project "/data/p/edit_dir/" and the setting "edit_dir/", n is 9 and the path
        // shrinks to "/data/p/". The size test also keeps the index of the preceding "/" in range.
        if (n > 0 && projectPath.size() > n &&
            projectPath.compare(projectPath.size() - n, n, assembly) == 0 &&
            projectPath[projectPath.size() - n - 1] == '/')
            projectPath.erase(projectPath.size() - n);
        assembly = projectPath + assembly;
    }
    // Stored only after the trimming above, so that the PHD and POLY directories below start from
    // the same project path.
    projectDir = String(projectPath);
    CheckDirectory(assembly, true, update);
    aceDir = assembly;

    std::string phd = IsAbsolute(options->phdDir) ? options->phdDir : projectPath + options->phdDir;
    CheckDirectory(phd, true, update);
    phdDir = String(phd);

    std::string poly =
        IsAbsolute(options->polyDir) ? options->polyDir : projectPath + options->polyDir;
    CheckDirectory(poly, true, update);
    polyDir = String(poly);
}

// Picks the highest number, compared as a number: "x.ace.10" beats "x.ace.2". On a tie the name
// listed first stays.
void RunContext::ChooseAceFile()
{
    Directory listing(aceDir.c_str());
    long best = -1;
    const std::string* chosen = nullptr;
    for (const std::string& name : listing.files) {
        long number = AceFileNumber(name);
        if (number > best) {
            best = number;
            chosen = &name;
        }
    }
    if (chosen == nullptr) {
        std::cerr << "ERROR: no ACE file was found in " << aceDir;
        throw 2;
    }
    // chosen points into listing, so the name is copied out while listing is still alive.
    options->aceFile = *chosen;
    aceFilePath = aceDir + *chosen;
}

void RunContext::FindNamedAceFile()
{
    const std::string& name = options->aceFile;
    aceFilePath = name;
    // The name is tried as given first, and a relative one then in the assembly directory. If
    // neither opens, aceFilePath keeps the given name and no error is raised here.
    if (std::ifstream(name).is_open() || IsAbsolute(name))
        return;
    std::string inAssembly = aceDir + name;
    if (std::ifstream(inAssembly).is_open())
        aceFilePath = inAssembly;
}

String RunContext::ResolveOutputPath(const std::string& name, const char* emptyMessage) const
{
    // A bare "out.txt" lands in the assembly directory, "sub/out.txt" is taken from the current
    // directory, and "/tmp/out.txt" stands as it is.
    if (name.find('/') == std::string::npos)
        return String(aceDir + name);
    String full = IsAbsolute(name) ? String(name) : currentDir + String(name);
    if (full.EndsWith('/')) {
        std::cerr << emptyMessage << full;
        throw 2;
    }
    CheckDirectory(DirectoryPart(full).AsStdString(), false, true);
    return full;
}

void RunContext::OpenReport()
{
    if (options->outputToFile) {
        try {
            reportFile.open(reportPath.data, std::ios::out | std::ios::trunc);
            if (!reportFile.is_open()) {
                reportFile.close();
                // Caught just below, where it becomes a message and the int 1.
                throw std::runtime_error(
                    "cannot open `" + reportPath.AsStdString() + "' for writing");
            }
        } catch (const std::runtime_error& e) {
            std::cerr << "ERROR: " << e.what() << std::endl;
            throw 1;
        }
        std::cerr << "Writing output to file " << reportPath << "\n" << std::endl;
        reportStream = &reportFile;
    } else {
        std::cerr << "Writing output to standard output.\n" << std::endl;
        reportStream = &std::cout;
    }
    // The flag stays set on the stream, so later padded fields are left-aligned without asking for
    // it again.
    reportStream->setf(std::ios::left, std::ios::adjustfield);
}

int RunContext::ScoreToRank(int score, bool forced) const
{
    if (!forced && rankLimit == 0)
        return score;
    // The first threshold reached wins, which is right only while the thresholds descend. With the
    // initial values, 92 misses 99 and 95 but reaches 90, giving rank 3; 49 reaches none and gets
    // 6.
    for (int rank = 1; rank <= 5; ++rank)
        if (score >= rankThresholds[rank - 1])
            return rank;
    return 6;
}

}  // namespace Duskmar
