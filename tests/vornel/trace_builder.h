/*
 * Builds small trace files in memory, byte by byte. A TraceData holds the content, and AbifBuilder
 * or BuildScf turns it into big-endian file bytes through the Put and Append helpers. Put
 * overwrites bytes that exist already, so tests also use it to damage a finished file, while
 * Append lengthens the buffer. WriteBytes then stores the result on disk for a reader to open. The
 * builders check nothing: for BuildScf, channels of equal length and one quality and one peak per
 * base are left to the caller.
 */
#ifndef DUSKMAR_TESTS_VORNEL_TRACE_BUILDER_H
#define DUSKMAR_TESTS_VORNEL_TRACE_BUILDER_H

// Builders of small ABIF and SCF traces for the tests, with the scratch
// directory and file helpers of support/temp_dir.h at hand for them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace VornelTest {

using Bytes = std::vector<std::uint8_t>;

// High byte first: 300 is stored as 1, 44. Both bytes must lie within b, as the index is not
// checked.
inline void Put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    // The shifts run 24, 16, 8, 0, so the highest byte lands at the lowest position.
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

inline void Append16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

inline void Append32(Bytes& b, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * k)));
}

// One trace's content, written by the builders below.
struct TraceData {
    // BuildScf takes the point count from channel 0 alone. A negative value turns into its two's
    // complement when a builder cuts it to 16 bits: -1 becomes 0xFFFF.
    std::vector<std::int32_t> channel[4];  // A, C, G, T (16-bit values)
    std::string bases;
    std::string quality;  // one byte per base
    // 0-based point indexes, one per base. ABIF output keeps their low 16 bits, SCF output all 32.
    std::vector<std::uint32_t> peaks;
    // Used for ABIF only, where an empty text leaves out the SPAC entry. BuildScf takes its
    // comments as an argument instead.
    std::string callMethod;

    // P points, every channel 0 but a few spikes, n calls of quality q.
    static TraceData Simple(int points, const std::string& calls, int q = 30)
    {
        TraceData d;
        for (auto& ch : d.channel)
            ch.assign(points, 0);
        d.bases = calls;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // Peaks stand 10 points apart and wrap at the point count: with 40 points, five calls
            // get 10, 20, 30, 0, 10. So points must not be 0 once there is a call.
            std::uint32_t at = static_cast<std::uint32_t>(10 + 10 * i) % points;
            d.peaks.push_back(at);
            d.quality.push_back(static_cast<char>(q));
            // A letter such as N is not found and gives -1, so that call keeps its peak and
            // quality but gets no spike. Spike heights count up from 100 by call index, which
            // makes swapped channels visible.
            int c = static_cast<int>(std::string("ACGT").find(calls[i]));
            if (c >= 0)
                d.channel[c][at] = 100 + static_cast<int>(i);
        }
        d.callMethod = "Tester";
        return d;
    }
};

// ABIF: header, directory of 28-byte entries, data. Data of at most four
// bytes stands in the entry itself.
class AbifBuilder {
public:
    struct Entry {
        std::string name;
        std::uint32_t number;
        std::uint16_t type;
        std::uint16_t elementSize;
        // Goes into the file as it stands, even where it does not match data, so a test can make
        // the two disagree.
        std::uint32_t count;
        Bytes data;
    };

    // The letters of order say which channel each DATA entry holds: with GATC, DATA 9 is G and
    // DATA 12 is C. It needs four letters out of ACGT, since the place found for each is used as
    // an index.
    explicit AbifBuilder(const TraceData& d, const std::string& order = "GATC")
    {
        Add("FWO_", 1, 2, 1, 4, Bytes(order.begin(), order.end()));
        for (int k = 0; k < 4; ++k) {
            int c = static_cast<int>(std::string("ACGT").find(order[k]));
            Bytes samples;
            for (std::int32_t v : d.channel[c])
                Append16(samples, static_cast<std::uint16_t>(v));
            Add("DATA", 9 + k, 4, 2, static_cast<std::uint32_t>(d.channel[c].size()), samples);
        }
        // Without bases the three call entries are left out altogether, not written empty.
        if (!d.bases.empty()) {
            Add("PBAS", 1, 2, 1, static_cast<std::uint32_t>(d.bases.size()),
                Bytes(d.bases.begin(), d.bases.end()));
            Add("PCON", 1, 2, 1, static_cast<std::uint32_t>(d.quality.size()),
                Bytes(d.quality.begin(), d.quality.end()));
            Bytes ploc;
            for (std::uint32_t p : d.peaks)
                Append16(ploc, static_cast<std::uint16_t>(p));
            Add("PLOC", 1, 4, 2, static_cast<std::uint32_t>(d.peaks.size()), ploc);
        }
        if (!d.callMethod.empty()) {
            // The length byte goes before the text and is part of the count: "Tester" gives 7
            // bytes.
            Bytes text;
            text.push_back(static_cast<std::uint8_t>(d.callMethod.size()));
            text.insert(text.end(), d.callMethod.begin(), d.callMethod.end());
            Add("SPAC", 2, 18, 1, static_cast<std::uint32_t>(text.size()), text);
        }
    }

    void Add(const std::string& name, std::uint32_t number, std::uint16_t type, std::uint16_t size,
        std::uint32_t count, const Bytes& data)
    {
        entries.push_back(Entry{name, number, type, size, count, data});
    }

    // The pointer leads into entries, so a later Add may invalidate it. Null means there is no
    // such entry.
    Entry* Find(const std::string& name, std::uint32_t number)
    {
        for (auto& e : entries)
            if (e.name == name && e.number == number)
                return &e;
        return nullptr;
    }

