#ifndef DUSKMAR_ANALYSIS_APP_XML_OUT_FILE_H
#define DUSKMAR_ANALYSIS_APP_XML_OUT_FILE_H

#include <ostream>
#include <string>

#include "analysis/app/out_file.h"

namespace Duskmar {

class Contig;
class Options;
class RunContext;

// The report as an XML document under a "report" element: the same findings
// as the plain report through the same block switches, values separated by
// single blanks. Names, paths and comments come from the project's files,
// so every text is escaped and characters that XML 1.0 does not allow are
// left out: one odd read name must not make the whole document unreadable.
class XMLOutFile : public OutFile<char> {
public:
    XMLOutFile(std::ostream* out, const Options* options, RunContext* context);
    ~XMLOutFile() override;

    void WriteHeader() override;
    void WriteContig(const Contig& contig) override;
    void WriteFooter() override;

    // The snp_genotype block, or with column the manual_snp block.
    void WriteGenotypeBlock(const Contig& contig, bool column);
    void WriteSampleBlock(const Contig& contig);

private:
    void WriteCommandLine();
    void WriteSnpSiteBlock(const Contig& contig);
    void WriteIndelSiteBlock(const Contig& contig);
    void WriteManualIndelBlock(const Contig& contig);
    void WriteManualGenotypeBlock(const Contig& contig);
    void WriteVerifiedBlock(const Contig& contig);
    void WriteMicrosatelliteBlock(const Contig& contig);
    void WriteCoverageBlock(const Contig& contig);

    // The consensus position of an aligned position and, when the reference
    // is shown, a blank and its reference position.
    void WritePositions(const Contig& contig, int position);
    // "\n" + indent + "<name>" + the escaped text + "</name>".
    void WriteElement(const char* indent, const char* name, const std::string& text);
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_APP_XML_OUT_FILE_H
