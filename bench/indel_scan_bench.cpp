// Time and peak memory of the indel read scan over a generated contig:
// 10,000 reads of 800 bases (a tenth of them with a planted heterozygous
// deletion), every one scanned as the analysis does. Not part of the test
// suite; build and run it with bench/indel_scan_bench.sh.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "analysis/detect/indel_detector.h"
#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/sequence.h"

using namespace Duskmar;

namespace {

// The fixed seed makes each run build the same contig and reads for the same arguments. Every draw
// advances this one state, so adding, dropping or reordering a Next() call changes all the data
// generated after it.
unsigned state = 12345;
unsigned Next()
{
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat with short periods, so they are dropped before
    // callers take % 2 or % 4.
    return state >> 8;
}

// Returns a reference so that the caller can write the height. Any base other than A, C or G lands
// in the T channel.
long& Channel(Sequence& read, char base, int k)
{
    switch (base) {
    case 'A': return read.heightA[k];
    case 'C': return read.heightC[k];
    case 'G': return read.heightG[k];
    default: return read.heightT[k];
    }
}

void AddRead(
    Contig& contig, const Options& options, const std::string& consensus, int index, int length)
{
    // length must be below the consensus size, or the modulus is zero or wraps. With 20000 and
    // 800, start falls in 0 to 19199.
    const int start = static_cast<int>(Next() % (consensus.size() - static_cast<size_t>(length)));
    const bool complemented = Next() % 2;
    const std::string name = "read" + std::to_string(index);
    std::unique_ptr<Sequence> read(new Sequence(&options));
    read->Setup(String(name.c_str()), start, complemented, nullptr);
    read->SetPaddedSequence(
        String(consensus.substr(static_cast<size_t>(start), static_cast<size_t>(length)).c_str()));
    read->AllocateTraceData();
    const bool planted = index % 10 == 0;
    const int after = length / 2;
    // Bases count from 1 here, and peaks sit 12 points apart: base 1 at 12, base 800 at 9600.
    for (int k = 1; k <= length; ++k) {
        const char b = read->base1[k];
        read->quality[static_cast<size_t>(k)] = static_cast<char>(20 + Next() % 40);
        read->peakPositions[static_cast<size_t>(k)] = 12 * k;
        Channel(*read, b, k) = 1000;
        read->height1[k] = 1000;
        // A complemented read was sequenced from its high end, so the bases after the deletion are
        // the low ones: with length 800, k below 400 instead of above it.
        const bool behind = complemented ? k < after : k > after;
        char second = 'N';
        if (planted && behind) {
            // The second allele runs three bases ahead: at k = 500 its peak is the base at 503, or
            // at k = 200 of a complemented read the one at 197. Where both alleles agree, or the
            // shift leaves the read, there is no second peak.
            const int other = k + (complemented ? -3 : 3);
            if (other >= 1 && other <= length && read->base1[other] != b)
                second = read->base1[other];
        } else if (Next() % 20 == 0) {
            second = "ACGT"[Next() % 4];
            if (second == b)
                second = 'N';
        }
        read->loadedSecondBase[static_cast<size_t>(k)] = second;
        if (second != 'N') {
            Channel(*read, second, k) = planted ? 700 : 200;
            read->height2[k] = planted ? 700 : 200;
        }
    }
    read->qualityStart = 1;
    read->qualityEnd = length;
    read->contig = &contig;
    // The raw pointer is taken before Append is handed the unique_ptr, which may be empty
    // afterwards.
    contig.readsByName[name] = read.get();
    contig.readNames.push_back(name);
    contig.Append(read);
}

// ru_maxrss is a high-water mark that never falls, in kilobytes on Linux.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    const int reads = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int length = argc > 2 ? std::atoi(argv[2]) : 800;
    const int contigLength = 20000;
    Options options;
    Contig contig(&options);
    std::string consensus;
    while (static_cast<int>(consensus.size()) < contigLength)
        consensus += "ACGT"[Next() % 4];
    contig.consensus.Init(String("bench"), 0, false);
    contig.SetConsensus(consensus);
    contig.maxIndelLength = options.maxIndelLength;
    for (int i = 0; i < reads; ++i)
        AddRead(contig, options, consensus, i, length);
    // Must be taken before the detector exists, so that the later peak can be compared with it.
    const long loadedKb = PeakKilobytes();

    IndelDetector detector(false, options.minRepeatCopies);
    detector.PrepareContig(contig);
    // The clock starts after PrepareContig, so only the per-read scans are timed.
    const auto begin = std::chrono::steady_clock::now();
    for (Sequence* read : contig)
        detector.ScanSequence(contig, *read, contig.consensus);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    int hits = 0;
    for (const auto& entry : detector.records)
        hits += entry.second.llr > -1.0;
    // Reads with an index divisible by 10 are planted, hence the rounding up: 11 reads give 2,
    // numbers 0 and 10.
    std::printf("reads %d of %d bases, contig %d bases: scan %.2f s (%.2f ms per read), %zu "
                "records, %d hits "
                "(%d planted)\n",
        reads, length, contigLength, seconds, 1000.0 * seconds / reads, detector.records.size(),
        hits, (reads + 9) / 10);
    std::printf("peak memory %ld MB (%ld MB with the reads loaded, before the scan)\n",
        PeakKilobytes() / 1024, loadedKb / 1024);
    return 0;
}
