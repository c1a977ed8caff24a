#ifndef DUSKMAR_ANALYSIS_PROJECT_RUN_CONTEXT_H
#define DUSKMAR_ANALYSIS_PROJECT_RUN_CONTEXT_H

#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "lib/date.h"
#include "lib/file_reader.h"
#include "lib/file_writer.h"
#include "lib/progress_meter.h"
#include "lib/text_string.h"

namespace Duskmar {

class Contig;
struct ContigUpdate;
class ManualGenotype;
class Options;
class Sequence;

// Everything of one duskmar run that is tied to the project on disk: the
// report and navigation streams, the reader and writer with which project
// files are read and rewritten, the run's date, the resolved paths, the tag
// types and rank thresholds of the rc file, and the fields of the tag being
// written. One per run, constructed before the rc file is read; the ACE
// reader, every read and the report writers keep a pointer to it, and read
// its members directly.
class RunContext {
public:
    RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // Makes this the context of a worker thread of a parallel run: the
    // run's settings, paths, date and tag tables, with readers, writers and
    // buffers of its own. It writes no report and no navigation file.
    void ShareSettingsOf(const RunContext& run);

    // Settings files (analysis/app/settings_file.cpp): binds settings, then
    // loads the rc file named by its rcFile, else the first ".duskmarrc"
    // found in the current directory, in HOME or under DUSKMAR_PATH. An rc
    // file that is named but cannot be opened ends in the int 1, a rejected
    // line in exit(1) after its message.
    void LoadRcFile(Options& settings);
    // Applies one rc file: its keys line by line, then its "flag" lines.
    // A rejected line throws a ParseError.
    void LoadOptionsFile(const std::string& path);

    // Resolves the project, assembly, PHD and POLY directories from the
    // bound Options and checks them, chooses the ACE file, opens the report
    // and fixes the navigation and temporary paths. Writes the chosen ACE
    // file name and, in rank mode, the rank's score limit back into the
    // Options. Reported failures end in the int 1; a missing ACE file and an
    // output or navigation name that ends in "/" in the int 2.
    void SetupFiles();

    // The rank of a whole-percent score, or the score itself when forced is
    // false and the run is in score mode.
    int ScoreToRank(int score, bool forced) const;

    // Read loading (analysis/project/read_loading.cpp): fills read from its
    // ACE record, its PHD file and its POLY file (and, with
    // "-inhibitcleartags", adds its manual genotype tags to contig). A
    // missing or unusable PHD or POLY file makes the read not valid; a
    // malformed record or file is reported and ends in the int 1.
    void ReadSequenceData(Contig& contig, Sequence& read);
    // The PHD file that read's record names, as far as the contig pass has
    // it at hand without loading anything: true with name, or with "" when
    // the read will touch no PHD file; false when that is not known yet.
    bool KnownPhdFile(const Contig& contig, const Sequence& read, std::string& name) const;

    // --- Writing the findings back into the project ---
    // Every rewrite goes through a unique temporary file beside the
    // rewritten file and one rename, so a failure leaves the old file.
    //
    // PHD tag update (analysis/project/phd_tag_update.cpp): rewrites the
    // read's PHD file with fresh tags. A read without a PHD file that can
    // be opened is passed over (a warning at verbosity 1 or more); a file
    // that cannot be rewritten is reported with the system's reason and
    // ends in the int 1.
    void UpdatePhdTags(Contig& contig, Sequence& read);
    // Copies a PHD file without this system's own tags and without its
    // END_SEQUENCE line. Unless complete, the copy must not replace the
    // file: the input ends before END_DNA (new tags would land among the
    // rows) or inside an own tag block (the rest of the file would be lost).
    enum class PhdCopy { kComplete, kEndsBeforeEndDna, kEndsInsideOwnTag };
    PhdCopy CopyPhdWithoutOwnTags(std::istream& in, std::ostream& out);
    // One PHD tag block from tagType, tagDate and tagComment.
    void WriteReadTag(std::ostream& out, int start, int end);
    void WriteReadTag(FileWriter& out, int start, int end);

    // ACE tag update (analysis/project/ace_tag_update.cpp): replaces the
    // run's own consensus tags by those of the records; a failure ends in a
    // warning and false (true also when updating is off).
    bool UpdateAceFile(const std::vector<ContigUpdate>& updates);
    // One consensus tag through writer from the four tag fields.
    void WriteConsensusTag(int start, int end);

    // "-clear" (analysis/project/tag_clearing.cpp): removes the own tags
    // from the ACE file and every PHD file it names; failures end in the
    // int 1.
    void ClearTags();

    // Navigation files (analysis/project/navigation_files.cpp): each does
    // nothing unless its file is switched on.
    void OpenNavFile();
    void WriteNavRegions(const Contig& contig);
    void CloseNavFile();
    void OpenIndelNavFile();
    void WriteIndelNavRegions(const Contig& contig);
    void CloseIndelNavFile();

    std::ofstream reportFile;
    std::ostream* reportStream;
    std::ofstream navStream;
    std::ofstream indelNavStream;
    FileReader reader;
    FileWriter writer;
    String lineBuffer;
    String workBuffer;
    StringCursor lineCursor;
    Date runDate;
    ProgressMeter progress;
    Options* options;
    String currentDir;
    String projectDir;
    std::string aceDir;
    String phdDir;
    String polyDir;
    String rcFilePath;
    std::string aceFilePath;
    String navFilePath;
    String indelNavFilePath;
    String reportPath;
    // "temp" and the run's date and time in the assembly directory. A
    // rewrite does not use this path as it stands: its base name is the
    // prefix of the unique file that the rewrite creates with mkstemp in the
    // rewritten file's own directory, so that runs started in the same
    // second, or a file planted under this name, cannot collide with it.
    String tempPath;
    String tagKind;
    std::set<std::string> columnTagTypes;
    std::set<std::string> verifiedTagTypes;
    std::set<std::string> manualTagTypes;
    std::set<std::string> columnIndelTagTypes;
    std::string hetIndelTagType;
    int rankThresholds[5];
    int rankLimit;
    bool update;
    int verbosity;
    String tagName;
    String tagType;
    String tagDate;
    String tagComment;
    std::string dateText;
    // Where not null, the manual genotypes that ReadSequenceData finds are
    // put here instead of into the contig, for a load on a helper thread
    // whose caller adds them to the contig in the reads' order.
    std::vector<ManualGenotype>* heldManualGenotypes = nullptr;

private:
    // Set-up steps, in the order SetupFiles runs them.
    void ResolveDirectories();
    void ChooseAceFile();
    void FindNamedAceFile();
    void OpenReport();
    String ResolveOutputPath(const std::string& name, const char* emptyMessage) const;

    // Loading steps (analysis/project/read_loading.cpp).
    bool ReadAcePart(Contig& contig, Sequence& read);
    bool ReadPhdPart(Contig& contig, Sequence& read, String& path);
    void ReadPhdRows(Sequence& read, const String& path);
    void ReadPhdTags(Contig& contig, Sequence& read, const String& path);
    void ReadManualTag(Contig& contig, Sequence& read, const String& path);
    void ReadPolyPart(Sequence& read, String& path);
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_PROJECT_RUN_CONTEXT_H
