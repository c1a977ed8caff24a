#include "lib/text_string.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "lib/char_class.h"

namespace Duskmar {

namespace {

const char* const kInvalidParameter = "ERROR: String parameter is invalid";
const char* const kCannotAllocate = "ERROR: String can not be allocated.";

// Reads the digits at p (none gives 0, too many stop growing) and leaves p
// after them.
int ReadNumber(const char*& p)
{
    int value = 0;
    for (; IsDecimalDigit(*p); ++p) {
        const int digit = *p - '0';
        if (value <= (INT_MAX - digit) / 10)
            value = value * 10 + digit;
    }
    return value;
}

// A field of fill chars, built aside so that the value laid out may be
// the string that receives the field.
class Field {
public:
    Field(long long size, char fill)
    {
        // The terminating NUL takes one place more, so size + 1 must fit int too.
        if (size >= INT_MAX)
            throw kCannotAllocate;
        chars.reset(new (std::nothrow) char[size + 1]);
        if (!chars)
            throw kCannotAllocate;
        length = static_cast<int>(size);
        std::memset(chars.get(), fill ? fill : ' ', static_cast<size_t>(length));
        chars[length] = '\0';
    }
    // Bounds are not checked: the caller must have sized the field for at + n.
    void Put(int at, const char* text, int n)
    {
        std::memcpy(chars.get() + at, text, static_cast<size_t>(n));
    }
    void Put(int at, char c) { chars[at] = c; }
    const char* text() const { return chars.get(); }
    int size() const { return length; }

private:
    std::unique_ptr<char[]> chars;
    int length;
};

int Larger(int a, int b)
{
    return a > b ? a : b;
}

// The number text N of a double's text: its integer part, then the
// fraction digits cut to the precision. A text in exponent form is kept
// whole: cutting its digits would cut the exponent.
struct NumberText {
    char chars[32];
    int length;
    int integerLength;
    bool hasPoint;
};

// Cuts without rounding: "3.14159" with precision 2 keeps 1 + 1 + 2 = 4 characters, "3.14".
// Precision 0 cuts nothing. digits comes without its sign and must fit chars together with its
// NUL.
NumberText SplitNumber(const char* digits, int precision)
{
    NumberText number{};
    const char* point = std::strchr(digits, '.');
    const int total = static_cast<int>(std::strlen(digits));
    number.hasPoint = point != nullptr;
    number.integerLength = point ? static_cast<int>(point - digits) : total;
    int keep = total;
    if (point && !std::strchr(digits, 'e') && precision > 0) {
        const int fraction = total - number.integerLength - 1;
        if (fraction > precision)
            keep = number.integerLength + 1 + precision;
    }
    std::memcpy(number.chars, digits, static_cast<size_t>(keep));
    number.chars[keep] = '\0';
    number.length = keep;
    return number;
}

int NumberStart(const FormatSpec& spec, int fieldLength, const NumberText& number)
{
    // The integer part ends at the column, so that points line up: with align 5, "3.14" starts at
    // 4 and "12.5" at 3.
    if (spec.align > 0)
        return Larger(spec.align - number.integerLength, 0);
    if (spec.align == -1)
        return fieldLength - number.length;
    // The added 1 puts an odd spare place on the left: 3 characters in a field of 10 start at (10
    // + 1 - 3) / 2 = 4.
    if (spec.align == -2)
        return (fieldLength + 1 - number.length) / 2;
    return 0;
}

// Steps 4 to 7 of a number field, shared by the double and int forms.
Field NumberField(const FormatSpec& spec, int width, char signChar, const NumberText& number)
{
    const int needed = number.length + (signChar ? 1 : 0);
    int fieldLength = Larger(needed, width);
    int start = NumberStart(spec, fieldLength, number);
    if (signChar && start == 0)
        start = 1;
    // A column placement past the field's end widens the field instead of
    // writing beyond it.
    fieldLength = Larger(fieldLength, start + number.length);
    Field field(fieldLength, spec.fill);
    // With a fill the sign goes to the front of the field, otherwise right before the digits:
    // -3.14 right-aligned in 8 places gives "-***3.14" with fill '*' and "   -3.14" without.
    if (signChar)
        field.Put(spec.fill ? 0 : start - 1, signChar);
    field.Put(start, number.chars, number.length);
    // Fill after a whole number could read as more digits, so a point separates them: 42 with fill
    // '0' in 6 places gives "42.000".
    if (spec.fill && !number.hasPoint && start + number.length < fieldLength) {
        field.Put(start + number.length, '.');
    }
    return field;
}

Field DoubleField(double value, int width, const FormatSpec& spec)
{
    // Half a unit of the last kept digit is added away from zero, and the cut in SplitNumber then
    // completes the rounding: with precision 2, 1.236 becomes 1.241 and is cut to 1.24.
    if (spec.precision != 0 && spec.round) {
        const double half = 0.5 * std::pow(10.0, -spec.precision);
        value = value >= 0 ? value + half : value - half;
    }
    std::unique_ptr<char[]> text(DoubleToText(value));
    const bool negative = text[0] == '-';
    const char signChar = negative ? '-' : spec.sign;
    NumberText number = SplitNumber(text.get() + (negative ? 1 : 0), spec.precision);
    return NumberField(spec, width, signChar, number);
}

Field IntField(int value, int width, const FormatSpec& spec)
{
    std::unique_ptr<char[]> text(IntToText(value));
    const bool negative = text[0] == '-';
    const char signChar = negative ? '-' : spec.sign;
    NumberText number = SplitNumber(text.get() + (negative ? 1 : 0), 0);
    // An int has no point to line up, so a column align falls back to the left edge; right and
    // centre still apply.
    FormatSpec placement = spec;
    if (placement.align > 0)
        placement.align = 0;
    return NumberField(placement, width, signChar, number);
}

Field CharField(char c, int width, const FormatSpec& spec)
{
    Field field(Larger(width, 1), spec.fill);
    int at = 0;
    if (spec.align == -1)
        at = field.size() - 1;
    if (spec.align == -2)
        at = field.size() / 2;
    // A NUL would end the text inside the field, so the fill stays in its place.
    if (c)
        field.Put(at, c);
    return field;
}

Field TextField(const char* text, int n, int width, const FormatSpec& spec)
{
    // The width is a minimum: a longer text widens the field and is not cut.
    Field field(Larger(width, n), spec.fill);
    int at = 0;
    if (spec.align == -1)
        at = field.size() - n;
    if (spec.align == -2)
        at = (field.size() + 1 - n) / 2;
    field.Put(at, text, n);
    return field;
}

int CheckedWidth(int width)
{
    if (width < 0)
        throw kInvalidParameter;
    return width;
}

}  // namespace

// Letters are read left to right and a later one overrides an earlier one for the same setting; A
// and J share align. "F0JRP2" gives fill '0', right alignment and precision 2. Unknown letters are
// skipped, and null means no options.
FormatSpec::FormatSpec(const char* spec) : align(0), precision(0), sign(0), fill(0), round(false)
{
    const char* p = spec ? spec : "";
    while (*p) {
        const char letter = *p++;
        switch (letter) {
        case 'A': align = ReadNumber(p); break;
        case 'F':
            // The character after F is taken as it is, even if it is an option letter itself. At
            // the end of the text the settings read so far stand.
            if (!*p)
                return;
            fill = *p++;
            break;
        case 'J':
            if (!*p)
                return;
            if (*p == 'R')
                align = -1;
            if (*p == 'C')
                align = -2;
            ++p;
            break;
        case 'P': precision = ReadNumber(p); break;
        case 'R': round = true; break;
        case 'S': sign = '+'; break;
        default: break;
        }
    }
}

void String::PutField(const char* field, int n, bool append)
{
    if (append) {
        AppendText(field, n, 0);
        return;
    }
    // The NUL needs a place beyond n, so a capacity equal to n is too small as well.
    if (capacity <= n)
        delete[] Replace(Doubled(n), 0);
    std::memcpy(data, field, static_cast<size_t>(n));
    length = n;
    data[length] = '\0';
}

void String::AssignFormatted(double value, int width, const char* spec)
{
    const Field field = DoubleField(value, CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), false);
}

