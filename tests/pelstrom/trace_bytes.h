#ifndef DUSKMAR_TESTS_PELSTROM_TRACE_BYTES_H
#define DUSKMAR_TESTS_PELSTROM_TRACE_BYTES_H

// The synthetic chromatograms as their layout tables lay them out, built
// independently of the writer: peaks painted base by base onto zeroed
// channels, headers assembled field by field.

#include <cctype>
#include <regex>
#include <string>
#include <vector>

namespace pelstrom_test {

class Bytes {
public:
    Bytes& U16(unsigned value)
    {
        data += static_cast<char>((value >> 8) & 0xFF);
        data += static_cast<char>(value & 0xFF);
        return *this;
    }
    Bytes& U32(unsigned long value)
    {
        U16(static_cast<unsigned>((value >> 16) & 0xFFFF));
        return U16(static_cast<unsigned>(value & 0xFFFF));
    }
    Bytes& Text(const std::string& text)
    {
        data += text;
        return *this;
    }
    Bytes& Repeat(char c, int n)
    {
        data.append(static_cast<size_t>(n), c);
        return *this;
    }

    std::string data;
};

// Bytes from hex digit pairs; blanks between them are ignored.
inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    std::string pair;
    for (char c : hex) {
        if (c == ' ' || c == '\n')
            continue;
        pair += c;
        if (pair.size() == 2) {
            bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
            pair.clear();
        }
    }
    return bytes;
}

using Channels = std::vector<std::vector<unsigned>>;

const unsigned kPeakShape[13] = {32, 128, 320, 464, 576, 624, 640, 624, 576, 464, 320, 128, 32};

inline size_t PointsFor(const std::string& bases)
{
    return 12 * bases.size() + 12;
}

// Four channels A, C, G, T; base k (from 1) gets the peak shape with its
// apex on sample 12 k + apexShift in the channel of its letter.
inline Channels PaintedChannels(const std::string& bases, int apexShift)
{
    const size_t points = PointsFor(bases);
    Channels channels(4, std::vector<unsigned>(points, 0));
    const std::string order = "ACGT";
    for (size_t k = 1; k <= bases.size(); ++k) {
        const size_t channel = order.find(bases[k - 1]);
        if (channel == std::string::npos)
            continue;
        const size_t apex = 12 * k + apexShift;
        for (size_t j = 0; j < 13; ++j)
            channels[channel][apex - 6 + j] = kPeakShape[j];
    }
    return channels;
}

inline std::string ScfHeader(size_t points)
{
    Bytes header;
    header.Text(".scf").U32(points).U32(128);
    header.Repeat('\0', 24);  // bases, left and right clip, bases offset, comments size and offset
    header.Text("2.00").U32(2).U32(0).U32(0).U32(0).Repeat('\0', 72);
    return header.data;
}

inline std::string ExpectedScf(const std::string& bases)
{
    const Channels channels = PaintedChannels(bases, 0);
    Bytes file;
    file.Text(ScfHeader(PointsFor(bases)));
    for (size_t i = 0; i < PointsFor(bases); ++i)
        for (int c = 0; c < 4; ++c)
            file.U16(channels[c][i]);
    return file.data;
}

inline std::string AbifHeader(size_t points)
{
    Bytes header;
    header.Text("ABIF").U16(0);
    header.Repeat('\0', 4).U32(0).U16(0).U16(28).U32(6).U32(0).U32(128).U32(0);
    header.Repeat('\xFF', 94);
    header.Text("FWO_").U32(1).U16(2).U16(1).U32(4).U32(4).Text("ACGT").U32(0);
    header.Text("LANE").U32(1).U16(4).U16(2).U32(1).U32(2).U16(80).U16(0).U32(0);
    for (unsigned c = 0; c < 4; ++c) {
        header.Text("DATA").U32(9 + c).U16(4).U16(2).U32(points).U32(2 * points);
        header.U32(296 + 2 * c * points).U32(0);
    }
    return header.data;
}

inline std::string ExpectedAbif(const std::string& bases)
{
    const Channels channels = PaintedChannels(bases, -1);
    Bytes file;
    file.Text(AbifHeader(PointsFor(bases)));
    for (int c = 0; c < 4; ++c)
        for (unsigned sample : channels[c])
            file.U16(sample);
    return file.data;
}

// A PHD text with its TIME value replaced by "<time>", once that value has
// been found to be a ctime text without a line end.
inline std::string MaskedTime(const std::string& phd)
{
    static const std::regex time(
        "\nTIME: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
    return std::regex_replace(phd, time, "\nTIME: <time>\n");
}

}  // namespace pelstrom_test

#endif  // DUSKMAR_TESTS_PELSTROM_TRACE_BYTES_H
