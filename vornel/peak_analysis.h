#ifndef DUSKMAR_VORNEL_PEAK_ANALYSIS_H
#define DUSKMAR_VORNEL_PEAK_ANALYSIS_H

#include <cstdint>
#include <string>
#include <vector>

namespace Vornel {

// The converter's own reading of a trace's four channels under its called
// bases: for every base the peak of each channel (position, amplitude,
// area) and the second base, as the POLY file reports them.
class PeakAnalysis {
public:
    // Samples per channel, all of equal length P; calls: the n called
    // bases; peaks: their n peak positions followed by P (each below P).
    PeakAnalysis(std::vector<std::uint16_t> channels[4], const std::string& calls,
        const std::vector<int>& peaks);

    // Runs every step. work is the run's sum array of at least kWorkSize
    // entries, kept between traces.
    void Run(std::vector<std::uint16_t>& work);

    static constexpr int kWorkSize = 2500;

    // Results, per channel A, C, G, T and base.
    std::vector<int> position[4];
    std::vector<int> amplitude[4];
    std::vector<long long> area[4];
    std::vector<int> mean;  // per channel, from the equalisation
    std::string secondBase;
    std::vector<int> secondPosition;

private:
    void Scale();
    void Equalise(std::vector<std::uint16_t>& work);
    void MarkPeakSamples();
    void FindPeaks();
    void FindAreas(int c);
    int NextRunReaching(const std::uint16_t* ch, int k, int target) const;
    void FindSecondBase(int i);

    std::vector<std::uint16_t>* samples;
    const std::string& bases;
    const std::vector<int>& peaks;
    int points;
    int count;
    std::vector<std::uint16_t>
        marks;  // the peak samples of A, C, G and T, one channel after another
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_PEAK_ANALYSIS_H