void String::AssignFormatted(int value, int width, const char* spec)
{
    const Field field = IntField(value, CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), false);
}

void String::AssignFormatted(char c, int width, const char* spec)
{
    const Field field = CharField(c, CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), false);
}

void String::AssignFormatted(const char* s, int width, const char* spec)
{
    // Null is laid out as an empty text, which leaves only fill.
    const char* text = s ? s : "";
    const Field field =
        TextField(text, static_cast<int>(std::strlen(text)), CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), false);
}

void String::AssignFormatted(const String& s, int width, const char* spec)
{
    const Field field = TextField(s.data, s.length, CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), false);
}

// The width applies to the appended field alone, not to the whole string.
void String::AppendFormatted(double value, int width, const char* spec)
{
    const Field field = DoubleField(value, CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), true);
}

void String::AppendFormatted(int value, int width, const char* spec)
{
    const Field field = IntField(value, CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), true);
}

void String::AppendFormatted(char c, int width, const char* spec)
{
    const Field field = CharField(c, CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), true);
}

void String::AppendFormatted(const char* s, int width, const char* spec)
{
    const char* text = s ? s : "";
    const Field field =
        TextField(text, static_cast<int>(std::strlen(text)), CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), true);
}

void String::AppendFormatted(const String& s, int width, const char* spec)
{
    const Field field = TextField(s.data, s.length, CheckedWidth(width), FormatSpec(spec));
    PutField(field.text(), field.size(), true);
}

void String::PadTo(int width, bool left)
{
    if (length >= width)
        return;
    if (width >= INT_MAX)
        throw kCannotAllocate;
    const int blanks = width - length;
    if (left) {
        // The text has to move right, so a second array is filled before the old one is released:
        // "42" at width 5 gets 3 blanks, then its 2 characters and the NUL.
        char* array = Allocate(Larger(capacity, width + 1));
        std::memset(array, ' ', static_cast<size_t>(blanks));
        std::memcpy(array + blanks, data, static_cast<size_t>(length) + 1);
        delete[] data;
        data = array;
        capacity = Larger(capacity, width + 1);
    } else {
        if (capacity < width + 1)
            delete[] Replace(static_cast<long long>(width) + 1, length);
        std::memset(data + length, ' ', static_cast<size_t>(blanks));
        data[width] = '\0';
    }
    length = width;
}

}  // namespace Duskmar
