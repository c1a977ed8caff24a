// Hand-built contigs and reads for the indel tests: no files, the per-base
// arrays are filled directly, so every test decides exactly what a trace
// shows.
#ifndef DUSKMAR_TESTS_ANALYSIS_DETECT_INDEL_TEST_READS_H
#define DUSKMAR_TESTS_ANALYSIS_DETECT_INDEL_TEST_READS_H

#include <memory>
#include <string>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/sequence.h"
#include "analysis/model/text_sequence.h"

namespace Duskmar {
namespace IndelTest {

// A pseudo-random consensus without tandem repeats worth a split: every
// base differs from the one before it and from the one two places back.
inline std::string PlainConsensus(int length, unsigned seed = 7)
{
    const char letters[] = "ACGT";
    std::string text;
    unsigned state = seed;
    while (static_cast<int>(text.size()) < length) {
        state = state * 1103515245u + 12345u;
        const char c = letters[(state >> 16) % 4];
        const size_t n = text.size();
        if ((n >= 1 && text[n - 1] == c) || (n >= 2 && text[n - 2] == c))
            continue;
        text += c;
    }
    return text;
}

inline int& Channel(Sequence& read, char base, int k)
{
    switch (base) {
    case 'A': return read.heightA[k];
    case 'C': return read.heightC[k];
    case 'G': return read.heightG[k];
    default: return read.heightT[k];
    }
}

class TestContig {
public:
    explicit TestContig(const std::string& consensusText) : contig(&options)
    {
        contig.consensus.Init(String("contig1"), 0, false);
        contig.SetConsensus(consensusText);
        contig.maxIndelLength = 15;
    }

    // A read of the given padded text (in contig direction) starting at an
    // aligned position, with clean trace data: quality q everywhere, one
    // peak of height 1000 per base every 10 trace points, no second peaks.
    Sequence& AddRead(const std::string& name, int alignStart, const std::string& padded,
        bool complemented = false, int q = 40)
    {
        std::unique_ptr<Sequence> read(new Sequence(&options));
        read->Setup(String(name.c_str()), alignStart, complemented, nullptr);
        read->SetPaddedSequence(String(padded.c_str()));
        read->AllocateTraceData();
        const int n = read->unpaddedLength;
        for (int k = 1; k <= n; ++k) {
            read->quality[static_cast<size_t>(k)] = static_cast<char>(q);
            read->peakPositions[static_cast<size_t>(k)] = 10 * k;
            read->base2[k] = 'N';
            read->loadedSecondBase[static_cast<size_t>(k)] = 'N';
            const char b = read->base1[k];
            if (b == 'A' || b == 'C' || b == 'G' || b == 'T') {
                Channel(*read, b, k) = 1000;
                read->height1[k] = 1000;
            }
        }
        read->qualityStart = 1;
        read->qualityEnd = n;
        read->contig = &contig;
        read->nameIndex = static_cast<int>(contig.readNames.size());
        contig.readNames.push_back(name);
        Sequence& ref = *read;
        contig.readsByName[name] = read.get();
        contig.Append(read);
        return ref;
    }

    // A read covering consensus positions first..last exactly.
    Sequence& AddPlainRead(
        const std::string& name, int first, int last, bool complemented = false, int q = 40)
    {
        const std::string text = contig.consensus.GetBaseText();
        return AddRead(name, first - 1,
            text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)),
            complemented, q);
    }

    // Plants a heterozygous indel of length L (positive: deletion,
    // negative: insertion) in a read aligned without pads: behind
    // consensus position `after` in the read direction, every base shows a
    // second peak of the other allele, L places further on, at `ratio`
    // of the called peak.
    void PlantIndel(Sequence& read, int after, int length, double ratio = 0.7)
    {
        const std::string text = contig.consensus.GetBaseText();
        const int m = static_cast<int>(text.size());
        const int step = read.complemented ? -1 : 1;
        for (int k = 1; k <= read.unpaddedLength; ++k) {
            const int x = contig.consensus.GetUnpaddedPosition(read.GetAlignedPosition(k));
            if (step > 0 ? x <= after : x >= after)
                continue;
            const int other = x + step * length;
            if (other < 1 || other > m)
                continue;
            const char second = text[static_cast<size_t>(other - 1)];
            if (second == read.base1[k])
                continue;
            read.loadedSecondBase[static_cast<size_t>(k)] = second;
            read.base2[k] = second;
            const long height = static_cast<long>(1000 * ratio);
            Channel(read, second, k) = height;
            read.height2[k] = height;
            read.height1[k] = 800;
            Channel(read, read.base1[k], k) = 800;
        }
    }

    Options options;
    Contig contig;
};

}  // namespace IndelTest
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_ANALYSIS_DETECT_INDEL_TEST_READS_H
