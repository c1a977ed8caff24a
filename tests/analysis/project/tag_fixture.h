#ifndef DUSKMAR_TESTS_ANALYSIS_PROJECT_TAG_FIXTURE_H
#define DUSKMAR_TESTS_ANALYSIS_PROJECT_TAG_FIXTURE_H

// A temporary project with a run context bound to it, a contig whose reads
// the tests fill by hand as the read loader and the analysis would, and
// helpers to look at what a rewrite left in a directory.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/sequence.h"
#include "analysis/project/run_context.h"
#include "lib/date.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace Testing {

// 2026-12-21 09:08:07 and 2027-01-02 03:04:05 UTC.
const time_t kRunTime = 1797844087;
const time_t kLaterRunTime = 1798859045;

inline Date UtcDate(time_t t)
{
    setenv("TZ", "UTC0", 1);
    tzset();
    return Date(t);
}

// The names in a directory, "." and ".." left out.
inline std::set<std::string> Entries(const std::string& dir)
{
    const std::vector<std::string> names = ListDir(dir);
    return std::set<std::string>(names.begin(), names.end());
}

// Limits the size of files this process writes while it lives, so that a
// write past the limit fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved;
    void (*previous)(int);
};

// Permission bits do not stop the super-user.
inline bool PermissionsApply()
{
    return geteuid() != 0;
}

class TagProject {
public:
    TagProject() : contig(&options)
    {
        editDir = dir.MakeDir("edit_dir");
        phdDir = dir.MakeDir("phd_dir");
        options.tagSource = "duskMar";
        context.options = &options;
        context.runDate = UtcDate(kRunTime);
        context.phdDir = String(phdDir);
        context.aceFilePath = editDir + "p.ace";
        context.tempPath = String(editDir + "temp261221090807");
        context.tagKind = String("genotype");
        context.update = true;
        context.verbosity = 0;
        contig.consensus.name = "Contig1";
    }

    void SetConsensus(const std::string& padded)
    {
        contig.SetConsensus(padded);
        contig.consensus.name = "Contig1";
    }

    // A loaded, valid read: its whole length in the window, every genotype
    // 0 with posterior 0 until a test sets them.
    Sequence& AddRead(const std::string& name, const std::string& padded, int alignStart = 0,
        bool complemented = false)
    {
        std::unique_ptr<Sequence> owned(new Sequence(&options));
        Sequence& read = *owned;
        read.Setup(String(name), alignStart, complemented, &context);
        read.SetPaddedSequence(String(padded));
        read.AllocateTraceData();
        for (int i = 1; i <= read.unpaddedLength; ++i)
            read.base2[i] = read.base1[i];
        read.qualityStart = 1;
        read.qualityEnd = read.unpaddedLength;
        read.phdFile = String(name + ".phd.1");
        read.contig = &contig;
        read.nameIndex = static_cast<int>(contig.readNames.size());
        contig.readNames.push_back(name);
        contig.readsByName[name] = &read;
        contig.Append(owned);
        return read;
    }

    // Sets a read's genotype at unpadded index k (contig orientation).
    static void SetCall(Sequence& read, int k, char b1, char b2, int code, float posterior)
    {
        read.base1[k] = b1;
        read.base2[k] = b2;
        read.genotype[k] = code;
        read.score[k] = posterior;
    }

    SnpSite& AddSite(int position, float score, bool reported = true)
    {
        SnpSite site;
        site.position = position;
        site.score = score;
        site.reported = reported;
        return contig.snpSites.Add(site)->second;
    }

    std::string PhdPath(const std::string& name) const { return phdDir + name + ".phd.1"; }

    std::string WritePhd(const std::string& name, const std::string& text) const
    {
        return dir.Write("phd_dir/" + name + ".phd.1", text);
    }

    static std::string Read(const std::string& path) { return ReadFile(path); }

    TempDir dir;
    std::string editDir;
    std::string phdDir;
    Options options;
    RunContext context;
    Contig contig;
};

// A PHD file as the trace converter writes it, with the given rows and,
// between END_DNA and END_SEQUENCE, the given tail.
inline std::string PhdText(
    const std::string& name, const std::vector<std::string>& rows, const std::string& tail = "\n")
{
    std::string text = "BEGIN_SEQUENCE " + name + "\n\nBEGIN_COMMENT\nCHROMAT_FILE: " + name +
        "\nABI_THUMBPRINT: 0\nPHRED_VERSION: vornel\nCALL_METHOD: phred\n"
        "QUALITY_LEVELS: 99\nTIME: Mon Dec 21 09:00:00 2026\n"
        "TRACE_ARRAY_MIN_INDEX: 0\nTRACE_ARRAY_MAX_INDEX: 999\nCHEM: term\n"
        "DYE: big\nEND_COMMENT\n\nBEGIN_DNA\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text + "END_DNA\n" + tail + "END_SEQUENCE\n";
}

// n rows of quality 30 with peaks 10 apart.
inline std::vector<std::string> Rows(const std::string& bases)
{
    std::vector<std::string> rows;
    for (size_t i = 0; i < bases.size(); ++i)
        rows.push_back(std::string(1, bases[i]) + " 30 " + std::to_string(10 * (i + 1)));
    return rows;
}

// One PHD tag block as this system writes it (a blank line before it).
inline std::string PhdTag(const std::string& type, int start, int end,
    const std::string& comment = "", const std::string& source = "duskMar",
    const std::string& date = "12/21/26 09:08:07")
{
    std::string block = "\nBEGIN_TAG\nTYPE: " + type + "\nSOURCE: " + source +
        "\nUNPADDED_READ_POS: " + std::to_string(start) + " " + std::to_string(end) +
        "\nDATE: " + date + "\n";
    if (!comment.empty())
        block += "BEGIN_COMMENT\n" + comment + "\nEND_COMMENT\n";
    return block + "END_TAG\n";
}

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_ANALYSIS_PROJECT_TAG_FIXTURE_H