    // The file; prefix bytes (a MacBinary header) go before it. The data
    // offsets count from the start of the ABIF part.
    Bytes Build(std::size_t prefix = 0) const
    {
        const std::size_t directory = 128;
        // Nine entries end at 128 + 252 = 380, where the first data of more than four bytes
        // begins.
        std::size_t data = directory + 28 * entries.size();
        Bytes file(prefix + data, 0);
        std::memcpy(&file[prefix], "ABIF", 4);
        Put16(file, prefix + 4, 101);
        Put16(file, prefix + 16, 28);
        Put32(file, prefix + 18, static_cast<std::uint32_t>(entries.size()));
        Put32(file, prefix + 26, static_cast<std::uint32_t>(directory));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            std::size_t at = prefix + directory + 28 * i;
            // Four characters are copied whatever the name's length, so a name needs at least
            // four.
            std::memcpy(&file[at], e.name.data(), 4);
            Put32(file, at + 4, e.number);
            Put16(file, at + 8, e.type);
            Put16(file, at + 10, e.elementSize);
            Put32(file, at + 12, e.count);
            Put32(file, at + 16, static_cast<std::uint32_t>(e.data.size()));
            if (e.data.size() <= 4) {
                std::memcpy(&file[at + 20], e.data.data(), e.data.size());
            } else {
                // Taken before the insert, while the end of the file is still the place where this
                // data will start.
                Put32(file, at + 20, static_cast<std::uint32_t>(file.size() - prefix));
                file.insert(file.end(), e.data.begin(), e.data.end());
            }
        }
        return file;
    }

    // File position of entry i's first byte (without a prefix).
    static std::size_t EntryAt(std::size_t i) { return 128 + 28 * i; }

    std::vector<Entry> entries;
};

// SCF version 2 (points one after another) or 3 (channels one after
// another, second differences); samples of 1 or 2 bytes.
inline Bytes BuildScf(const TraceData& d, int version, int sampleSize, const std::string& comments)
{
    const std::uint32_t points = static_cast<std::uint32_t>(d.channel[0].size());
    const std::uint32_t n = static_cast<std::uint32_t>(d.bases.size());
    Bytes samples;
    auto put = [&](std::uint32_t v) {
        if (sampleSize == 1)
            samples.push_back(static_cast<std::uint8_t>(v));
        else
            Append16(samples, static_cast<std::uint16_t>(v));
    };
    const std::uint32_t mask = sampleSize == 1 ? 0xFF : 0xFFFF;
    if (version < 3) {
        for (std::uint32_t i = 0; i < points; ++i)
            for (int c = 0; c < 4; ++c)
                put(static_cast<std::uint32_t>(d.channel[c][i]));
    } else {
        for (int c = 0; c < 4; ++c) {
            std::uint32_t p1 = 0, p2 = 0;
            for (std::int32_t x : d.channel[c]) {
                // Unsigned arithmetic wraps and the mask keeps it to the sample width. One-byte
                // samples 250, 3 give first differences 250, 9 and are stored as 250, 15.
                std::uint32_t d1 = (static_cast<std::uint32_t>(x) - p1) & mask;
                put((d1 - p2) & mask);
                p1 = static_cast<std::uint32_t>(x);
                p2 = d1;
            }
        }
    }
    Bytes calls;
    // Only the called letter's channel gets the quality. For N or an ambiguity letter all four are
    // 0.
    auto prob = [&](std::uint32_t i, int c) -> std::uint8_t {
        int called = static_cast<int>(std::string("ACGT").find(d.bases[i]));
        return called == c ? static_cast<std::uint8_t>(d.quality[i]) : 0;
    };
    if (version < 3) {
        for (std::uint32_t i = 0; i < n; ++i) {
            Append32(calls, d.peaks[i]);
            for (int c = 0; c < 4; ++c)
                calls.push_back(prob(i, c));
            calls.push_back(static_cast<std::uint8_t>(d.bases[i]));
            // Padding brings each record to 12 bytes: peak 4, probabilities 4, base 1, filler 3.
            // Version 3 takes 12 bytes per base too, only grouped by field.
            calls.insert(calls.end(), 3, 0);
        }
    } else {
        for (std::uint32_t i = 0; i < n; ++i)
            Append32(calls, d.peaks[i]);
        for (int c = 0; c < 4; ++c)
            for (std::uint32_t i = 0; i < n; ++i)
                calls.push_back(prob(i, c));
        calls.insert(calls.end(), d.bases.begin(), d.bases.end());
        calls.insert(calls.end(), 3 * n, 0);
    }
    Bytes file(128, 0);
    std::memcpy(&file[0], ".scf", 4);
    Put32(file, 4, points);
    Put32(file, 8, 128);
    Put32(file, 12, n);
    Put32(file, 24, static_cast<std::uint32_t>(128 + samples.size()));
    Put32(file, 28, static_cast<std::uint32_t>(comments.size()));
    Put32(file, 32, static_cast<std::uint32_t>(128 + samples.size() + calls.size()));
    std::memcpy(&file[36], version < 3 ? (version == 1 ? "1.00" : "2.00") : "3.00", 4);
    Put32(file, 40, static_cast<std::uint32_t>(sampleSize));
    file.insert(file.end(), samples.begin(), samples.end());
    file.insert(file.end(), calls.begin(), calls.end());
    file.insert(file.end(), comments.begin(), comments.end());
    return file;
}

// ---- scratch files ----

using Duskmar::Testing::Exists;
using Duskmar::Testing::ListDir;
using Duskmar::Testing::ReadFile;
using Duskmar::Testing::TempDir;
using Duskmar::Testing::WriteFile;

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    // The iterator range keeps zero bytes, where a C string would end at the first one.
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace VornelTest

#endif  // DUSKMAR_TESTS_VORNEL_TRACE_BUILDER_H
