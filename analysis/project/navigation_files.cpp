// The navigation files: the SNP sites and the called indel loci of every
// contig as region records for an assembly viewer.

#include <iostream>
#include <stdexcept>
#include <string>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/sites.h"
#include "analysis/project/run_context.h"

namespace Duskmar {

namespace {

void WriteTitle(std::ostream& out, const Date& runDate)
{
    out << "TITLE: DUSKMAR  " << runDate.Format("%M/%D/%y %h:%m:%s") << '\n';
}

}  // namespace

// Must run before the first WriteNavRegions. An earlier file is emptied, and a failure to open is
// thrown to the caller.
void RunContext::OpenNavFile()
{
    if (!options->writeNav)
        return;
    navStream.open(navFilePath.data, std::ios::out | std::ios::trunc);
    if (!navStream.is_open())
        throw std::runtime_error(
            "Cannot open nav file " + navFilePath.AsStdString() + " for writing");
    WriteTitle(navStream, runDate);
}

void RunContext::WriteNavRegions(const Contig& contig)
{
    if (!options->writeNav || contig.empty())
        return;
    // The reported flag is not consulted here, so a site that WriteSnpTags skips still gets a
    // region.
    for (const auto& entry : contig.snpSites) {
        const SnpSite& site = entry.second;
        // Unpadded bases already count from 1, so nothing is added. For a base at padded index 99
        // with four pads before it the region reads 96 96, while its ACE tag reads 100 100.
        const int position = contig.consensus.GetUnpaddedPosition(site.position);
        navStream << "\nBEGIN_REGION\nTYPE: CONSENSUS\nCONTIG: " << contig.consensus.name
                  << "\nUNPADDED_CONS_POS: " << position << ' ' << position
                  << "\nCOMMENT: " << ScoreToRank(site.ScorePercent(), false) << "\nEND_REGION\n";
    }
    navStream.flush();
}

void RunContext::CloseNavFile()
{
    // Closing a stream that was never opened would set its fail state, hence the same test as at
    // opening.
    if (options->writeNav)
        navStream.close();
}

void RunContext::OpenIndelNavFile()
{
    if (!options->writeIndelNav)
        return;
    indelNavStream.open(indelNavFilePath.data, std::ios::out | std::ios::trunc);
    if (!indelNavStream.is_open())
        throw std::runtime_error(
            "unable to open indel navigator file " + indelNavFilePath.AsStdString());
    WriteTitle(indelNavStream, runDate);
}

void RunContext::WriteIndelNavRegions(const Contig& contig)
{
    if (!options->writeIndelNav || contig.empty())
        return;
    // One region per entry, placed on a read instead of the consensus; the entry's position is
    // written unconverted.
    for (const IndelNavEntry& entry : contig.indelNavEntries) {
        indelNavStream << "\nBEGIN_REGION\nTYPE: READ\nCONTIG: " << contig.consensus.name
                       << "\nREAD: " << entry.readName << "\nUNPADDED_CONS_POS: " << entry.position
                       << ' ' << entry.position << "\nCOMMENT: " << entry.indelLength << ' '
                       << entry.readPercent << ' ' << entry.scorePercent << ' ';
        // The comment's three numbers are followed by a blank, then this word if msatPosn is
        // positive: length 2 with percentages 75 and 90 gives "2 75 90 MICROSATELLITE".
        if (entry.msatPosn > 0)
            indelNavStream << "MICROSATELLITE";
        indelNavStream << "\nEND_REGION\n";
    }
    indelNavStream.flush();
}

void RunContext::CloseIndelNavFile()
{
    if (!options->writeIndelNav)
        return;
    indelNavStream.close();
    std::cerr << "Indel navigator file written to " << indelNavFilePath << std::endl;
}

}  // namespace Duskmar
