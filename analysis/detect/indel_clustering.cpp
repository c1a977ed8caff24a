// Grouping of the hit positions of a contig into loci: gaps first, then
// k-medians with random restarts for groups that are too wide.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_random_source.h"

namespace Duskmar {

namespace {

// Ends the refinement when the medians keep moving.
const int kMaxIterations = 101;

}  // namespace

// Sorts the caller's vector and leaves a sentinel at its end, so the caller must not use it as the
// plain hit list afterwards. The groups come back in ascending order.
std::vector<std::vector<int>> IndelDetector::ClusterByGap(std::vector<int>& positions, int gap)
{
    std::vector<std::vector<int>> groups;
    if (positions.empty())
        return groups;
    std::sort(positions.begin(), positions.end());
    // The sentinel lies far beyond the last hit, so the loop closes the last real group too. With
    // a gap of 5, hits 100, 103 and 120 get a sentinel of 220 and give {100, 103} and {120}.
    positions.push_back(positions.back() + 20 * gap);
    std::vector<int> current{positions.front()};
    for (size_t i = 1; i < positions.size(); ++i) {
        if (positions[i] - positions[i - 1] <= gap) {
            current.push_back(positions[i]);
        } else {
            groups.push_back(current);
            current.assign(1, positions[i]);
        }
    }
    // What is left is the sentinel on its own, unless the gap was so wide
    // that it joined the last group.
    if (current.size() > 1) {
        current.pop_back();
        groups.push_back(current);
    }
    return groups;
}

// Shuffles the indices from the back and takes the first k, so no element is drawn twice, though
// equal values can appear more than once. A k above the number of values returns all of them.
std::vector<int> IndelDetector::RandomSample(const std::vector<int>& values, int k)
{
    const int n = static_cast<int>(values.size());
    std::vector<int> index(values.size());
    for (int i = 0; i < n; ++i)
        index[static_cast<size_t>(i)] = i;
    for (int m = n; m >= 1; --m) {
        const double r = IndelRandomSource::draw();
        // A draw at the very top of the range would give m, one past the part still to be
        // shuffled, so it is held at m - 1.
        const int j = std::min(m - 1, static_cast<int>(std::trunc(r / 2147483647.0 * m)));
        std::swap(index[static_cast<size_t>(m - 1)], index[static_cast<size_t>(j)]);
    }
    std::vector<int> sample;
    for (int i = 0; i < k && i < n; ++i)
        sample.push_back(values[static_cast<size_t>(index[static_cast<size_t>(i)])]);
    return sample;
}

// Sorts the caller's vector in place; an empty one gives 0.
double IndelDetector::Median(std::vector<int>& values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n % 2)
        return values[n / 2];
    // Widened before the addition, so that two large positions cannot overflow an int.
    return (static_cast<long long>(values[n / 2 - 1]) + values[n / 2]) * 0.5;
}

// Assigns each value to its nearest centre, moves the centres to the medians and repeats until
// they rest. The centres are changed in place; totalDistance belongs to the labels returned, as
// both come from the same pass.
std::vector<int> IndelDetector::KMedians(
    const std::vector<int>& values, int k, std::vector<int>& centres, int& totalDistance)
{
    std::vector<int> labels(values.size(), 0);
    if (values.empty() || k < 1 || centres.size() < static_cast<size_t>(k))
        return labels;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        totalDistance = 0;
        std::vector<std::vector<int>> members(static_cast<size_t>(k));
        for (size_t v = 0; v < values.size(); ++v) {
            int best = 0;
            // The strict comparison gives a value midway between two centres to the lower index.
            for (int j = 1; j < k; ++j)
                if (std::abs(values[v] - centres[static_cast<size_t>(j)]) <
                    std::abs(values[v] - centres[static_cast<size_t>(best)]))
                    best = j;
            labels[v] = best;
            totalDistance += std::abs(values[v] - centres[static_cast<size_t>(best)]);
            members[static_cast<size_t>(best)].push_back(values[v]);
        }
        // A centre without values has no median, so the labels of this pass are final.
        for (const std::vector<int>& group : members)
            if (group.empty())
                return labels;
        int change = 0;
        std::vector<int> fresh(static_cast<size_t>(k));
        for (int j = 0; j < k; ++j) {
            // Cut to a whole position: members 4 and 7 have the median 5.5 and give a centre of 5.
            fresh[static_cast<size_t>(j)] =
                static_cast<int>(Median(members[static_cast<size_t>(j)]));
            change += std::abs(fresh[static_cast<size_t>(j)] - centres[static_cast<size_t>(j)]);
        }
        if (change == 0)
            return labels;
        std::copy(fresh.begin(), fresh.end(), centres.begin());
    }
    return labels;
}

// Takes the positions by value, because ClusterByGap sorts and extends them.
std::vector<IndelLocus> IndelDetector::BuildLoci(std::vector<int> positions, int gap, int span)
{
    std::vector<IndelLocus> loci;
    IndelRandomSource::seed();
    if (positions.empty())
        return loci;
    // The doubled entry changes no group's bounds, but it counts as a member in the clustering.
    positions.push_back(positions.back());
    auto addLocus = [&](int first, int last) {
        IndelLocus locus;
        locus.start = first;
        locus.end = last;
        loci.push_back(locus);
    };
    for (const std::vector<int>& group : ClusterByGap(positions, gap)) {
        const int width = group.back() - group.front();
        if (width <= span) {
            addLocus(group.front(), group.back());
            continue;
        }
        // A width of 130 with a gap of 50 gives 3 clusters. Neighbours in a group are at most gap
        // apart, so k stays below the group's size and RandomSample can supply every centre.
        const int k = static_cast<int>(std::ceil(static_cast<double>(width) / gap));
        std::vector<int> centres = RandomSample(group, k);
        int bestTotal = 0;
        std::vector<int> best = KMedians(group, k, centres, bestTotal);
        // One restart per member; a later run replaces the best only if its total distance is
        // smaller.
        for (size_t restart = 0; restart < group.size(); ++restart) {
            centres = RandomSample(group, k);
            int total = 0;
            std::vector<int> labels = KMedians(group, k, centres, total);
            if (total < bestTotal) {
                bestTotal = total;
                best.swap(labels);
            }
        }
        // The group is sorted, so the values nearest to one centre lie next to each other and each
        // run of equal labels is a locus: 10, 12, 40, 43 with labels 1, 1, 0, 0 give 10..12 and
        // 40..43. The step to v == size closes the last run.
        size_t runStart = 0;
        for (size_t v = 1; v <= group.size(); ++v) {
            if (v == group.size() || best[v] != best[v - 1]) {
                addLocus(group[runStart], group[v - 1]);
                runStart = v;
            }
        }
    }
    return loci;
}

}  // namespace Duskmar
