#ifndef DUSKMAR_TESTS_ANALYSIS_DETECT_READ_FIXTURE_H
#define DUSKMAR_TESTS_ANALYSIS_DETECT_READ_FIXTURE_H

// A contig with a consensus and zeroed strand vectors, and reads placed on
// it whose per-base arrays the tests set by hand, as the read loader would.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analysis/model/contig.h"
#include "analysis/model/sequence.h"
#include "lib/text_string.h"

namespace Duskmar {
namespace Testing {

class ReadFixture {
public:
    explicit ReadFixture(const std::string& consensus) : contig(nullptr)
    {
        contig.SetConsensus(consensus);
        const size_t n = static_cast<size_t>(contig.paddedLength);
        for (int k = 0; k < 4; ++k) {
            contig.strandSum[k].assign(n, 0.0);
            contig.strandCount[k].assign(n, 0.0);
            contig.strandMean[k].assign(n, 0.0);
        }
    }

    // A loaded read: every base in the high-quality window, no second
    // peaks, no signal and quality 30 until a test sets them.
    Sequence& AddRead(const std::string& padded, int alignStart = 0, bool complemented = false,
        const std::string& name = "read")
    {
        reads.push_back(std::unique_ptr<Sequence>(new Sequence(nullptr)));
        Sequence& read = *reads.back();
        read.Setup(String(name), alignStart, complemented, nullptr);
        read.SetPaddedSequence(String(padded));
        read.AllocateTraceData();
        const int n = read.unpaddedLength;
        for (int i = 1; i <= n; ++i) {
            read.base2[i] = 'N';
            read.quality[i] = 30;
        }
        read.contig = &contig;
        read.spanStart = std::max(alignStart, 0);
        read.spanEnd = std::min(alignStart + read.paddedLength, contig.paddedLength);
        read.qualityStart = 1;
        read.qualityEnd = n;
        return read;
    }

    // A one-base read at aligned position p, scored there with the given
    // log-odds and made the current site, as the analyses leave it before
    // the column is scored.
    Sequence& AddScoredRead(int p, char called, char second, float het, float hom,
        bool complemented = false, const std::string& name = "read")
    {
        Sequence& read = AddRead(std::string(1, called), p, complemented, name);
        read.base2[1] = second;
        read.hetLogOdds() = het;
        read.homLogOdds() = hom;
        read.HasGoodBaseAt(p);
        return read;
    }

    // The four channel amplitudes of base i, its second base and area
    // ratio; the called and second heights follow from the channels.
    static void SetPeaks(Sequence& read, int i, long a, long c, long g, long t, char second = 'N',
        float areaRatio = 0.0f)
    {
        read.heightA[i] = a;
        read.heightC[i] = c;
        read.heightG[i] = g;
        read.heightT[i] = t;
        read.base2[i] = second;
        read.areaRatio[i] = areaRatio;
        read.height1[i] = Channel(read, read.base1[i], i);
        read.height2[i] = Channel(read, second, i);
    }

    static long Channel(const Sequence& read, char base, int i)
    {
        switch (base) {
        case 'A': return read.heightA[i];
        case 'C': return read.heightC[i];
        case 'G': return read.heightG[i];
        case 'T': return read.heightT[i];
        default: return 0;
        }
    }

    // The strand means as the contig analyses compute them between the
    // two passes over the reads.
    void ComputeStrandMeans()
    {
        for (int k = 0; k < 4; ++k) {
            for (int p = 0; p < contig.paddedLength; ++p) {
                if (contig.consensus.HasBaseAt(p) && contig.strandCount[k][p] != 0.0)
                    contig.strandMean[k][p] = contig.strandSum[k][p] / contig.strandCount[k][p];
            }
        }
    }

    Contig contig;
    std::vector<std::unique_ptr<Sequence>> reads;
};

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_ANALYSIS_DETECT_READ_FIXTURE_H
