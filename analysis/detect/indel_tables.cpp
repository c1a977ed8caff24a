// The "-idat" tables: per-read hit records and indel loci.
#include <iomanip>
#include <ostream>

#include "analysis/detect/indel_detector.h"

namespace Duskmar {

namespace {

// Names pair with the writes in ForEachField by position alone, so a column added, dropped or
// moved here needs the same change there, or later values land under wrong headings.
const char* const kRecordColumns[] = {"start", "end", "msatPosn", "dbmsatPosn", "llr", "pIndel",
    "pNonIndel", "pIndelIR", "indelPosn", "indelLen", "downstreamLen", "nSites", "htRatio",
    "htDrop", "nAlnReads", "upstreamQ", "complement", "upHtRatio", "nsallr", "msDist"};

// The record fields in the order of the header's columns.
template <typename Write>
void ForEachField(const IndelRecord& r, Write write)
{
    write(r.start);
    write(r.end);
    write(r.msatPosn);
    write(r.dbmsatPosn);
    write(r.llr);
    write(r.pIndel);
    write(r.pNonIndel);
    write(r.pIndelIR);
    write(r.indelPosn);
    write(r.indelLen);
    write(r.downstreamLen);
    write(r.nSites);
    write(r.htRatio);
    write(r.htDrop);
    write(r.nAlnReads);
    write(r.upstreamQ);
    // Written as an int so that a stream set to boolalpha still prints 1 or 0.
    write(r.complement ? 1 : 0);
    write(r.upHtRatio);
    write(r.nsallr);
    write(r.msDist);
}

}  // namespace

std::ostream& IndelDetector::PrintRecordHeader(std::ostream& out)
{
    out << std::setw(30) << "seqName";
    // The width lapses after one output, so it is set again for each name, after the space.
    for (const char* name : kRecordColumns)
        out << ' ' << std::setw(15) << name;
    return out << '\n';
}

std::ostream& IndelDetector::PrintRecord(std::ostream& out, const IndelRecord& record)
{
    // No space precedes the first value: the row starts at the start column, so the caller has to
    // write the seqName cell and its separator first.
    bool first = true;
    ForEachField(record, [&](auto value) {
        if (!first)
            out << ' ';
        first = false;
        out << std::setw(15) << value;
    });
    return out << '\n';
}

std::ostream& IndelDetector::PrintLoci(std::ostream& out, const std::vector<IndelLocus>& loci)
{
    // Unlike the records, loci are unpadded and split by single spaces; an empty list still gives
    // this heading line.
    out << "posn indelLen msatPosn start end cardinality dbmsatPosn llr seqllr fracNR\n";
    for (const IndelLocus& l : loci)
        out << l.posn << ' ' << l.indelLen << ' ' << l.msatPosn << ' ' << l.start << ' ' << l.end
            << ' ' << l.cardinality << ' ' << l.dbmsatPosn << ' ' << l.llr << ' ' << l.seqllr << ' '
            << l.fracNR << '\n';
    return out;
}

}  // namespace Duskmar
