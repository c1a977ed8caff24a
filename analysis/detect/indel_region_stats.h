#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_REGION_STATS_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_REGION_STATS_H

namespace Duskmar {

// How the assembler aligned a read over a window of the consensus. Filled by
// Sequence::GetIndelRegionStats (discontinuities) and by
// Sequence::GetExtraBaseStats (extra read bases); each fills only its own
// fields, and only a valid result means anything.
struct IndelRegionStats {
    int extraBaseQuality = 0;  // -1 when the window is too short
    int localQuality = 0;
    int meanQuality = 0;
    int eventCount = 0;
    double spacingRatio = 0.0;
    bool valid = false;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_REGION_STATS_H
