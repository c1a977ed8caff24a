#ifndef DUSKMAR_ANALYSIS_APP_NORMAL_OUT_FILE_H
#define DUSKMAR_ANALYSIS_APP_NORMAL_OUT_FILE_H

#include <ostream>

#include "analysis/app/out_file.h"

namespace Duskmar {

class Contig;
class Options;
class RunContext;

// The plain report: a header, the command line and per contig a sequence of
// BEGIN_/END_ blocks in fixed-width columns. The columns rely on the stream
// being left-justified, as the project set-up leaves the report stream.
class NormalOutFile : public OutFile<char> {
public:
    NormalOutFile(std::ostream* out, const Options* options, RunContext* context);
    ~NormalOutFile() override;

    void WriteHeader() override;
    void WriteContig(const Contig& contig) override;
    void WriteFooter() override;

    // The GENOTYPE block, or with column the COLUMNGENOTYPE block.
    void WriteGenotypeBlock(const Contig& contig, bool column);
    void WriteSampleBlock(const Contig& contig);

private:
    void WriteCommandLine();
    void WritePolyBlock(const Contig& contig);
    void WriteIndelPolyBlock(const Contig& contig);
    void WriteIndelGenotypeBlock(const Contig& contig);
    void WritePolyIndelBlock(const Contig& contig);
    void WriteColumnIndelBlock(const Contig& contig);
    void WriteManualGenotypeBlock(const Contig& contig);
    void WriteVerifiedBlock(const Contig& contig);
    void WriteMicrosatelliteBlock(const Contig& contig);
    void WriteCoverageBlock(const Contig& contig);

    // The consensus position of an aligned position and, when the reference
    // is shown, its reference position, each in a column of ten.
    void WritePositions(const Contig& contig, int position);
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_APP_NORMAL_OUT_FILE_H
