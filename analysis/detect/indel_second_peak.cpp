#include "analysis/detect/indel_second_peak.h"

#include <cstddef>

#include "analysis/model/sequence.h"

namespace Duskmar {

bool IndelSecondPeak::IsReal(long calledHeight, long secondHeight)
{
    return calledHeight > 0 &&
        static_cast<double>(secondHeight) / static_cast<double>(calledHeight) >=
        kMinimumHeightRatio;
}

// The heights are the called and second peaks' as loaded (the indel scan
// runs before the peak statistics settle them), the same pair whose ratio
// the trace features measure.
char IndelSecondPeak::SecondBaseAt(const Sequence& read, int i)
{
    if (i < 0 || static_cast<size_t>(i) >= read.loadedSecondBase.size() ||
        !read.height1.Covers(i) || !read.height2.Covers(i))
        return 'N';
    const char second = read.loadedSecondBase[static_cast<size_t>(i)];
    if (second == 'N' || !IsReal(read.height1[i], read.height2[i]))
        return 'N';
    return second;
}

}  // namespace Duskmar
