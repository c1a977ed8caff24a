#ifndef DUSKMAR_VORNEL_OUTPUT_TEXT_H
#define DUSKMAR_VORNEL_OUTPUT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Vornel {

// One output file's text, built in a single buffer that is kept from one
// file to the next. A PHD or POLY file holds a few numbers per called base,
// so each row is written through a raw cursor after one check for room,
// and numbers get their digits from a hand-written formatter: a growth
// test per byte and a conversion call per number cost more than the digits.
//
// The rows are byte for byte those of Duskmar::PhdFormat::AppendRow and
// Duskmar::PolyFormat::AppendRow, which the analysis program's reader
// follows; the header and the end of a file still come from those.
class OutputText {
public:
    void Clear() { used_ = 0; }
    void Append(const std::string& text);

    // base, quality, peak position.
    void AppendPhdRow(char base, int quality, long long peak)
    {
        char* at = Room(kPhdRowRoom);
        *at++ = base;
        *at++ = ' ';
        at = PutNumber(at, quality);
        *at++ = ' ';
        at = PutNumber(at, peak);
        *at++ = '\n';
        Commit(at);
    }

    // The called peak, the second peak, each followed by the number 0, and
    // the amplitudes of A, C, G and T.
    void AppendPolyRow(char base, long long position, long long area, char secondBase,
        long long secondPosition, long long secondArea, const long long amplitude[4])
    {
        char* at = Room(kPolyRowRoom);
        *at++ = base;
        *at++ = ' ';
        at = PutNumber(at, position);
        *at++ = ' ';
        at = PutNumber(at, area);
        at = PutZeroWord(at);
        *at++ = secondBase;
        *at++ = ' ';
        at = PutNumber(at, secondPosition);
        *at++ = ' ';
        at = PutNumber(at, secondArea);
        at = PutZeroWord(at);
        for (int c = 0; c < 4; ++c) {
            if (c > 0)
                *at++ = ' ';
            at = PutNumber(at, amplitude[c]);
        }
        *at++ = '\n';
        Commit(at);
    }

    const char* Data() const { return buffer_.data(); }
    std::size_t Size() const { return used_; }

    // The decimal digits of value, with a leading '-' when it is negative,
    // at at; returns the end. It may write bytes past the end, all within
    // kNumberRoom bytes from at.
    static char* PutNumber(char* at, long long value)
    {
        unsigned long long magnitude = static_cast<unsigned long long>(value);
        if (value < 0) {
            *at++ = '-';
            magnitude = 0ull - magnitude;
        }
        return PutDigits(at, magnitude);
    }

    static constexpr std::size_t kNumberRoom = 20;  // "-9223372036854775808"

private:
    static constexpr std::size_t kPhdRowRoom = 4 + 2 * kNumberRoom;
    static constexpr std::size_t kPolyRowRoom = 16 + 8 * kNumberRoom;

    static char* PutZeroWord(char* at)
    {
        std::memcpy(at, " 0 ", 3);
        return at + 3;
    }

    static constexpr char kPairs[] = "00010203040506070809"
                                     "10111213141516171819"
                                     "20212223242526272829"
                                     "30313233343536373839"
                                     "40414243444546474849"
                                     "50515253545556575859"
                                     "60616263646566676869"
                                     "70717273747576777879"
                                     "80818283848586878889"
                                     "90919293949596979899";

    // From the bit length without a branch per digit: bits x 1233 / 4096
    // is log10(2) x bits rounded down, one too many just below a power of
    // ten, which the table's comparison takes back.
    static int DigitCount(std::uint32_t value)
    {
        static constexpr std::uint32_t kPowers[] = {
            0, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
        const int bits = 32 - __builtin_clz(value | 1);
        const int t = (bits * 1233) >> 12;
        return t + 1 - (value < kPowers[t]);
    }

    static int DigitCount(unsigned long long value)
    {
        int digits = 1;
        for (unsigned long long limit = 10; digits < 20 && value >= limit; limit *= 10)
            ++digits;
        return digits;
    }

    // Two digits per division, written from the last one back; numbers
    // that fit 32 bits, as nearly all of a trace's do, divide in 32 bits.
    template <typename Unsigned>
    static char* PutDigitsOf(char* at, Unsigned value)
    {
        char* const end = at + DigitCount(value);
        char* p = end;
        while (value >= 100) {
            const unsigned pair = static_cast<unsigned>(value % 100);
            value /= 100;
            p -= 2;
            std::memcpy(p, kPairs + 2 * pair, 2);
        }
        if (value >= 10) {
            p -= 2;
            std::memcpy(p, kPairs + 2 * value, 2);
        } else {
            *--p = static_cast<char>('0' + value);
        }
        return end;
    }

    // The eight decimal digits of value (below 10^8), leading zeros
    // included, as the bytes of one word in memory order: two halves of
    // four digits, split into pairs and into digits side by side in the
    // lanes of the word.
    static std::uint64_t EightDigits(std::uint32_t value)
    {
        const std::uint64_t high = value / 10000;
        const std::uint64_t low = value % 10000;
        const std::uint64_t merged = high | (low << 32);
        const std::uint64_t hundreds =
            ((merged * 10486) >> 20) & ((std::uint64_t(0x7F) << 32) | 0x7F);
        const std::uint64_t pairs = ((merged - 100 * hundreds) << 16) + hundreds;
        std::uint64_t tens = ((pairs * 103) >> 10) & kTensMask;
        tens += (pairs - 10 * tens) << 8;
        return tens + kAsciiZeros;
    }

    static constexpr std::uint64_t kTensMask = 0x000F000F000F000FULL;
    static constexpr std::uint64_t kAsciiZeros = 0x3030303030303030ULL;
    static constexpr std::uint32_t kEightDigitLimit = 100000000;

    // Numbers below 10^8, nearly all of a trace's, are formed without a
    // branch on their length, so that rows of numbers of mixed lengths cost
    // no mispredicted jumps: the word of eight digits loses its leading
    // zeros by a shift and is stored whole (its surplus bytes fall beyond
    // the number, where what follows overwrites them).
    static char* PutDigits(char* at, unsigned long long value)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (value < kEightDigitLimit) {
            const auto small = static_cast<std::uint32_t>(value);
            const int count = DigitCount(small);
            const std::uint64_t word = EightDigits(small) >> (8 * (8 - count));
            std::memcpy(at, &word, sizeof word);
            return at + count;
        }
#endif
        if (value <= UINT32_MAX)
            return PutDigitsOf(at, static_cast<std::uint32_t>(value));
        return PutDigitsOf(at, value);
    }

    // The cursor after the text, with room for n more bytes behind it.
    char* Room(std::size_t n)
    {
        if (buffer_.size() - used_ < n)
            Grow(n);
        return buffer_.data() + used_;
    }
    void Commit(char* end)
    {
        used_ = static_cast<std::size_t>(end - buffer_.data());
    }
    void Grow(std::size_t n);

    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_OUTPUT_TEXT_H
